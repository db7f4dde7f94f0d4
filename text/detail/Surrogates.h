#pragma once
// Private to text/: UTF-16 surrogate pairs, written once for every encoder
// and decoder in the folder.
#include <string>

namespace cobranth::text::detail {

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

constexpr char32_t combineSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

inline void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// The character at `i`, a pair taken whole: `i` moves past it. A lone
// surrogate comes back as itself, for the caller to reject or replace.
inline char32_t nextCharacter(std::u16string_view s, std::size_t& i) {
    char32_t unit = s[i++];
    if (isHighSurrogate(unit) && i < s.size() && isLowSurrogate(s[i]))
        return combineSurrogates(unit, s[i++]);
    return unit;
}

// Index of the first surrogate without its partner, or npos.
inline std::size_t loneSurrogateAt(std::u16string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        if (isSurrogate(nextCharacter(s, i))) return at;
    }
    return std::u16string_view::npos;
}

}  // namespace cobranth::text::detail
