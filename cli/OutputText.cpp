#include "cli/OutputText.h"

#include <cstddef>
#include <cstdint>

#include "text/Gb18030.h"

namespace cobranth::cli {

namespace {

constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;

// The lead bytes of multi-byte UTF-8: how many bytes follow, the lead's
// payload bits and the least code point that needs this length.
struct LeadByte {
    unsigned char low, high;
    std::size_t trail;
    std::uint32_t payload;
    std::uint32_t least;
};
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 1, 0x1F, 0x80},
    {0xE0, 0xEF, 2, 0x0F, 0x800},
    {0xF0, 0xF4, 3, 0x07, 0x10000},
};

// The code point that starts at `at`, and how many bytes it takes; kInvalid
// and one byte for anything that is not the shortest UTF-8 of a scalar value.
std::uint32_t decodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    length = 1;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return lead;
    for (const LeadByte& form : kLeadBytes) {
        if (lead < form.low || lead > form.high) continue;
        std::uint32_t cp = lead & form.payload;
        for (std::size_t k = 1; k <= form.trail; ++k) {
            if (at + k >= text.size()) return kInvalid;
            const auto byte = static_cast<unsigned char>(text[at + k]);
            if ((byte & 0xC0) != 0x80) return kInvalid;
            cp = (cp << 6) | (byte & 0x3Fu);
        }
        if (cp < form.least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
        length = form.trail + 1;
        return cp;
    }
    return kInvalid;
}

const char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& out, const char* prefix, unsigned value) {
    out += prefix;
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
}

void appendU16Escape(std::string& out, std::uint32_t cp) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
}

// C1 controls and the two separators some terminals and editors take as line
// breaks; both outputs escape them.
bool isWideControl(std::uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

struct ShortEscape {
    char character;
    const char* escape;
};
constexpr ShortEscape kJsonShortEscapes[] = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\b', "\\b"}, {'\f', "\\f"},
    {'\n', "\\n"}, {'\r', "\\r"},  {'\t', "\\t"},
};

const char* jsonShortEscape(std::uint32_t cp) {
    for (const ShortEscape& e : kJsonShortEscapes) {
        if (cp == static_cast<unsigned char>(e.character)) return e.escape;
    }
    return nullptr;
}

}  // namespace

namespace {

std::string escapedLine(std::string_view utf8, bool escapeBackslash) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0, length = 0; at < utf8.size(); at += length) {
        const std::uint32_t cp = decodeAt(utf8, at, length);
        if (cp == kInvalid) {
            appendHexByte(out, "\\x", static_cast<unsigned char>(utf8[at]));
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp == '\\' && escapeBackslash) {
            out += "\\\\";
        } else if (cp < 0x20 || cp == 0x7F) {
            appendHexByte(out, "\\x", cp);
        } else if (isWideControl(cp)) {
            appendU16Escape(out, cp);
        } else {
            out.append(utf8, at, length);
        }
    }
    return out;
}

}  // namespace

std::string oneLine(std::string_view utf8) { return escapedLine(utf8, false); }

std::string tabField(std::string_view utf8) { return escapedLine(utf8, true); }

void appendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (std::size_t at = 0, length = 0; at < utf8.size(); at += length) {
        // A run of printable ASCII other than quote and backslash goes as it is.
        std::size_t plain = at;
        while (plain < utf8.size() && utf8[plain] >= 0x20 && utf8[plain] < 0x7F &&
               utf8[plain] != '"' && utf8[plain] != '\\')
            ++plain;
        if (plain > at) {
            out.append(utf8, at, plain - at);
            length = plain - at;
            continue;
        }
        const std::uint32_t cp = decodeAt(utf8, at, length);
        if (cp == kInvalid) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            continue;
        }
        if (const char* escape = jsonShortEscape(cp)) {
            out += escape;
            continue;
        }
        if (cp < 0x20 || cp == 0x7F || isWideControl(cp)) {
            appendU16Escape(out, cp);
        } else {
            out.append(utf8, at, length);
        }
    }
    out += '"';
}

std::string jsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    appendJsonString(out, utf8);
    return out;
}

std::string fromFileText(std::string_view gbk) { return text::gb18030ToUtf8Lenient(gbk); }

}  // namespace cobranth::cli
