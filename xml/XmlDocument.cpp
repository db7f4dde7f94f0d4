#include "xml/XmlDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "text/Gb18030.h"
#include "text/XmlEncoding.h"
#include "xml/AtomicFile.h"

namespace cobranth {

namespace {

// Every byte's role in markup, in one place. A byte above 0x80 leads a
// two-byte GBK/GB18030 character; with a byte that can follow it (GBK trail
// 0x40-0x7E or 0x80-0xFE, GB18030 digit 0x30-0x39) it is one unit, part of a
// name or text and never markup or "/", even where the trail reads as '@',
// '\', ']' or a letter. No markup byte, space or control byte can be a trail,
// so a lead byte before one is a stray byte on its own (a truncated
// character) and the markup after it still counts.
enum ByteFlags : std::uint8_t {
    kSpace = 1,   // space, tab, CR, LF
    kName = 2,    // may stand in a name or text; control bytes only in text
    kMarkup = 4,  // < > / = " ' & ! ?
    kLead = 8,    // 0x81-0xFF: first byte of a two-byte character
    kTrail = 16,  // may be the second byte of one
};

struct ByteTable {
    std::uint8_t flags[256];
    constexpr ByteTable() : flags() {
        for (int c = 0x20; c < 0x100; ++c) flags[c] = kName;
        for (int c = 0x81; c < 0x100; ++c) flags[c] |= kLead;
        for (int c = 0x30; c <= 0x39; ++c) flags[c] |= kTrail;
        for (int c = 0x40; c <= 0x7E; ++c) flags[c] |= kTrail;
        for (int c = 0x80; c <= 0xFE; ++c) flags[c] |= kTrail;
        for (char w : {' ', '\t', '\r', '\n'}) flags[static_cast<unsigned char>(w)] = kSpace;
        for (char m : {'<', '>', '/', '=', '"', '\'', '&', '!', '?'})
            flags[static_cast<unsigned char>(m)] = kMarkup;
    }
};
constexpr ByteTable kBytes;

inline std::uint8_t flagsOf(char c) { return kBytes.flags[static_cast<unsigned char>(c)]; }
inline bool isSpace(char c) { return flagsOf(c) & kSpace; }
inline bool isLead(char c) { return flagsOf(c) & kLead; }
inline bool isTrail(char c) { return flagsOf(c) & kTrail; }
inline bool isNameByte(char c) { return flagsOf(c) & kName; }

// Length of the unit starting at s[i]: 2 for a lead byte with a trail after it, else 1.
inline std::size_t unitLength(std::string_view s, std::size_t i) {
    return isLead(s[i]) && i + 1 < s.size() && isTrail(s[i + 1]) ? 2 : 1;
}

// First unit at or after `from` that is the ASCII byte `c`; npos if none.
std::size_t findUnit(std::string_view s, std::size_t from, char c) {
    const std::size_t n = s.size();
    for (std::size_t i = from; i < n;) {
        if (s[i] == c) return i;
        i += unitLength(s, i);
    }
    return std::string_view::npos;
}

// First unit boundary at or after `from` where the ASCII text `what` starts.
std::size_t findUnits(std::string_view s, std::size_t from, std::string_view what) {
    for (std::size_t i = findUnit(s, from, what[0]); i != std::string_view::npos;
         i = findUnit(s, i + 1, what[0])) {
        if (s.compare(i, what.size(), what) == 0) return i;
    }
    return std::string_view::npos;
}

// Length of the name starting at s[i] (0 if none), lead units whole.
std::size_t nameLength(std::string_view s, std::size_t i) {
    std::size_t k = i;
    while (k < s.size() && isNameByte(s[k])) k += unitLength(s, k);
    return k - i;
}

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Offsets are 32-bit to keep the tree small; larger files are refused.
constexpr std::size_t kMaxInput = 0x7FFFFFFF;
constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

struct Span {
    std::uint32_t off = 0;
    std::uint32_t len = 0;
};

struct Attr {
    Span name;
    Span value;  // file form: references not decoded
};

struct Node {
    Span name;
    Span text;  // file form
    std::uint32_t parent = kNone;
    std::uint32_t attrFirst = 0;
    std::uint32_t attrCount = 0;
    bool cdata = false;
    std::vector<std::uint32_t> children;
};

bool startsWith(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// The references reading decodes: the five predefined ones and "&quote;".
constexpr std::pair<std::string_view, char> kDecodedRefs[] = {
    {"&quote;", '"'}, {"&quot;", '"'}, {"&amp;", '&'},
    {"&lt;", '<'},    {"&gt;", '>'},   {"&apos;", '\''},
};

// The length and character of a decoded reference at in[i]; length 0 if none.
std::pair<std::size_t, char> decodedReference(std::string_view in, std::size_t i) {
    for (const auto& [ref, ch] : kDecodedRefs)
        if (startsWith(in, i, ref)) return {ref.size(), ch};
    return {0, '\0'};
}

// Decodes the five predefined references and "&quote;"; every other reference stays.
std::string decodeRefs(std::string_view in) {
    if (in.find('&') == std::string_view::npos) return std::string(in);
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        if (in[i] == '&') {
            const auto decoded = decodedReference(in, i);
            if (decoded.first > 0) {
                out.push_back(decoded.second);
                i += decoded.first;
                continue;
            }
        }
        std::size_t len = unitLength(in, i);
        out.append(in.data() + i, len);
        i += len;
    }
    return out;
}

std::string encodeRefs(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        std::size_t len = unitLength(in, i);
        switch (len == 1 ? in[i] : '\0') {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.append(in.data() + i, len);
        }
        i += len;
    }
    return out;
}

// Forward: the reference at s[i], 0 when '&' starts none.
std::size_t referenceLength(std::string_view s, std::size_t i);

// A held value re-encoded as setAttribute(getAttribute(...)) would hold it,
// except that references the reader leaves undecoded stay as they are, so a
// copy means to other readers what the source meant.
std::string recodeKeepingReferences(std::string_view held) {
    std::string out;
    out.reserve(held.size());
    for (std::size_t i = 0; i < held.size();) {
        std::size_t len = unitLength(held, i);
        if (held[i] == '&') {
            const auto decoded = decodedReference(held, i);
            if (decoded.first > 0) {
                len = decoded.first;
                out += encodeRefs(std::string_view(&decoded.second, 1));
            } else if (std::size_t ref = referenceLength(held, i)) {
                len = ref;
                out.append(held.data() + i, len);
            } else {
                out += "&amp;";
            }
        } else {
            out += encodeRefs(held.substr(i, len));
        }
        i += len;
    }
    return out;
}

// A name given by a caller: name bytes only, every lead byte with its trail,
// so the saved tag reads back as the same name.
bool validName(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); i += unitLength(name, i)) {
        if (!isNameByte(name[i]) || (isLead(name[i]) && unitLength(name, i) == 1)) return false;
    }
    return true;
}

// Length of the reference starting with '&' at s[i] ("&name;", "&#123;",
// "&#x1F;"), or 0 when the '&' starts none.
std::size_t referenceLength(std::string_view s, std::size_t i) {
    auto isAsciiAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::size_t k = i + 1;
    if (k < s.size() && s[k] == '#') {
        ++k;
        bool hex = k < s.size() && s[k] == 'x';
        if (hex) ++k;
        std::size_t digits = k;
        while (k < s.size() && (hex ? isHex(s[k]) : isDigit(s[k]))) ++k;
        if (k == digits) return 0;
    } else {
        auto nameStart = [&](std::size_t at) {
            return isAsciiAlpha(s[at]) || s[at] == '_' || s[at] == ':' || isLead(s[at]);
        };
        if (k >= s.size() || !nameStart(k)) return 0;
        while (k < s.size() && (nameStart(k) || isDigit(s[k]) || s[k] == '-' || s[k] == '.'))
            k += unitLength(s, k);
    }
    return k < s.size() && s[k] == ';' ? k + 1 - i : 0;
}

// What a value or text read from the file needs before it can be written back
// in double quotes and still read as the same thing: a '"' (from a
// single-quoted value) or '<' in a value, a '&' that starts no reference, and
// in text the '>' of "]]>". False when `raw` is fine as it is.
bool escapeForSave(std::string_view raw, bool inValue, std::string& out) {
    bool changed = false;
    int brackets = 0;  // ']' units just before this one
    out.clear();
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t len = unitLength(raw, i);
        const char c = raw[i];
        const char* ref = nullptr;
        if (len == 1) {
            if (c == '&' && referenceLength(raw, i) == 0)
                ref = "&amp;";
            else if (inValue && c == '"')
                ref = "&quot;";
            else if (inValue && c == '<')
                ref = "&lt;";
            else if (!inValue && c == '>' && brackets >= 2)
                ref = "&gt;";
        }
        brackets = len == 1 && c == ']' ? brackets + 1 : 0;
        if (ref) {
            out += ref;
            changed = true;
        } else {
            out.append(raw.data() + i, len);
        }
        i += len;
    }
    return changed;
}

// Parses "@N" with N >= 1; false for anything else.
bool positionStep(std::string_view step, std::size_t& n) {
    if (step.size() < 2 || step[0] != '@') return false;
    std::size_t v = 0;
    for (std::size_t i = 1; i < step.size(); ++i) {
        char c = step[i];
        if (c < '0' || c > '9') return false;
        if (v > (std::numeric_limits<std::uint32_t>::max() - 9) / 10) return false;
        v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    if (v == 0) return false;
    n = v;
    return true;
}

}  // namespace

struct XmlDocument::Impl {
    std::string bytes;  // the file's bytes, then strings added by edits
    std::vector<Node> nodes;
    std::vector<Attr> attrs;
    bool loaded = false;
    XmlError error;
    FileStamp stamp;  // of the file `open` read

    std::string_view view(Span s) const { return std::string_view(bytes.data() + s.off, s.len); }

    // Adds bytes behind everything held; false when 32-bit offsets would overflow.
    bool append(std::string_view s, Span& span) {
        if (s.size() > kMaxBytes - bytes.size()) return false;
        span = Span{static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(s.size())};
        bytes.append(s.data(), s.size());
        return true;
    }

    void reset() {
        bytes.clear();
        bytes.shrink_to_fit();
        nodes.clear();
        nodes.shrink_to_fit();
        attrs.clear();
        attrs.shrink_to_fit();
        loaded = false;
        stamp = FileStamp{};
    }

    bool fail(XmlStatus status, std::size_t offset, std::string reason) {
        std::size_t upTo = std::min(offset, bytes.size());
        std::size_t line =
            1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + upTo, '\n'));
        reset();
        error = XmlError{};
        error.status = status;
        error.offset = offset;
        error.line = line;
        error.reason = std::move(reason) + " at byte " + std::to_string(offset);
        return false;
    }
    // A failure before any byte was parsed: the reason alone.
    bool failFile(XmlStatus status, std::string reason) {
        reset();
        error = XmlError{};
        error.status = status;
        error.reason = std::move(reason);
        return false;
    }

    bool parse();
    // The encoding step, then the parse, on `bytes` as read.
    bool parseHeld() {
        text::XmlEncodingOutcome encoding = text::bytesAsGb18030(bytes);
        if (encoding.fate == text::XmlBytesFate::Unsupported ||
            encoding.fate == text::XmlBytesFate::Invalid) {
            bool unsupported = encoding.fate == text::XmlBytesFate::Unsupported;
            std::size_t offset = encoding.offset;
            if (unsupported) {
                failFile(XmlStatus::UnsupportedEncoding, encoding.reason);
            } else {
                fail(XmlStatus::BadEncoding, offset, encoding.reason);
            }
            error.encoding = encoding.encoding;
            return false;
        }
        if (bytes.size() > kMaxInput) return failFile(XmlStatus::TooLarge, "file too large");
        if (!parse()) return false;
        loaded = true;
        return true;
    }
    std::uint32_t resolve(std::string_view path, std::size_t* indexInParent = nullptr) const;
    // Releases the subtrees of `pending` without recursion; the slots stay unused.
    void release(std::vector<std::uint32_t>& pending) {
        while (!pending.empty()) {
            std::uint32_t k = pending.back();
            pending.pop_back();
            Node& node = nodes[k];
            pending.insert(pending.end(), node.children.begin(), node.children.end());
            std::vector<std::uint32_t>().swap(node.children);
            node.parent = kNone;
            node.attrCount = 0;
        }
    }
    std::uint32_t newNode(std::uint32_t parent) {
        nodes.emplace_back();
        nodes.back().parent = parent;
        auto id = static_cast<std::uint32_t>(nodes.size() - 1);
        if (parent != kNone) nodes[parent].children.push_back(id);
        return id;
    }
    bool hasAttribute(const Node& node, std::string_view name) const {
        // Names are never empty; length and first byte settle most comparisons.
        for (std::uint32_t a = 0; a < node.attrCount; ++a) {
            std::string_view other = view(attrs[node.attrFirst + a].name);
            if (other.size() == name.size() && other[0] == name[0] && other == name) return true;
        }
        return false;
    }
    // Adds an attribute whose value is given in file form; false if the name
    // is no name or the element has it already.
    bool addHeldAttribute(std::uint32_t id, std::string_view name, std::string_view held) {
        if (!validName(name) || hasAttribute(nodes[id], name)) return false;
        Span nameSpan, valueSpan;
        std::size_t before = bytes.size();
        if (!append(name, nameSpan) || !append(held, valueSpan)) {
            bytes.resize(before);
            return false;
        }
        addAttribute(id, nameSpan, valueSpan);
        return true;
    }
    void addAttribute(std::uint32_t id, Span name, Span value) {
        Node& node = nodes[id];
        // Keep a node's attributes contiguous: move them to the end first
        // unless they already are the last ones.
        if (node.attrCount == 0) {
            node.attrFirst = static_cast<std::uint32_t>(attrs.size());
        } else if (node.attrFirst + node.attrCount != attrs.size()) {
            auto first = static_cast<std::uint32_t>(attrs.size());
            for (std::uint32_t a = 0; a < node.attrCount; ++a)
                attrs.push_back(attrs[node.attrFirst + a]);
            node.attrFirst = first;
        }
        attrs.push_back(Attr{name, value});
        ++node.attrCount;
    }
};

// One flat loop over the bytes with an explicit parent cursor: nesting depth
// costs no stack.
bool XmlDocument::Impl::parse() {
    const std::string_view src(bytes);
    const std::size_t n = src.size();
    std::size_t i = 0;
    std::uint32_t cur = kNone;        // the open element
    std::uint32_t textOwner = kNone;  // element whose leading text run is still open
    bool rootClosed = false;
    // Mended values and texts go here, not into `bytes`, which the loop is
    // still reading; they are appended once the parse succeeds.
    std::string extra;
    std::string fixed;
    std::unordered_set<std::string_view> seen;  // attribute names of a tag with many

    // Room for the tree up front: growing by doubling would copy it and, for a
    // moment, hold it twice. Capped so markup hidden in comments or CDATA
    // cannot make the guess huge.
    {
        std::size_t tags = 0;
        const char* p = src.data();
        const char* end = p + n;
        while ((
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
            ++p;
            if (p < end && *p != '/' && *p != '!' && *p != '?') ++tags;
        }
        std::size_t equals = static_cast<std::size_t>(std::count(src.begin(), src.end(), '='));
        nodes.reserve(std::min(tags, n / 32 + 16));
        attrs.reserve(std::min(equals, n / 8 + 16));
    }

    auto at = [&](std::size_t k) { return src[k]; };
    // The held form of a span of the input: itself, or a mended copy in `extra`.
    auto held = [&](std::size_t a, std::size_t b, bool inValue, Span& out) {
        out = Span{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b - a)};
        if (!escapeForSave(src.substr(a, b - a), inValue, fixed)) return true;
        if (n + extra.size() + fixed.size() > kMaxBytes) return false;
        out = Span{static_cast<std::uint32_t>(n + extra.size()),
                   static_cast<std::uint32_t>(fixed.size())};
        extra += fixed;
        return true;
    };

    while (i < n) {
        if (at(i) != '<') {
            // A text run up to the next tag; note where its non-space units lie.
            std::size_t first = std::string_view::npos, lastEnd = i, k = i;
            bool mend = false;
            while (k < n) {
                char c = at(k);
                if (c == '<') break;
                std::size_t len = unitLength(src, k);
                if (!isSpace(c)) {
                    if (first == std::string_view::npos) first = k;
                    lastEnd = k + len;
                    mend |= c == '&' || c == '>';
                }
                k += len;
            }
            if (cur == kNone) {
                if (first != std::string_view::npos)
                    return fail(rootClosed ? XmlStatus::ContentAfterRoot : XmlStatus::BadMarkup,
                                first,
                                rootClosed ? "text after the root element"
                                           : "text before the root element");
            } else if (textOwner == cur) {
                Span& text = nodes[cur].text;
                if (first == std::string_view::npos) {
                    text = Span{static_cast<std::uint32_t>(i), 0};
                } else if (!mend) {
                    text = Span{static_cast<std::uint32_t>(first),
                                static_cast<std::uint32_t>(lastEnd - first)};
                } else if (!held(first, lastEnd, false, text)) {
                    return fail(XmlStatus::TooLarge, first, "file too large");
                }
            }
            i = k;
            continue;
        }

        if (startsWith(src, i, "<!--")) {
            std::size_t e = findUnits(src, i + 4, "-->");
            if (e == std::string_view::npos)
                return fail(XmlStatus::Unterminated, i, "unterminated comment");
            i = e + 3;
            textOwner = kNone;
            continue;
        }
        if (startsWith(src, i, "<![CDATA[")) {
            if (cur == kNone)
                return fail(XmlStatus::BadMarkup, i, "CDATA outside the root element");
            std::size_t e = findUnits(src, i + 9, "]]>");
            if (e == std::string_view::npos)
                return fail(XmlStatus::Unterminated, i, "unterminated CDATA section");
            Node& node = nodes[cur];
            // CDATA right after the start tag (spaces aside) is the element's text.
            if (textOwner == cur && node.text.len == 0) {
                node.text =
                    Span{static_cast<std::uint32_t>(i + 9), static_cast<std::uint32_t>(e - i - 9)};
                node.cdata = true;
            }
            textOwner = kNone;
            i = e + 3;
            continue;
        }
        if (startsWith(src, i, "<?")) {
            std::size_t e = findUnits(src, i + 2, "?>");
            if (e == std::string_view::npos)
                return fail(XmlStatus::Unterminated, i, "unterminated processing instruction");
            i = e + 2;
            textOwner = kNone;
            continue;
        }
        if (startsWith(src, i, "<!DOCTYPE")) {
            if (!nodes.empty())
                return fail(XmlStatus::BadMarkup, i,
                            "document type declaration after the root element");
            // Skip to the closing '>', stepping over quoted texts and an
            // internal subset with its comments and processing instructions.
            std::size_t k = i + 9;
            int depth = 0;
            while (k < n) {
                char c = at(k);
                std::size_t skipTo = k + unitLength(src, k);
                if (c == '"' || c == '\'') {
                    std::size_t q = findUnit(src, k + 1, c);
                    skipTo = q == std::string_view::npos ? n : q + 1;
                } else if (depth > 0 && startsWith(src, k, "<!--")) {
                    std::size_t e = findUnits(src, k + 4, "-->");
                    skipTo = e == std::string_view::npos ? n : e + 3;
                } else if (depth > 0 && startsWith(src, k, "<?")) {
                    std::size_t e = findUnits(src, k + 2, "?>");
                    skipTo = e == std::string_view::npos ? n : e + 2;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']') {
                    --depth;
                } else if (c == '>' && depth <= 0) {
                    break;
                }
                k = skipTo;
            }
            if (k >= n)
                return fail(XmlStatus::Unterminated, i, "unterminated document type declaration");
            i = k + 1;
            continue;
        }
        if (startsWith(src, i, "</")) {
            if (cur == kNone)
                return fail(XmlStatus::BadMarkup, i, "end tag without an open element");
            std::size_t a = i + 2, k = a + nameLength(src, a);
            std::string_view name = src.substr(a, k - a);
            while (k < n && isSpace(at(k))) ++k;
            if (k >= n) return fail(XmlStatus::Unterminated, i, "unterminated end tag");
            if (at(k) != '>' || name.empty())
                return fail(XmlStatus::BadMarkup, k, "malformed end tag");
            if (name != view(nodes[cur].name))
                return fail(XmlStatus::MismatchedTag, i,
                            "mismatched end tag </" + std::string(name) + "> for <" +
                                std::string(view(nodes[cur].name)) + ">");
            cur = nodes[cur].parent;
            if (cur == kNone) rootClosed = true;
            textOwner = kNone;
            i = k + 1;
            continue;
        }

        // A start tag.
        if (rootClosed) return fail(XmlStatus::ContentAfterRoot, i, "a second root element");
        std::size_t a = i + 1, k = a + nameLength(src, a);
        if (k == a) {
            if (k >= n) return fail(XmlStatus::Unterminated, i, "unterminated tag");
            return fail(XmlStatus::BadMarkup, i, "malformed tag");
        }
        if (nodes.size() >= kNone - 1) return fail(XmlStatus::BadMarkup, i, "too many elements");
        std::uint32_t id = newNode(cur);
        nodes[id].name = Span{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(k - a)};
        bool selfClosing = false;
        for (;;) {
            bool spaced = false;
            while (k < n && isSpace(at(k))) {
                ++k;
                spaced = true;
            }
            if (k >= n) return fail(XmlStatus::Unterminated, i, "unterminated tag");
            char c = at(k);
            if (c == '>') {
                ++k;
                break;
            }
            if (c == '/') {
                if (k + 1 >= n) return fail(XmlStatus::Unterminated, i, "unterminated tag");
                if (at(k + 1) != '>') return fail(XmlStatus::BadMarkup, k, "stray '/' in tag");
                k += 2;
                selfClosing = true;
                break;
            }
            if (!spaced || !isNameByte(c))
                return fail(XmlStatus::BadMarkup, k, "malformed attribute");
            std::size_t na = k;
            k += nameLength(src, k);
            std::size_t ne = k;
            while (k < n && isSpace(at(k))) ++k;
            if (k >= n) return fail(XmlStatus::Unterminated, i, "unterminated tag");
            if (at(k) != '=') return fail(XmlStatus::BadMarkup, k, "attribute without a value");
            ++k;
            while (k < n && isSpace(at(k))) ++k;
            if (k >= n) return fail(XmlStatus::Unterminated, i, "unterminated tag");
            char quote = at(k);
            if (quote != '"' && quote != '\'')
                return fail(XmlStatus::BadMarkup, k, "unquoted attribute value");
            std::size_t va = k + 1, ve = va;
            bool mend = false;
            while (ve < n && at(ve) != quote) {
                char v = at(ve);
                mend |= v == '&' || v == '<' || v == '"';
                ve += unitLength(src, ve);
            }
            if (ve >= n) return fail(XmlStatus::Unterminated, k, "unterminated attribute value");
            k = ve + 1;

            std::string_view nameView = src.substr(na, ne - na);
            // A repeated attribute name fails the open rather than guess which value counts.
            Node& node = nodes[id];
            bool dup = false;
            if (node.attrCount < 16) {
                dup = hasAttribute(node, nameView);
                if (!dup && node.attrCount == 15) {
                    seen.clear();
                    for (std::uint32_t x = 0; x < node.attrCount; ++x)
                        seen.insert(view(attrs[node.attrFirst + x].name));
                    seen.insert(nameView);
                }
            } else {
                dup = !seen.insert(nameView).second;
            }
            if (dup)
                return fail(XmlStatus::BadMarkup, na,
                            "repeated attribute " + std::string(nameView));

            Span name{static_cast<std::uint32_t>(na), static_cast<std::uint32_t>(ne - na)};
            Span value{static_cast<std::uint32_t>(va), static_cast<std::uint32_t>(ve - va)};
            if (mend && !held(va, ve, true, value))
                return fail(XmlStatus::TooLarge, va, "file too large");
            addAttribute(id, name, value);
        }
        i = k;
        if (selfClosing) {
            textOwner = kNone;
            if (cur == kNone) rootClosed = true;
        } else {
            cur = id;
            textOwner = id;
        }
    }

    if (nodes.empty()) return fail(XmlStatus::NoRoot, n, "no root element");
    if (cur != kNone)
        return fail(XmlStatus::UnclosedTag, n,
                    "element <" + std::string(view(nodes[cur].name)) + "> is not closed");
    bytes += extra;
    return true;
}

std::uint32_t XmlDocument::Impl::resolve(std::string_view path, std::size_t* indexInParent) const {
    if (!loaded || path.empty()) return kNone;
    std::uint32_t node = kNone;
    std::size_t pos = 0;
    bool first = true;
    for (;;) {
        // A two-byte character never ends in "/", but step over it whole anyway.
        std::size_t slash = findUnit(path, pos, '/');
        bool last = slash == std::string_view::npos;
        std::string_view step = path.substr(pos, last ? std::string_view::npos : slash - pos);
        if (step.empty()) {
            // An empty last step names the element before it.
            if (last && !first) return node;
            return kNone;
        }
        // A step starting with '@' is a position and nothing else ('@' never
        // starts a name), so "@0" or "@1x" fail instead of matching a name.
        std::size_t n = 0;
        bool position = step[0] == '@';
        if (position && !positionStep(step, n)) return kNone;
        if (first) {
            if (position ? n != 1 : step != view(nodes[0].name)) return kNone;
            node = 0;
            if (indexInParent) *indexInParent = 0;
        } else if (position) {
            const auto& kids = nodes[node].children;
            if (n > kids.size()) return kNone;
            node = kids[n - 1];
            if (indexInParent) *indexInParent = n - 1;
        } else {
            const auto& kids = nodes[node].children;
            std::uint32_t found = kNone;
            for (std::size_t k = 0; k < kids.size(); ++k) {
                if (view(nodes[kids[k]].name) == step) {
                    found = kids[k];
                    if (indexInParent) *indexInParent = k;
                    break;
                }
            }
            if (found == kNone) return kNone;
            node = found;
        }
        first = false;
        if (last) return node;
        pos = slash + 1;
    }
}

// Allocation failure is the one exception the standard library may raise here;
// every entry point below turns it into its failure result.
XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

namespace {

XmlStatus statusOfRead(FileFailure failure) {
    switch (failure) {
        case FileFailure::NotFound:
            return XmlStatus::FileNotFound;
        case FileFailure::NotAFile:
            return XmlStatus::NotAFile;
        case FileFailure::TooLarge:
            return XmlStatus::TooLarge;
        case FileFailure::OutOfMemory:
            return XmlStatus::OutOfMemory;
        default:
            return XmlStatus::ReadFailed;
    }
}

XmlStatus statusOfWrite(FileFailure failure) {
    switch (failure) {
        case FileFailure::TooLarge:
            return XmlStatus::TooLarge;
        case FileFailure::OutOfMemory:
            return XmlStatus::OutOfMemory;
        case FileFailure::ReadOnly:
            return XmlStatus::ReadOnly;
        case FileFailure::AccessDenied:
            return XmlStatus::AccessDenied;
        case FileFailure::Busy:
            return XmlStatus::Busy;
        case FileFailure::DiskFull:
            return XmlStatus::DiskFull;
        case FileFailure::Changed:
            return XmlStatus::Changed;
        default:
            return XmlStatus::WriteFailed;
    }
}

}  // namespace

const char* statusName(XmlStatus status) {
    static constexpr const char* kNames[] = {
        "Ok",           "FileNotFound",  "NotAFile",     "ReadFailed",       "TooLarge",
        "OutOfMemory",  "UnsupportedEncoding", "BadEncoding", "NoRoot",      "BadMarkup",
        "Unterminated", "UnclosedTag",   "MismatchedTag", "ContentAfterRoot", "NothingToSave",
        "ReadOnly",     "AccessDenied",  "Busy",         "DiskFull",         "Changed",
        "WriteFailed",
    };
    auto i = static_cast<std::size_t>(status);
    return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "Unknown";
}

bool XmlDocument::open(const std::filesystem::path& file) {
    impl_->reset();
    impl_->error = XmlError{};
    try {
        std::string content;
        FileError why;
        FileStamp stamp;
        if (!readWholeFile(file, content, &why, &stamp, kMaxInput)) {
            impl_->failFile(statusOfRead(why.failure), why.reason);
            impl_->error.systemText = why.systemText;
            return false;
        }
        impl_->bytes = std::move(content);
        if (!impl_->parseHeld()) return false;
        impl_->stamp = stamp;
        return true;
    } catch (const std::bad_alloc&) {
        return impl_->failFile(XmlStatus::OutOfMemory, "out of memory");
    }
}

bool XmlDocument::openBytes(std::string_view bytes) {
    impl_->reset();
    impl_->error = XmlError{};
    try {
        if (bytes.size() > kMaxInput) return impl_->failFile(XmlStatus::TooLarge, "input too large");
        impl_->bytes.assign(bytes.data(), bytes.size());
        return impl_->parseHeld();
    } catch (const std::bad_alloc&) {
        return impl_->failFile(XmlStatus::OutOfMemory, "out of memory");
    }
}

bool XmlDocument::serialise(ByteSink& sink, const SaveOptions& options) const {
    try {
        const Impl& d = *impl_;
        if (!d.loaded) return false;
        std::string buf;
        constexpr std::size_t kChunk = 1 << 16;
        buf.reserve(kChunk + 4096);
        auto flush = [&] {
            if (!buf.empty()) sink.write(buf.data(), buf.size());
            buf.clear();
        };
        auto put = [&](std::string_view s) {
            buf.append(s.data(), s.size());
            if (buf.size() >= kChunk) flush();
        };
        auto newline = [&](std::size_t depth) {
            put(options.lineEnd);
            if (options.indent.empty()) {
                // nothing to repeat
            } else if (options.indent.size() == 1) {
                buf.append(depth, options.indent[0]);
                if (buf.size() >= kChunk) flush();
            } else {
                for (std::size_t k = 0; k < depth; ++k) put(options.indent);
            }
        };

        put("<?xml version=\"1.0\" encoding=\"");
        put(options.encoding);
        put("\"?>");

        // Depth-first without recursion: each frame is a node and the next child to write.
        struct Frame {
            std::uint32_t node;
            std::size_t next;
        };
        std::vector<Frame> stack;
        // One start tag (with its text) in one piece: size it, then copy.
        auto openTag = [&](std::uint32_t id) {
            const Node& node = d.nodes[id];
            const std::size_t depth = stack.size();
            const bool hasText = node.text.len > 0 || node.cdata;
            const bool leaf = !hasText && node.children.empty();
            std::size_t size = options.lineEnd.size() + depth * options.indent.size() + 1 +
                               node.name.len +
                               (leaf ? 2 : 1 + node.text.len + (node.cdata ? 12 : 0));
            for (std::uint32_t a = 0; a < node.attrCount; ++a) {
                const Attr& attr = d.attrs[node.attrFirst + a];
                size += 4 + attr.name.len + attr.value.len;
            }
            const std::size_t start = buf.size();
            buf.resize(start + size);
            char* p = &buf[start];
            auto copy = [&p](std::string_view s) {
                std::memcpy(p, s.data(), s.size());
                p += s.size();
            };
            copy(options.lineEnd);
            if (options.indent.size() == 1) {
                std::memset(p, options.indent[0], depth);
                p += depth;
            } else if (!options.indent.empty()) {
                for (std::size_t k = 0; k < depth; ++k) copy(options.indent);
            }
            *p++ = '<';
            copy(d.view(node.name));
            for (std::uint32_t a = 0; a < node.attrCount; ++a) {
                const Attr& attr = d.attrs[node.attrFirst + a];
                *p++ = ' ';
                copy(d.view(attr.name));
                *p++ = '=';
                *p++ = '"';
                copy(d.view(attr.value));
                *p++ = '"';
            }
            if (leaf) {
                copy("/>");
            } else {
                *p++ = '>';
                if (node.cdata) copy("<![CDATA[");
                copy(d.view(node.text));
                if (node.cdata) copy("]]>");
            }
            if (buf.size() >= kChunk) flush();
            return !leaf;
        };
        if (openTag(0)) stack.push_back(Frame{0, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const Node& node = d.nodes[top.node];
            if (top.next < node.children.size()) {
                std::uint32_t child = node.children[top.next++];
                if (openTag(child)) stack.push_back(Frame{child, 0});
                continue;
            }
            std::uint32_t id = top.node;
            stack.pop_back();
            if (!node.children.empty()) newline(stack.size());
            put("</");
            put(d.view(d.nodes[id].name));
            put(">");
        }
        flush();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::save(const std::filesystem::path& file, const SaveOptions& options) {
    impl_->error = XmlError{};
    try {
        if (!impl_->loaded) {
            impl_->error = XmlError{XmlStatus::NothingToSave, 0, 0, "no document to save", {}, {}};
            return false;
        }
        StringSink sink;
        sink.bytes.reserve(impl_->bytes.size() + impl_->bytes.size() / 8 + 64);
        // A partial serialisation must never reach the file.
        if (!serialise(sink, options)) {
            impl_->error = XmlError{XmlStatus::OutOfMemory, 0, 0, "out of memory", {}, {}};
            return false;
        }
        FileError why;
        const FileStamp* expected = options.unchangedSince.valid ? &options.unchangedSince : nullptr;
        if (!writeFileAtomically(file, sink.bytes, &why, expected)) {
            impl_->error =
                XmlError{statusOfWrite(why.failure), 0, 0, why.reason, {}, why.systemText};
            return false;
        }
        if (options.written) *options.written = std::move(sink.bytes);
        return true;
    } catch (const std::bad_alloc&) {
        impl_->error = XmlError{XmlStatus::OutOfMemory, 0, 0, "out of memory", {}, {}};
        return false;
    }
}

bool XmlDocument::close() {
    bool had = impl_->loaded;
    impl_->reset();
    return had;
}

bool XmlDocument::isOpen() const { return impl_->loaded; }

int XmlDocument::childCount(std::string_view path) const {
    int count = 0;
    tryChildCount(path, count);
    return count;
}

bool XmlDocument::tryChildCount(std::string_view path, int& count) const {
    std::uint32_t id = impl_->resolve(path);
    if (id == kNone) return false;
    count = static_cast<int>(impl_->nodes[id].children.size());
    return true;
}

std::string XmlDocument::elementNameAt(std::string_view path) const {
    try {
        std::uint32_t id = impl_->resolve(path);
        if (id == kNone) return {};
        return decodeRefs(impl_->view(impl_->nodes[id].name));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool XmlDocument::getAttribute(std::string_view path, std::string_view name,
                               std::string& value) const {
    try {
        const Impl& d = *impl_;
        std::uint32_t id = d.resolve(path);
        if (id == kNone) return false;
        const Node& node = d.nodes[id];
        for (std::uint32_t a = 0; a < node.attrCount; ++a) {
            const Attr& attr = d.attrs[node.attrFirst + a];
            if (d.view(attr.name) == name) {
                value = decodeRefs(d.view(attr.value));
                return true;
            }
        }
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::setAttribute(std::string_view path, std::string_view name,
                               std::string_view value) {
    try {
        Impl& d = *impl_;
        std::uint32_t id = d.resolve(path);
        if (id == kNone || !validName(name) || d.hasAttribute(d.nodes[id], name)) return false;
        Span nameSpan, valueSpan;
        std::size_t before = d.bytes.size();
        if (!d.append(name, nameSpan) || !d.append(encodeRefs(value), valueSpan)) {
            d.bytes.resize(before);
            return false;
        }
        d.addAttribute(id, nameSpan, valueSpan);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::insertChild(std::string_view path, std::string_view name, std::string_view text) {
    try {
        Impl& d = *impl_;
        std::uint32_t parent = d.resolve(path);
        if (parent == kNone || !validName(name) || d.nodes.size() >= kNone - 1) return false;
        Span nameSpan, textSpan;
        std::size_t before = d.bytes.size();
        if (!d.append(name, nameSpan) || !d.append(encodeRefs(text), textSpan)) {
            d.bytes.resize(before);
            return false;
        }
        std::uint32_t id = d.newNode(parent);
        d.nodes[id].name = nameSpan;
        d.nodes[id].text = textSpan;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::deleteElement(std::string_view path) {
    try {
        Impl& d = *impl_;
        std::size_t index = 0;
        std::uint32_t id = d.resolve(path, &index);
        if (id == kNone || id == 0) return false;
        auto& siblings = d.nodes[d.nodes[id].parent].children;
        siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(index));
        std::vector<std::uint32_t> pending{id};
        d.release(pending);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

XmlNode XmlDocument::find(std::string_view path) const {
    std::uint32_t id = impl_->resolve(path);
    return id == kNone ? XmlNode() : XmlNode(id);
}

namespace {
// A node that is in the tree: not null, not deleted.
bool live(const std::vector<Node>& nodes, std::uint32_t id) {
    return id < nodes.size() && (id == 0 || nodes[id].parent != kNone);
}
}  // namespace

int XmlDocument::childCount(XmlNode parent) const {
    const Impl& d = *impl_;
    if (!d.loaded || !live(d.nodes, parent.index_)) return 0;
    return static_cast<int>(d.nodes[parent.index_].children.size());
}

XmlNode XmlDocument::child(XmlNode parent, int position) const {
    const Impl& d = *impl_;
    if (!d.loaded || !live(d.nodes, parent.index_) || position < 1) return XmlNode();
    const auto& kids = d.nodes[parent.index_].children;
    if (static_cast<std::size_t>(position) > kids.size()) return XmlNode();
    return XmlNode(kids[static_cast<std::size_t>(position) - 1]);
}

std::string XmlDocument::elementName(XmlNode node) const {
    const Impl& d = *impl_;
    if (!d.loaded || !live(d.nodes, node.index_)) return {};
    try {
        return decodeRefs(d.view(d.nodes[node.index_].name));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool XmlDocument::getAttribute(XmlNode node, std::string_view name, std::string& value) const {
    const Impl& d = *impl_;
    if (!d.loaded || !live(d.nodes, node.index_)) return false;
    try {
        const Node& n = d.nodes[node.index_];
        for (std::uint32_t a = 0; a < n.attrCount; ++a) {
            const Attr& attr = d.attrs[n.attrFirst + a];
            if (d.view(attr.name) == name) {
                value = decodeRefs(d.view(attr.value));
                return true;
            }
        }
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::setAttribute(XmlNode node, std::string_view name, std::string_view value) {
    Impl& d = *impl_;
    if (!d.loaded || !live(d.nodes, node.index_)) return false;
    try {
        return d.addHeldAttribute(node.index_, name, encodeRefs(value));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::copyAttribute(XmlNode to, const XmlDocument& source, XmlNode from,
                                std::string_view name) {
    Impl& d = *impl_;
    const Impl& s = *source.impl_;
    if (!d.loaded || !live(d.nodes, to.index_)) return false;
    try {
        std::string held;
        if (s.loaded && live(s.nodes, from.index_)) {
            const Node& n = s.nodes[from.index_];
            for (std::uint32_t a = 0; a < n.attrCount; ++a) {
                const Attr& attr = s.attrs[n.attrFirst + a];
                if (s.view(attr.name) == name) {
                    held = recodeKeepingReferences(s.view(attr.value));
                    break;
                }
            }
        }
        return d.addHeldAttribute(to.index_, name, held);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

XmlNode XmlDocument::insertChild(XmlNode parent, std::string_view name, std::string_view text) {
    Impl& d = *impl_;
    if (!d.loaded || !live(d.nodes, parent.index_)) return XmlNode();
    try {
        if (!validName(name) || d.nodes.size() >= kNone - 1) return XmlNode();
        Span nameSpan, textSpan;
        std::size_t before = d.bytes.size();
        if (!d.append(name, nameSpan) || !d.append(encodeRefs(text), textSpan)) {
            d.bytes.resize(before);
            return XmlNode();
        }
        std::uint32_t id = d.newNode(parent.index_);
        d.nodes[id].name = nameSpan;
        d.nodes[id].text = textSpan;
        return XmlNode(id);
    } catch (const std::bad_alloc&) {
        return XmlNode();
    }
}

int XmlDocument::deleteMarkedChildren(XmlNode parent, const std::vector<unsigned char>& marks) {
    Impl& d = *impl_;
    if (!d.loaded || !live(d.nodes, parent.index_)) return 0;
    try {
        auto& kids = d.nodes[parent.index_].children;
        std::vector<std::uint32_t> pending;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (i < marks.size() && marks[i] != 0)
                pending.push_back(kids[i]);
            else
                kids[kept++] = kids[i];
        }
        const int deleted = static_cast<int>(pending.size());
        kids.resize(kept);
        d.release(pending);
        return deleted;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

const FileStamp& XmlDocument::fileStamp() const { return impl_->stamp; }


const XmlError& XmlDocument::lastError() const { return impl_->error; }

}  // namespace cobranth
