// The encoding rules for XML files at open. Pool files are GBK, often
// undeclared or declared wrongly, and must keep working byte for byte; every
// other file is either converted to GB18030, which the saved declaration
// names, or refused, so nothing is ever saved under a declaration that does
// not describe its bytes.
#include "text/XmlEncoding.h"

#include <string_view>

#include "text/Charset.h"
#include "text/Gb18030.h"
#include "text/Utf.h"
#include "text/undeclaredEncoding.h"
#include "text/detail/Surrogates.h"

namespace cobranth::text {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

struct Declaration {
    std::size_t start = kNpos;  // "<?xml"
    std::size_t end = 0;        // past "?>"
    std::string_view encoding;  // as written, spaces around it dropped; empty: none
};

// The value of the encoding pseudo-attribute. Lenient, as the XML reader
// does not check declarations: attributes in any order, in any letter case,
// with or without quotes.
std::string_view encodingIn(std::string_view inside) {
    std::size_t pos = 0;
    auto skipSpaces = [&] {
        while (pos < inside.size() && isSpace(inside[pos])) ++pos;
    };
    while (skipSpaces(), pos < inside.size()) {
        std::size_t nameStart = pos;
        while (pos < inside.size() && !isSpace(inside[pos]) && inside[pos] != '=' &&
               inside[pos] != '"' && inside[pos] != '\'')
            ++pos;
        std::string_view name = inside.substr(nameStart, pos - nameStart);
        skipSpaces();
        if (pos >= inside.size() || inside[pos] != '=') {
            if (name.empty()) ++pos;  // a stray quote
            continue;
        }
        ++pos;
        skipSpaces();
        std::size_t valueStart = pos, valueEnd;
        if (pos < inside.size() && (inside[pos] == '"' || inside[pos] == '\'')) {
            valueStart = pos + 1;
            valueEnd = inside.find(inside[pos], valueStart);
            if (valueEnd == kNpos) valueEnd = inside.size();
            pos = valueEnd + 1;
        } else {
            while (pos < inside.size() && !isSpace(inside[pos])) ++pos;
            valueEnd = pos;
        }
        if (!equalsIgnoringCase(name, "encoding")) continue;
        std::string_view value = inside.substr(valueStart, valueEnd - valueStart);
        while (!value.empty() && isSpace(value.front())) value.remove_prefix(1);
        while (!value.empty() && isSpace(value.back())) value.remove_suffix(1);
        return value;
    }
    return {};
}

bool isDeclarationAt(std::string_view bytes, std::size_t pos) {
    return bytes.compare(pos, 5, "<?xml") == 0 && pos + 5 < bytes.size() &&
           (isSpace(bytes[pos + 5]) || bytes[pos + 5] == '?');
}

// The declaration belongs at the very start; one after whitespace, comments
// or other processing instructions still says what the bytes are, so it is
// looked for there too. Anything else first (an element, a doctype) means
// there is none.
Declaration findDeclaration(std::string_view bytes) {
    std::size_t pos = 0;
    for (;;) {
        while (pos < bytes.size() && isSpace(bytes[pos])) ++pos;
        if (isDeclarationAt(bytes, pos)) break;
        std::string_view close = bytes.compare(pos, 4, "<!--") == 0 ? "-->"
                                 : bytes.compare(pos, 2, "<?") == 0 ? "?>"
                                                                    : "";
        std::size_t end = close.empty() ? kNpos : bytes.find(close, pos + 2);
        if (end == kNpos) return {};
        pos = end + close.size();
    }
    std::size_t end = bytes.find("?>", pos);
    if (end == kNpos) return {};  // the reader fails on it anyway
    Declaration declaration;
    declaration.start = pos;
    declaration.end = end + 2;
    declaration.encoding = encodingIn(bytes.substr(pos + 5, end - pos - 5));
    return declaration;
}

XmlEncodingOutcome outcome(XmlBytesFate fate, std::string_view encoding) {
    XmlEncodingOutcome o;
    o.fate = fate;
    o.encoding = std::string(encoding);
    return o;
}

XmlEncodingOutcome invalid(std::string_view encoding, std::size_t offset, std::string reason) {
    XmlEncodingOutcome o = outcome(XmlBytesFate::Invalid, encoding);
    o.offset = offset;
    o.reason = std::move(reason);
    return o;
}

// The name for a one-line message: a name XML would not allow may hold
// anything, so other bytes are written as \xNN and a long one is cut.
std::string printable(std::string_view name) {
    constexpr std::size_t kLongest = 64;
    std::string out;
    for (std::size_t i = 0; i < name.size() && i < kLongest; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            const char* hex = "0123456789ABCDEF";
            out += {'\\', 'x', hex[c >> 4], hex[c & 0xF]};
        }
    }
    if (name.size() > kLongest) out += "...";
    return out;
}

XmlEncodingOutcome unsupported(std::string_view encoding) {
    XmlEncodingOutcome o = outcome(XmlBytesFate::Unsupported, encoding);
    o.reason = "unsupported encoding " + printable(encoding);
    return o;
}

// Replaces `bytes` by `gb`: the one place a conversion takes effect. The
// bytes as they were go to `original` when asked for, moved, not copied.
XmlEncodingOutcome converted(std::string& bytes, std::string& gb, std::string_view encoding,
                             std::string* original) {
    if (original) *original = std::move(bytes);
    bytes = std::move(gb);
    return outcome(XmlBytesFate::Converted, encoding);
}

XmlEncodingOutcome fromUtf16(std::string& bytes, std::size_t from, bool little,
                             std::string_view encoding, std::string* original) {
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
        auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        wide.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    std::size_t lone = detail::loneSurrogateAt(wide);
    if (lone != kNpos)
        return invalid(encoding, from + 2 * lone, "a lone surrogate in " + std::string(encoding));
    if ((bytes.size() - from) % 2 != 0)
        return invalid(encoding, bytes.size() - 1,
                       "an odd byte at the end of " + std::string(encoding));
    std::string gb;
    if (!utf16ToGb18030(wide, gb)) return invalid(encoding, from, "no GB18030 form");
    return converted(bytes, gb, encoding, original);
}

XmlEncodingOutcome fromUtf8Bom(std::string& bytes, std::string* original) {
    std::string_view body = std::string_view(bytes).substr(3);
    std::size_t bad = invalidUtf8At(body);
    if (bad != kNpos) return invalid("UTF-8", 3 + bad, "not UTF-8 after a UTF-8 byte-order mark");
    std::string gb;
    if (!utf8ToGb18030(body, gb)) return invalid("UTF-8", 3, "no GB18030 form");
    return converted(bytes, gb, "UTF-8", original);
}

// No encoding declared: XML says UTF-8, pool files are GBK; the bytes
// decide (undeclaredEncoding.h).
XmlEncodingOutcome undeclared(std::string& bytes, std::string* original) {
    std::string gb;
    // Known to be UTF-8 by now: converted without a check of it again.
    if (undeclaredEncoding(bytes) != UndeclaredEncoding::Utf8 ||
        !utf16ToGb18030(utf8ToUtf16(bytes), gb))
        return outcome(XmlBytesFate::Held, "GBK");
    return converted(bytes, gb, "UTF-8", original);
}

XmlEncodingOutcome declaredUtf8(std::string& bytes, std::string_view name,
                                std::string* original) {
    if (isAscii(bytes)) return outcome(XmlBytesFate::Held, name);
    std::size_t bad = invalidUtf8At(bytes);
    if (bad == kNpos) {
        std::string gb;
        if (!utf8ToGb18030(bytes, gb)) return invalid(name, 0, "no GB18030 form");
        return converted(bytes, gb, name, original);
    }
    // Pool files declared UTF-8 over GBK bytes: the saved gb18030
    // declaration describes them.
    if (isValidGb18030(bytes)) return outcome(XmlBytesFate::Held, "GBK");
    return invalid(name, bad, "neither UTF-8, as declared, nor GBK");
}

XmlEncodingOutcome declaredAscii(std::string_view bytes, std::string_view name) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return invalid(name, i, "not " + std::string(name) + ", as declared");
    return outcome(XmlBytesFate::Held, name);
}

XmlEncodingOutcome declaredOther(std::string& bytes, std::string_view name,
                                 const Declaration& declaration, std::string* original) {
    // An encoding that does not read its own declaration back as written
    // (EBCDIC and the like, which iconv knows) cannot be the file's.
    std::string_view written =
        std::string_view(bytes).substr(declaration.start, declaration.end - declaration.start);
    std::u16string readBack;
    if (platformToUtf16(name, written, readBack).status != CharsetStatus::Ok ||
        readBack != std::u16string(written.begin(), written.end()))
        return unsupported(name);
    std::u16string wide;
    CharsetResult result = platformToUtf16(name, bytes, wide);
    if (result.status == CharsetStatus::Unsupported) return unsupported(name);
    if (result.status == CharsetStatus::NotReversible) {
        XmlEncodingOutcome o = unsupported(name);
        o.reason += result.privateUse
                        ? ": its converter reads these bytes as private-use characters, "
                          "which have no meaning of their own"
                        : ": its converter does not give these bytes back";
        return o;
    }
    if (result.status == CharsetStatus::Invalid)
        return invalid(name, result.offset, "not " + std::string(name) + ", as declared");
    std::string gb;
    if (!utf16ToGb18030(wide, gb)) return invalid(name, 0, "no GB18030 form");
    return converted(bytes, gb, name, original);
}

}  // namespace

XmlEncodingOutcome bytesAsGb18030(std::string& bytes, std::string* original) {
    // A byte-order mark decides, whatever a declaration says; so does the
    // layout of "<?" in UTF-16 without one. NUL is no character of XML, so
    // no GBK file starts that way.
    if (startsWith(bytes, "\xEF\xBB\xBF")) return fromUtf8Bom(bytes, original);
    if (startsWith(bytes, "\xFF\xFE")) return fromUtf16(bytes, 2, true, "UTF-16LE", original);
    if (startsWith(bytes, "\xFE\xFF")) return fromUtf16(bytes, 2, false, "UTF-16BE", original);
    if (startsWith(bytes, std::string_view("<\0?\0", 4)))
        return fromUtf16(bytes, 0, true, "UTF-16LE", original);
    if (startsWith(bytes, std::string_view("\0<\0?", 4)))
        return fromUtf16(bytes, 0, false, "UTF-16BE", original);

    Declaration declaration = findDeclaration(bytes);
    std::string_view name = declaration.encoding;
    if (name.empty()) return undeclared(bytes, original);
    if (!isEncodingName(name)) return unsupported(name);
    const Charset* charset = findCharset(name);
    switch (charset ? charset->family : CharsetFamily::Platform) {
        case CharsetFamily::Gbk:
            return outcome(XmlBytesFate::Held, name);
        case CharsetFamily::Utf8:
            return declaredUtf8(bytes, name, original);
        case CharsetFamily::Utf16:
            // Read as 8-bit bytes, so not UTF-16 (a declaration written
            // through a UTF-16 string, saved in another encoding): the bytes
            // decide, as without a declaration.
            return undeclared(bytes, original);
        case CharsetFamily::Ascii:
            return declaredAscii(bytes, name);
        case CharsetFamily::Platform:
            break;
    }
    return declaredOther(bytes, name, declaration, original);
}

}  // namespace cobranth::text
