// UTF-8 and UTF-16 without any platform API, so both builds agree on every
// byte. Ill-formed UTF-8 is replaced per maximal subpart (one U+FFFD for the
// longest prefix that could still have become a valid sequence).
#include <cstdint>
#include <cstring>

#include "text/Utf.h"
#include "text/detail/Surrogates.h"

namespace cobranth::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one sequence at `pos`; returns its scalar value and advances `pos`.
// On ill-formed input returns U+FFFD and sets `ok` to false.
char32_t decodeUtf8(std::string_view s, std::size_t& pos, bool& ok) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos++);
    if (lead < 0x80) return lead;

    int extra;
    char32_t value;
    // The allowed range of the second byte excludes overlongs, surrogates and
    // values above U+10FFFF in one place.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ok = false;
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size() || byte(pos) < low || byte(pos) > high) {
            ok = false;
            return kReplacement;
        }
        value = (value << 6) | (byte(pos++) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::size_t invalidUtf8At(std::string_view bytes) {
    bool ok = true;
    for (std::size_t pos = 0; pos < bytes.size();) {
        // Markup is mostly ASCII: eight such bytes at a time.
        if (bytes.size() - pos >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, bytes.data() + pos, 8);
            if ((eight & 0x8080808080808080ull) == 0) {
                pos += 8;
                continue;
            }
        }
        std::size_t start = pos;
        decodeUtf8(bytes, pos, ok);
        if (!ok) return start;
    }
    return std::string_view::npos;
}

bool isAscii(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        if (bytes.size() - pos >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, bytes.data() + pos, 8);
            if ((eight & 0x8080808080808080ull) != 0) return false;
            pos += 7;
            continue;
        }
        if (static_cast<unsigned char>(bytes[pos]) >= 0x80) return false;
    }
    return true;
}

bool isValidUtf8(std::string_view bytes) { return invalidUtf8At(bytes) == std::string_view::npos; }

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    bool ok = true;
    for (std::size_t pos = 0; pos < utf8.size();)
        detail::appendUtf16(out, decodeUtf8(utf8, pos, ok));
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size();) {
        char32_t c = detail::nextCharacter(utf16, i);
        appendUtf8(out, detail::isSurrogate(c) ? kReplacement : c);
    }
    return out;
}

}  // namespace cobranth::text
