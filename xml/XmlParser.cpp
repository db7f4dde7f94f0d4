// One flat loop over the bytes with an explicit parent cursor, so nesting
// depth costs no stack; one member function per construct. The bytes are a
// std::string, so the byte at `n_` is a NUL the scans may stop on instead of
// checking the end at every byte.
#include "xml/XmlParser.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "file/FreshMemory.h"
#include "xml/XmlBytes.h"
#include "xml/XmlReferences.h"

namespace cobranth::xml {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// ` name="` as a saved run writes a name of the last list, tested against
// a tag's bytes with two word-wide comparisons whatever the name's length
// (up to 13 bytes; a longer name never matches and goes the slower way). The
// piece holds the space, the name, '=' and '"', so a match settles where the
// name ends and that a value follows.
class SavedPiece {
public:
    SavedPiece() = default;
    SavedPiece(std::string_view src, Span name) {
        const std::size_t size = name.len + 3;
        if (size > 16) return;
        char bytes[16] = {};
        unsigned char ones[16] = {};
        bytes[0] = ' ';
        std::memcpy(bytes + 1, src.data() + name.off, name.len);
        bytes[name.len + 1] = '=';
        bytes[name.len + 2] = '"';
        std::memset(ones, 0xFF, size);
        low_ = wordAt(bytes);
        high_ = wordAt(bytes + 8);
        lowMask_ = wordAt(reinterpret_cast<const char*>(ones));
        highMask_ = wordAt(reinterpret_cast<const char*>(ones) + 8);
    }
    // Whether the 16 bytes at `p` (all readable) start with the piece.
    bool startsAt(const char* p) const {
        return lowMask_ != 0 &&
               (((wordAt(p) ^ low_) & lowMask_) | ((wordAt(p + 8) ^ high_) & highMask_)) == 0;
    }

private:
    std::uint64_t low_ = 0, high_ = 0, lowMask_ = 0, highMask_ = 0;  // no mask: never matches
};

class Parser {
public:
    Parser(Tree& tree, ParseFailure& failure)
        : tree_(tree), failure_(failure), src_(tree.held), s_(src_.data()), n_(src_.size()) {}
    bool run();

private:
    bool fail(XmlStatus status, std::size_t offset, std::string reason) {
        failure_ = ParseFailure{status, offset, std::move(reason)};
        return false;
    }
    std::size_t skipSpaces(std::size_t k) const {
        while (isSpace(s_[k])) ++k;
        return k;
    }
    std::size_t skipName(std::size_t k) const {
        while (isNameByte(s_[k])) ++k;
        return k;
    }
    void reserveForTags();
    void mapNodesAhead();
    bool textRun();
    bool comment();
    bool processingInstruction();
    bool doctype();
    void declaredEntity(std::size_t k);
    bool declaredEntitiesUnused();
    bool cdata();
    bool startTag();
    bool attributes(std::uint32_t id, std::size_t tagStart, std::size_t& at, bool& selfClosing);
    std::size_t savedRun(std::size_t k);
    bool attributeValue(std::size_t quoteAt, std::size_t& end, bool& repair);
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
    void closeElement(std::uint32_t id);
    bool keepRepaired(std::size_t a, std::size_t b, bool inValue, Span& out, bool& repaired);

    Tree& tree_;
    ParseFailure& failure_;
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

bool Parser::run() {
    reserveForTags();
    while (i_ < n_) {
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
void Parser::reserveForTags() {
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

// The next nodes' pages mapped in one call rather than a fault each, a
// piece at a time so that a reserve the elements never fill (markup inside
// comments counted as tags) is never mapped.
void Parser::mapNodesAhead() {
    constexpr std::size_t kAhead = (std::size_t{4} << 20) / sizeof(Node);
    std::vector<Node>& nodes = tree_.nodes;
    const std::size_t from = nodes.size();
    const std::size_t to = std::min(nodes.capacity(), from + kAhead);
    if (to > from)
        mapFreshPages(reinterpret_cast<char*>(nodes.data()) + from * sizeof(Node),
                      (to - from) * sizeof(Node));
    mappedNodes_ = std::max(to, from + 1);  // at capacity: again once the vector has grown
}

// A text run up to the next tag. Only the run right after a start tag is the
// element's text, trimmed of spaces; elsewhere inside the root it is dropped,
// outside it only spaces may stand.
bool Parser::textRun() {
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

bool Parser::comment() {
    const std::size_t e = findUnits(src_, i_ + 4, "-->");
    if (e == npos) return fail(XmlStatus::Unterminated, i_, "unterminated comment");
    i_ = e + 3;
    textOwner_ = kNone;
    return true;
}

bool Parser::processingInstruction() {
    const std::size_t e = findUnits(src_, i_ + 2, "?>");
    if (e == npos) return fail(XmlStatus::Unterminated, i_, "unterminated processing instruction");
    i_ = e + 2;
    textOwner_ = kNone;
    return true;
}

// Skipped to its closing '>', stepping over quoted texts and an internal
// subset with its comments and processing instructions.
bool Parser::doctype() {
    const std::size_t i = i_;
    if (!tree_.nodes.empty())
        return fail(XmlStatus::BadMarkup, i, "document type declaration after the root element");
    std::size_t k = i + 9;
    int depth = 0;
    while (k < n_) {
        const char c = s_[k];
        std::size_t skipTo = k + unitLength(src_, k);
        if (c == '"' || c == '\'') {
            const std::size_t q = findUnit(src_, k + 1, c);
            skipTo = q == npos ? n_ : q + 1;
        } else if (depth > 0 && startsWith(src_, k, "<!--")) {
            const std::size_t e = findUnits(src_, k + 4, "-->");
            skipTo = e == npos ? n_ : e + 3;
        } else if (depth > 0 && startsWith(src_, k, "<?")) {
            const std::size_t e = findUnits(src_, k + 2, "?>");
            skipTo = e == npos ? n_ : e + 2;
        } else if (depth > 0 && startsWith(src_, k, "<!ENTITY")) {
            declaredEntity(k + 8);
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            break;
        }
        k = skipTo;
    }
    if (k >= n_) return fail(XmlStatus::Unterminated, i, "unterminated document type declaration");
    i_ = k + 1;
    doctypeEnd_ = i_;
    return true;
}

// The name of a general entity declared at `k` (after "<!ENTITY"); a
// parameter entity ("% name") is used only inside the document type, which
// is not kept anyway.
void Parser::declaredEntity(std::size_t k) {
    const std::size_t a = skipSpaces(k);
    if (a == k || s_[a] == '%') return;
    const std::size_t e = skipName(a);
    const std::string_view name = src_.substr(a, e - a);
    for (std::string_view predefined : {"amp", "lt", "gt", "quot", "apos"})
        if (name == predefined) return;
    if (!name.empty()) entities_.push_back(name);
}

// The save drops the document type, so a reference to an entity it declares
// would be left undefined (and a copy would carry it into another file):
// such a document is refused, not read otherwise than it means.
bool Parser::declaredEntitiesUnused() {
    const std::string_view rest = src_.substr(doctypeEnd_);
    for (std::string_view name : entities_) {
        for (std::size_t at = rest.find('&'); at != npos; at = rest.find('&', at + 1)) {
            if (rest.compare(at + 1, name.size(), name) == 0 &&
                at + 1 + name.size() < rest.size() && rest[at + 1 + name.size()] == ';')
                return fail(XmlStatus::UnsupportedEntity, doctypeEnd_ + at,
                            "the document type declares the entity " + std::string(name) +
                                ", which the document uses; such entities are not supported");
        }
    }
    return true;
}

// CDATA right after the start tag (spaces aside) is the element's text.
bool Parser::cdata() {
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

// The attributes of the start tag of `id`, from `at` (just after its name) to
// past its closing '>' or "/>". Those written as they will be saved
// (` name="value"`, needing no repair) from the first on stay in the file's
// bytes as one run; the rest are held one by one.
bool Parser::attributes(std::uint32_t id, std::size_t tagStart, std::size_t& at,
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
std::size_t Parser::savedRun(std::size_t at) {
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
bool Parser::attributeValue(std::size_t quoteAt, std::size_t& end, bool& repair) {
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
void Parser::closeElement(std::uint32_t id) {
    Node& node = tree_.nodes[id];
    const std::uint32_t count = node.childCount;
    if (count == 0) return;
    node.childFirst = static_cast<std::uint32_t>(tree_.kids.size());
    node.childRoom = count;
    tree_.kids.insert(tree_.kids.end(), pending_.end() - count, pending_.end());
    pending_.resize(pending_.size() - count);
}

// The held form of input bytes [a, b): themselves, or a repaired copy added
// behind the file's bytes. False when that would pass the size limit.
bool Parser::keepRepaired(std::size_t a, std::size_t b, bool inValue, Span& out, bool& repaired) {
    repaired = repairForSave(src_.substr(a, b - a), inValue, repaired_);
    return !repaired || tree_.append(repaired_, out);
}

}  // namespace

bool parseTree(Tree& tree, ParseFailure& failure) { return Parser(tree, failure).run(); }

}  // namespace cobranth::xml
