// One flat loop over the bytes with an explicit parent cursor, so nesting
// depth costs no stack; one member function per construct.
#include "xml/XmlParser.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "xml/XmlBytes.h"
#include "xml/XmlReferences.h"

namespace cobranth::xml {

namespace {

constexpr std::size_t npos = std::string_view::npos;

class Parser {
public:
    Parser(Tree& tree, ParseFailure& failure)
        : tree_(tree), failure_(failure), src_(tree.bytes), n_(src_.size()) {}
    bool run();

private:
    bool fail(XmlStatus status, std::size_t offset, std::string reason) {
        failure_ = ParseFailure{status, offset, std::move(reason)};
        return false;
    }
    void reserveForTags();
    bool textRun();
    bool comment();
    bool processingInstruction();
    bool doctype();
    bool cdata();
    bool startTag();
    bool attributes(std::uint32_t id, std::size_t tagStart, std::size_t& k, bool& selfClosing);
    bool repeated(std::uint32_t id, std::string_view name);
    bool endTag();
    bool held(std::size_t a, std::size_t b, bool inValue, Span& out);

    Tree& tree_;
    ParseFailure& failure_;
    const std::string_view src_;
    const std::size_t n_;
    std::size_t i_ = 0;
    std::uint32_t cur_ = kNone;        // the open element
    std::uint32_t textOwner_ = kNone;  // element whose leading text run is still open
    bool rootClosed_ = false;
    // Mended values and texts go here, not into the tree's bytes, which the
    // loop is still reading; they are appended once the parse succeeds.
    std::string extra_;
    std::string fixed_;
    std::unordered_set<std::string_view> seen_;  // attribute names of a tag with many
};

bool Parser::run() {
    reserveForTags();
    while (i_ < n_) {
        bool ok;
        if (src_[i_] != '<') {
            ok = textRun();
        } else if (startsWith(src_, i_, "<!--")) {
            ok = comment();
        } else if (startsWith(src_, i_, "<![CDATA[")) {
            ok = cdata();
        } else if (startsWith(src_, i_, "<?")) {
            ok = processingInstruction();
        } else if (startsWith(src_, i_, "<!DOCTYPE")) {
            ok = doctype();
        } else if (startsWith(src_, i_, "</")) {
            ok = endTag();
        } else {
            ok = startTag();
        }
        if (!ok) return false;
    }
    if (tree_.nodes.empty()) return fail(XmlStatus::NoRoot, n_, "no root element");
    if (cur_ != kNone)
        return fail(
            XmlStatus::UnclosedTag, n_,
            "element <" + std::string(tree_.view(tree_.nodes[cur_].name)) + "> is not closed");
    tree_.bytes += extra_;
    return true;
}

// Room for the tree up front: growing by doubling would copy it and, for a
// moment, hold it twice. Capped so markup hidden in comments or CDATA cannot
// make the guess huge.
void Parser::reserveForTags() {
    std::size_t tags = 0;
    const char* p = src_.data();
    const char* end = p + n_;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        ++p;
        if (p < end && *p != '/' && *p != '!' && *p != '?') ++tags;
    }
    std::size_t equals = static_cast<std::size_t>(std::count(src_.begin(), src_.end(), '='));
    tree_.nodes.reserve(std::min(tags, n_ / 32 + 16));
    tree_.attrs.reserve(std::min(equals, n_ / 8 + 16));
}

// A text run up to the next tag; note where its non-space units lie.
bool Parser::textRun() {
    const std::size_t i = i_;
    std::size_t first = npos, lastEnd = i, k = i;
    bool mend = false;
    while (k < n_) {
        char c = src_[k];
        if (c == '<') break;
        std::size_t len = unitLength(src_, k);
        if (!isSpace(c)) {
            if (first == npos) first = k;
            lastEnd = k + len;
            mend |= c == '&' || c == '>';
        }
        k += len;
    }
    i_ = k;
    if (cur_ == kNone) {
        if (first != npos)
            return fail(
                rootClosed_ ? XmlStatus::ContentAfterRoot : XmlStatus::BadMarkup, first,
                rootClosed_ ? "text after the root element" : "text before the root element");
    } else if (textOwner_ == cur_) {
        Span& text = tree_.nodes[cur_].text;
        if (first == npos) {
            text = Span{static_cast<std::uint32_t>(i), 0};
        } else if (!mend) {
            text = Span{static_cast<std::uint32_t>(first),
                        static_cast<std::uint32_t>(lastEnd - first)};
        } else if (!held(first, lastEnd, false, text)) {
            return fail(XmlStatus::TooLarge, first, "file too large");
        }
    }
    return true;
}

bool Parser::comment() {
    std::size_t e = findUnits(src_, i_ + 4, "-->");
    if (e == npos) return fail(XmlStatus::Unterminated, i_, "unterminated comment");
    i_ = e + 3;
    textOwner_ = kNone;
    return true;
}

bool Parser::processingInstruction() {
    std::size_t e = findUnits(src_, i_ + 2, "?>");
    if (e == npos) return fail(XmlStatus::Unterminated, i_, "unterminated processing instruction");
    i_ = e + 2;
    textOwner_ = kNone;
    return true;
}

// Skipped to the closing '>', stepping over quoted texts and an internal
// subset with its comments and processing instructions.
bool Parser::doctype() {
    const std::size_t i = i_;
    if (!tree_.nodes.empty())
        return fail(XmlStatus::BadMarkup, i, "document type declaration after the root element");
    std::size_t k = i + 9;
    int depth = 0;
    while (k < n_) {
        char c = src_[k];
        std::size_t skipTo = k + unitLength(src_, k);
        if (c == '"' || c == '\'') {
            std::size_t q = findUnit(src_, k + 1, c);
            skipTo = q == npos ? n_ : q + 1;
        } else if (depth > 0 && startsWith(src_, k, "<!--")) {
            std::size_t e = findUnits(src_, k + 4, "-->");
            skipTo = e == npos ? n_ : e + 3;
        } else if (depth > 0 && startsWith(src_, k, "<?")) {
            std::size_t e = findUnits(src_, k + 2, "?>");
            skipTo = e == npos ? n_ : e + 2;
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
    return true;
}

// CDATA right after the start tag (spaces aside) is the element's text.
bool Parser::cdata() {
    const std::size_t i = i_;
    if (cur_ == kNone) return fail(XmlStatus::BadMarkup, i, "CDATA outside the root element");
    std::size_t e = findUnits(src_, i + 9, "]]>");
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
    std::size_t a = i + 1, k = a + nameLength(src_, a);
    if (k == a) {
        if (k >= n_) return fail(XmlStatus::Unterminated, i, "unterminated tag");
        return fail(XmlStatus::BadMarkup, i, "malformed tag");
    }
    if (tree_.nodes.size() >= kNone - 1) return fail(XmlStatus::BadMarkup, i, "too many elements");
    std::uint32_t id = tree_.newNode(cur_);
    tree_.nodes[id].name = Span{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(k - a)};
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

// The attributes of the start tag of `id`, from `k` (just after its name) to
// past its closing '>' or "/>".
bool Parser::attributes(std::uint32_t id, std::size_t tagStart, std::size_t& k, bool& selfClosing) {
    for (;;) {
        bool spaced = false;
        while (k < n_ && isSpace(src_[k])) {
            ++k;
            spaced = true;
        }
        if (k >= n_) return fail(XmlStatus::Unterminated, tagStart, "unterminated tag");
        char c = src_[k];
        if (c == '>') {
            ++k;
            return true;
        }
        if (c == '/') {
            if (k + 1 >= n_) return fail(XmlStatus::Unterminated, tagStart, "unterminated tag");
            if (src_[k + 1] != '>') return fail(XmlStatus::BadMarkup, k, "stray '/' in tag");
            k += 2;
            selfClosing = true;
            return true;
        }
        if (!spaced || !isNameByte(c)) return fail(XmlStatus::BadMarkup, k, "malformed attribute");
        std::size_t na = k;
        k += nameLength(src_, k);
        std::size_t ne = k;
        while (k < n_ && isSpace(src_[k])) ++k;
        if (k >= n_) return fail(XmlStatus::Unterminated, tagStart, "unterminated tag");
        if (src_[k] != '=') return fail(XmlStatus::BadMarkup, k, "attribute without a value");
        ++k;
        while (k < n_ && isSpace(src_[k])) ++k;
        if (k >= n_) return fail(XmlStatus::Unterminated, tagStart, "unterminated tag");
        char quote = src_[k];
        if (quote != '"' && quote != '\'')
            return fail(XmlStatus::BadMarkup, k, "unquoted attribute value");
        std::size_t va = k + 1, ve = va;
        bool mend = false;
        while (ve < n_ && src_[ve] != quote) {
            char v = src_[ve];
            mend |= v == '&' || v == '<' || v == '"';
            ve += unitLength(src_, ve);
        }
        if (ve >= n_) return fail(XmlStatus::Unterminated, k, "unterminated attribute value");
        k = ve + 1;

        std::string_view name = src_.substr(na, ne - na);
        // A repeated attribute name fails the open rather than guess which value counts.
        if (repeated(id, name))
            return fail(XmlStatus::BadMarkup, na, "repeated attribute " + std::string(name));
        Span nameSpan{static_cast<std::uint32_t>(na), static_cast<std::uint32_t>(ne - na)};
        Span value{static_cast<std::uint32_t>(va), static_cast<std::uint32_t>(ve - va)};
        if (mend && !held(va, ve, true, value))
            return fail(XmlStatus::TooLarge, va, "file too large");
        tree_.addAttribute(id, nameSpan, value);
    }
}

// Whether element `id` has attribute `name` already.
bool Parser::repeated(std::uint32_t id, std::string_view name) {
    const Node& node = tree_.nodes[id];
    if (node.attrCount >= 16) return !seen_.insert(name).second;
    if (tree_.hasAttribute(node, name)) return true;
    if (node.attrCount == 15) {
        seen_.clear();
        for (std::uint32_t x = 0; x < node.attrCount; ++x)
            seen_.insert(tree_.view(tree_.attrs[node.attrFirst + x].name));
        seen_.insert(name);
    }
    return false;
}

bool Parser::endTag() {
    const std::size_t i = i_;
    if (cur_ == kNone) return fail(XmlStatus::BadMarkup, i, "end tag without an open element");
    std::size_t a = i + 2, k = a + nameLength(src_, a);
    std::string_view name = src_.substr(a, k - a);
    while (k < n_ && isSpace(src_[k])) ++k;
    if (k >= n_) return fail(XmlStatus::Unterminated, i, "unterminated end tag");
    if (src_[k] != '>' || name.empty()) return fail(XmlStatus::BadMarkup, k, "malformed end tag");
    std::string_view open = tree_.view(tree_.nodes[cur_].name);
    if (name != open)
        return fail(
            XmlStatus::MismatchedTag, i,
            "mismatched end tag </" + std::string(name) + "> for <" + std::string(open) + ">");
    cur_ = tree_.nodes[cur_].parent;
    if (cur_ == kNone) rootClosed_ = true;
    textOwner_ = kNone;
    i_ = k + 1;
    return true;
}

// The held form of a span of the input: itself, or a mended copy in `extra_`.
bool Parser::held(std::size_t a, std::size_t b, bool inValue, Span& out) {
    out = Span{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b - a)};
    if (!escapeForSave(src_.substr(a, b - a), inValue, fixed_)) return true;
    if (n_ + extra_.size() + fixed_.size() > kMaxBytes) return false;
    out = Span{static_cast<std::uint32_t>(n_ + extra_.size()),
               static_cast<std::uint32_t>(fixed_.size())};
    extra_ += fixed_;
    return true;
}

}  // namespace

bool parseTree(Tree& tree, ParseFailure& failure) { return Parser(tree, failure).run(); }

}  // namespace cobranth::xml
