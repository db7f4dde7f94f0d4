#pragma once
// The parser behind parseTree (xml/XmlParser.h): its state and the small steps
// every construct's code takes, inline here. The constructs are read in
// XmlParser.cpp (the loop, text, comments, CDATA, end tags), XmlStartTag.cpp
// (start tags and their attributes) and XmlDoctype.cpp (the document type and
// the entities it declares). The steps declared inline are defined in the one
// file whose code calls them, so that they fold into it.
//
// One flat loop over the bytes with an explicit parent cursor, so nesting
// depth costs no stack; one member function per construct. The bytes are a
// std::string, so the byte at `n_` is a NUL the scans may stop on instead of
// checking the end at every byte.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "xml/XmlBytes.h"
#include "xml/XmlReferences.h"
#include "xml/XmlSavedPiece.h"
#include "xml/XmlTree.h"

namespace cobranth::xml {

struct ParseFailure;

namespace detail {

constexpr std::size_t npos = std::string_view::npos;

class Parser {
public:
    Parser(Tree& tree, ParseFailure& failure)
        : tree_(tree), failure_(failure), src_(tree.held), s_(src_.data()), n_(src_.size()) {}
    bool run();
    void pauseEvery(const std::function<void(double)>& pause, std::size_t bytes) {
        pause_ = &pause;
        pauseStep_ = bytes;
        nextPause_ = bytes;
    }

private:
    // Always false, so a step can return it. The failure is kept out of line:
    // ParseFailure is the caller's (xml/XmlParser.h).
    bool fail(XmlStatus status, std::size_t offset, std::string reason) {
        keepFailure(status, offset, std::move(reason));
        return false;
    }
    void keepFailure(XmlStatus status, std::size_t offset, std::string reason);
    std::size_t skipSpaces(std::size_t k) const {
        while (isSpace(s_[k])) ++k;
        return k;
    }
    std::size_t skipName(std::size_t k) const {
        while (isNameByte(s_[k])) ++k;
        return k;
    }
    inline void reserveForTags();
    inline void mapNodesAhead();
    inline bool textRun();
    inline bool comment();
    inline bool processingInstruction();
    bool doctype();
    inline void declaredEntity(std::size_t k);
    bool declaredEntitiesUnused();
    inline bool cdata();
    bool startTag();
    inline bool attributes(std::uint32_t id, std::size_t tagStart, std::size_t& at,
                           bool& selfClosing);
    inline std::size_t savedRun(std::size_t k);
    inline bool attributeValue(std::size_t quoteAt, std::size_t& end, bool& repair);
    // Whether the tag being read has this attribute name already; keeps it if not.
    bool repeated(std::size_t at, std::size_t len) {
        if (nameCount_ == kFewNames) return !manyNames_.insert(src_.substr(at, len)).second;
        // While the tag names what the last differing tag named, in the same
        // order, no name can be a repeat: those were all different there. A
        // file's members mostly share one list, so most names take one
        // comparison.
        const bool asBefore = asBefore_ && nameCount_ < previousCount_ &&
                              sameName(previousNames_[nameCount_], at, len);
        if (!asBefore) {
            asBefore_ = false;
            if (repeatedAmongFew(at, len)) return true;
        }
        keepName(at, len);
        return false;
    }
    // A name known to be no repeat, kept for the names after it.
    void keepName(std::size_t at, std::size_t len) {
        Span& name = tagNames_[nameCount_++];
        name.off = static_cast<std::uint32_t>(at);
        name.len = static_cast<std::uint32_t>(len);
        if (nameCount_ == kFewNames) startManyNames();
    }
    bool sameName(const Span& name, std::size_t at, std::size_t len) const {
        return name.len == len && sameBytes(s_ + name.off, s_ + at, len);
    }
    // The tag's names are the list the next tags are compared with, unless
    // they were that list already.
    void rememberNames() {
        if (asBefore_) return;
        std::copy(tagNames_, tagNames_ + nameCount_, previousNames_);
        previousCount_ = nameCount_;
        for (std::size_t k = 0; k < nameCount_; ++k)
            savedPieces_[k] = SavedPiece(src_, tagNames_[k]);
    }
    bool repeatedAmongFew(std::size_t at, std::size_t len) const;
    void startManyNames();
    bool endTag();
    inline void closeElement(std::uint32_t id);
    // The held form of input bytes [a, b): themselves, or a repaired copy added
    // behind the file's bytes. False when that would pass the size limit.
    bool keepRepaired(std::size_t a, std::size_t b, bool inValue, Span& out, bool& repaired) {
        repaired = repairForSave(src_.substr(a, b - a), inValue, repaired_);
        return !repaired || tree_.append(repaired_, out);
    }

    Tree& tree_;
    ParseFailure& failure_;
    // The caller's pause, every pauseStep_ bytes; never without one.
    const std::function<void(double)>* pause_ = nullptr;
    std::size_t pauseStep_ = 0;
    std::size_t nextPause_ = static_cast<std::size_t>(-1);
    const std::string_view src_;
    const char* const s_;
    const std::size_t n_;
    std::size_t i_ = 0;
    std::uint32_t cur_ = kNone;        // the open element
    std::uint32_t textOwner_ = kNone;  // element whose leading text run is still open
    bool rootClosed_ = false;
    // General entities the document type declares, and where it ends.
    std::vector<std::string_view> entities_;
    std::size_t doctypeEnd_ = 0;
    std::string repaired_;                // a repaired value or text before it is added
    std::vector<std::uint32_t> pending_;  // children of the open elements, in order
    std::size_t mappedNodes_ = 0;         // nodes up to which pages are mapped
    // Attribute names of the tag being read: the first few in an array, the
    // rest (of a tag with many) in a set; and the names of the last tag that
    // named others than the tag before it, all different.
    static constexpr std::size_t kFewNames = 16;
    Span tagNames_[kFewNames];
    std::size_t nameCount_ = 0;
    bool asBefore_ = true;  // every name so far is the last list's at its place
    Span previousNames_[kFewNames];
    std::size_t previousCount_ = 0;
    SavedPiece savedPieces_[kFewNames];  // ` name="` of each of those names
    std::unordered_set<std::string_view> manyNames_;
};

}  // namespace detail
}  // namespace cobranth::xml
