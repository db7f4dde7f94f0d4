// Start tags and their attributes: the parser's hottest part. startTag is
// what the loop calls; the rest is inline and folds into it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "file/FreshMemory.h"
#include "xml/XmlBytes.h"
#include "xml/XmlParserState.h"

namespace cobranth::xml::detail {

bool Parser::startTag() {
    const std::size_t i = i_;
    if (rootClosed_) return fail(XmlStatus::ContentAfterRoot, i, "a second root element");
    const std::size_t a = i + 1;
    std::size_t k = skipName(a);
    if (k == a) {
        if (k >= n_) return fail(XmlStatus::Unterminated, i, "unterminated tag");
        return fail(XmlStatus::BadMarkup, i, "malformed tag");
    }
    if (tree_.nodes.size() >= kNone - 1) return fail(XmlStatus::TooLarge, i, "too many elements");
    const auto id = static_cast<std::uint32_t>(tree_.nodes.size());
    if (id >= mappedNodes_) mapNodesAhead();
    Node& node = tree_.nodes.emplace_back();
    node.name = Span{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(k - a)};
    node.parent = cur_;
    if (cur_ != kNone) {
        ++tree_.nodes[cur_].childCount;
        pending_.push_back(id);
    }
    bool selfClosing = false;
    if (!attributes(id, i, k, selfClosing)) return false;
    i_ = k;
    if (selfClosing) {
        textOwner_ = kNone;
        if (cur_ == kNone) rootClosed_ = true;
    } else {
        cur_ = id;
        textOwner_ = id;
    }
    return true;
}

// The next nodes' pages mapped in one call rather than a fault each, a
// piece at a time so that a reserve the elements never fill (markup inside
// comments counted as tags) is never mapped.
inline void Parser::mapNodesAhead() {
    constexpr std::size_t kAhead = (std::size_t{4} << 20) / sizeof(Node);
    std::vector<Node>& nodes = tree_.nodes;
    const std::size_t from = nodes.size();
    const std::size_t to = std::min(nodes.capacity(), from + kAhead);
    if (to > from)
        mapFreshPages(reinterpret_cast<char*>(nodes.data()) + from * sizeof(Node),
                      (to - from) * sizeof(Node));
    mappedNodes_ = std::max(to, from + 1);  // at capacity: again once the vector has grown
}

// The attributes of the start tag of `id`, from `at` (just after its name) to
// past its closing '>' or "/>". Those written as they will be saved
// (` name="value"`, needing no repair) from the first on stay in the file's
// bytes as one run; the rest are held one by one.
inline bool Parser::attributes(std::uint32_t id, std::size_t tagStart, std::size_t& at,
                               bool& selfClosing) {
    const std::size_t elementNameEnd = at;
    nameCount_ = 0;
    asBefore_ = true;
    at = savedRun(at);
    std::size_t savedEnd = at;
    bool inRun = true;
    for (;;) {
        const std::size_t before = at;
        at = skipSpaces(at);
        if (at >= n_) return fail(XmlStatus::Unterminated, tagStart, "unterminated tag");
        const char c = s_[at];
        if (c == '>') {
            ++at;
            break;
        }
        if (c == '/') {
            if (at + 1 >= n_) return fail(XmlStatus::Unterminated, tagStart, "unterminated tag");
            if (s_[at + 1] != '>') return fail(XmlStatus::BadMarkup, at, "stray '/' in tag");
            at += 2;
            selfClosing = true;
            break;
        }
        if (at == before || !isNameByte(c))
            return fail(XmlStatus::BadMarkup, at, "malformed attribute");
        const std::size_t nameStart = at;
        const std::size_t nameEnd = at = skipName(at);
        at = skipSpaces(at);
        if (at >= n_) return fail(XmlStatus::Unterminated, tagStart, "unterminated tag");
        if (s_[at] != '=') return fail(XmlStatus::BadMarkup, at, "attribute without a value");
        at = skipSpaces(at + 1);
        if (at >= n_) return fail(XmlStatus::Unterminated, tagStart, "unterminated tag");
        const std::size_t quoteAt = at;
        std::size_t valueEnd;
        bool repair;
        if (!attributeValue(quoteAt, valueEnd, repair)) return false;
        at = valueEnd + 1;
        // A repeated attribute name fails the open rather than guess which value counts.
        if (repeated(nameStart, nameEnd - nameStart))
            return fail(
                XmlStatus::BadMarkup, nameStart,
                "repeated attribute " + std::string(src_.substr(nameStart, nameEnd - nameStart)));

        const std::size_t valueStart = quoteAt + 1;
        Span value{static_cast<std::uint32_t>(valueStart),
                   static_cast<std::uint32_t>(valueEnd - valueStart)};
        bool repaired = false;
        if (repair && !keepRepaired(valueStart, valueEnd, true, value, repaired))
            return fail(XmlStatus::TooLarge, valueStart, "repaired value passes the size limit");
        inRun = inRun && !repaired && nameStart == savedEnd + 1 && s_[savedEnd] == ' ' &&
                valueStart == nameEnd + 2 && s_[quoteAt] == '"';
        if (inRun) {
            savedEnd = at;
        } else {
            tree_.addAttribute(id,
                               Span{static_cast<std::uint32_t>(nameStart),
                                    static_cast<std::uint32_t>(nameEnd - nameStart)},
                               value);
        }
    }
    tree_.nodes[id].savedAttrs = static_cast<std::uint32_t>(savedEnd - elementNameEnd);
    rememberNames();
    return true;
}

// The common case first, with as few tests as it needs: the attributes from
// `at` on written ` name="value"` with no byte to repair, as they will be saved.
// Returns where they end; anything else is left to the full loop. Members
// mostly name what the tag before them named, in the same order: each
// attribute is first tested for the last list's piece at its place, which
// settles where its name ends, that a value follows and that the name is no
// repeat, with no scan; the bytes that are no such piece are scanned as they
// come. Sixteen bytes from `at` must be there to read for the test (the NUL
// after the last byte counts).
inline std::size_t Parser::savedRun(std::size_t at) {
    for (;;) {
        const std::size_t nameStart = at + 1;
        std::size_t nameEnd;
        const bool asBefore = asBefore_ && nameCount_ < previousCount_ && at + 16 <= n_ + 1 &&
                              savedPieces_[nameCount_].startsAt(s_ + at);
        if (asBefore) {
            nameEnd = nameStart + previousNames_[nameCount_].len;
        } else {
            if (s_[at] != ' ' || !isNameByte(s_[nameStart])) break;
            nameEnd = skipName(nameStart);
            if (s_[nameEnd] != '=' || s_[nameEnd + 1] != '"') break;
        }
        std::size_t valueEnd = nameEnd + 2;
        while (!(classOf(s_[valueEnd]) & kValueMark)) ++valueEnd;
        if (s_[valueEnd] != '"') break;
        if (asBefore) {
            keepName(nameStart, nameEnd - nameStart);
        } else if (repeated(nameStart, nameEnd - nameStart)) {
            break;  // a repeat is reported by the full loop
        }
        at = valueEnd + 1;
    }
    return at;
}

// The value whose opening quote is at `quoteAt`: `end` is its closing quote;
// `repair` says whether it holds a byte that may need repairing.
inline bool Parser::attributeValue(std::size_t quoteAt, std::size_t& end, bool& repair) {
    const char quote = s_[quoteAt];
    if (quote != '"' && quote != '\'')
        return fail(XmlStatus::BadMarkup, quoteAt, "unquoted attribute value");
    std::size_t at = quoteAt + 1;
    repair = false;
    for (;;) {
        while (!(classOf(s_[at]) & kValueMark)) ++at;
        const char c = s_[at];
        if (c == quote || at >= n_) break;
        repair |= c != '\0';  // '&', '<' or the other quote
        ++at;
    }
    if (at >= n_) return fail(XmlStatus::Unterminated, quoteAt, "unterminated attribute value");
    end = at;
    return true;
}

// A name met before in the tag, among the few names kept in the array.
bool Parser::repeatedAmongFew(std::size_t at, std::size_t len) const {
    for (std::size_t k = 0; k < nameCount_; ++k) {
        if (sameName(tagNames_[k], at, len)) return true;
    }
    return false;
}

// The set takes over once a tag has many names.
void Parser::startManyNames() {
    manyNames_.clear();
    for (const Span& each : tagNames_) manyNames_.insert(src_.substr(each.off, each.len));
}

}  // namespace cobranth::xml::detail
