// The loop over the constructs, and those it reads itself: text, comments,
// processing instructions, CDATA and end tags (xml/XmlParserState.h says
// where the others are).
#include "xml/XmlParser.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "file/FreshMemory.h"
#include "xml/XmlBytes.h"
#include "xml/XmlParserState.h"

namespace cobranth::xml {

namespace detail {

void Parser::keepFailure(XmlStatus status, std::size_t offset, std::string reason) {
    failure_ = ParseFailure{status, offset, std::move(reason)};
}

bool Parser::run() {
    reserveForTags();
    while (i_ < n_) {
        if (i_ >= nextPause_) {
            (*pause_)(static_cast<double>(i_) / static_cast<double>(n_));
            nextPause_ = i_ + pauseStep_;
        }
        bool ok;
        if (s_[i_] != '<') {
            ok = textRun();
        } else if (s_[i_ + 1] == '/') {
            ok = endTag();
        } else if (s_[i_ + 1] == '?') {
            ok = processingInstruction();
        } else if (s_[i_ + 1] != '!') {
            ok = startTag();
        } else if (startsWith(src_, i_, "<!--")) {
            ok = comment();
        } else if (startsWith(src_, i_, "<![CDATA[")) {
            ok = cdata();
        } else if (startsWith(src_, i_, "<!DOCTYPE")) {
            ok = doctype();
        } else {
            ok = startTag();  // fails: '!' starts no name
        }
        if (!ok) return false;
    }
    if (tree_.nodes.empty()) return fail(XmlStatus::NoRoot, n_, "no root element");
    if (!entities_.empty() && !declaredEntitiesUnused()) return false;
    if (cur_ != kNone)
        return fail(
            XmlStatus::UnclosedTag, n_,
            "element <" + std::string(tree_.view(tree_.nodes[cur_].name)) + "> is not closed");
    return true;
}

// Room for the tree up front: growing by doubling would copy it and, for a
// moment, hold it twice. Capped so markup hidden in comments or CDATA cannot
// make the guess huge.
inline void Parser::reserveForTags() {
    std::size_t tags = 0;
    const char* p = s_;
    const char* end = s_ + n_;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        ++p;
        if (p < end && *p != '/' && *p != '!' && *p != '?') ++tags;
    }
    tags = std::min(tags, n_ / 32 + 16);
    // Room for the elements the caller said it will add, on top, in the
    // memory an earlier open left where it is large enough.
    mappedNodes_ =
        reuseOrRenewRoom(tree_.nodes, tags + tree_.roomForMore, tree_.nodesWrittenBefore);
    reuseOrRenewRoom(tree_.kids, tags + tree_.roomForMore);
    pending_.reserve(tags);
}

// A text run up to the next tag. Only the run right after a start tag is the
// element's text, trimmed of spaces; elsewhere inside the root it is dropped,
// outside it only spaces may stand.
inline bool Parser::textRun() {
    const std::size_t i = i_;
    const std::size_t k = skipSpaces(i);
    std::size_t first = npos, lastEnd = k, end = k;
    if (k < n_ && s_[k] != '<') {
        first = k;
        const void* lt = std::memchr(s_ + k, '<', n_ - k);
        end = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - s_) : n_;
        lastEnd = end;
        while (isSpace(s_[lastEnd - 1])) --lastEnd;
    }
    i_ = end;
    if (cur_ == kNone) {
        if (first == npos) return true;
        return rootClosed_ ? fail(XmlStatus::ContentAfterRoot, first, "text after the root element")
                           : fail(XmlStatus::BadMarkup, first, "text before the root element");
    }
    if (textOwner_ != cur_) return true;
    Span& text = tree_.nodes[cur_].text;
    if (first == npos) {
        text = Span{static_cast<std::uint32_t>(i), 0};
        return true;
    }
    text = Span{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(lastEnd - first)};
    const bool repair =
        std::any_of(s_ + first, s_ + lastEnd, [](char c) { return (classOf(c) & kTextMark) != 0; });
    bool repaired;
    if (repair && !keepRepaired(first, lastEnd, false, text, repaired))
        return fail(XmlStatus::TooLarge, first, "repaired text passes the size limit");
    return true;
}

inline bool Parser::comment() {
    const std::size_t e = findUnits(src_, i_ + 4, "-->");
    if (e == npos) return fail(XmlStatus::Unterminated, i_, "unterminated comment");
    i_ = e + 3;
    textOwner_ = kNone;
    return true;
}

inline bool Parser::processingInstruction() {
    const std::size_t e = findUnits(src_, i_ + 2, "?>");
    if (e == npos) return fail(XmlStatus::Unterminated, i_, "unterminated processing instruction");
    i_ = e + 2;
    textOwner_ = kNone;
    return true;
}

// CDATA right after the start tag (spaces aside) is the element's text.
inline bool Parser::cdata() {
    const std::size_t i = i_;
    if (cur_ == kNone) return fail(XmlStatus::BadMarkup, i, "CDATA outside the root element");
    const std::size_t e = findUnits(src_, i + 9, "]]>");
    if (e == npos) return fail(XmlStatus::Unterminated, i, "unterminated CDATA section");
    Node& node = tree_.nodes[cur_];
    if (textOwner_ == cur_ && node.text.len == 0) {
        node.text = Span{static_cast<std::uint32_t>(i + 9), static_cast<std::uint32_t>(e - i - 9)};
        node.cdata = true;
    }
    textOwner_ = kNone;
    i_ = e + 3;
    return true;
}

bool Parser::endTag() {
    const std::size_t i = i_;
    if (cur_ == kNone) return fail(XmlStatus::BadMarkup, i, "end tag without an open element");
    const std::size_t a = i + 2;
    const std::size_t e = skipName(a);
    const std::size_t k = skipSpaces(e);
    if (k >= n_) return fail(XmlStatus::Unterminated, i, "unterminated end tag");
    if (s_[k] != '>' || e == a) return fail(XmlStatus::BadMarkup, k, "malformed end tag");
    const std::string_view name = src_.substr(a, e - a);
    const std::string_view open = tree_.view(tree_.nodes[cur_].name);
    if (name != open)
        return fail(
            XmlStatus::MismatchedTag, i,
            "mismatched end tag </" + std::string(name) + "> for <" + std::string(open) + ">");
    const std::uint32_t closed = cur_;
    closeElement(closed);
    cur_ = tree_.nodes[closed].parent;
    if (cur_ == kNone) rootClosed_ = true;
    textOwner_ = kNone;
    i_ = k + 1;
    return true;
}

// The closed element's children are the last of `pending_`: they take their
// span of the tree's child array.
inline void Parser::closeElement(std::uint32_t id) {
    Node& node = tree_.nodes[id];
    const std::uint32_t count = node.childCount;
    if (count == 0) return;
    node.childFirst = static_cast<std::uint32_t>(tree_.kids.size());
    node.childRoom = count;
    tree_.kids.insert(tree_.kids.end(), pending_.end() - count, pending_.end());
    pending_.resize(pending_.size() - count);
}

}  // namespace detail

bool parseTree(Tree& tree, ParseFailure& failure, const std::function<void(double)>* pause) {
    detail::Parser parser(tree, failure);
    if (pause && *pause) parser.pauseEvery(*pause, std::size_t{4} << 20);
    return parser.run();
}

}  // namespace cobranth::xml
