// Writes the tables of text/Gb18030Tables_win.cpp: how the iconv GB18030
// decoder differs from code page 936's two-byte table, and its four-byte
// ranges in the BMP. Windows builds fall back on code page 936 plus these
// when the system lacks code page 54936 (Wine does), so both builds agree.
//
// Input on stdin: the 936 table as lines "XXYY UUUU" (UUUU 0000 where 936
// has no character), dumped under Wine with MultiByteToWideChar. Build
// natively: g++ -std=c++17 -I. tests/text/make_gb18030_tables.cpp text/Utf.cpp
//   text/Gb18030.cpp text/Gb18030_posix.cpp
#include <cstdio>
#include <map>
#include <string>

#include "text/Gb18030.h"

using namespace cobranth::text;

namespace {

char32_t decodeOne(const std::string& gb) {
    std::u16string w;
    if (!gb18030ToUtf16(gb, w) || w.empty()) return 0;
    if (w.size() == 1) return w[0];
    return 0x10000 + ((w[0] - 0xD800) << 10) + (w[1] - 0xDC00);
}

std::string fourBytes(unsigned linear) {
    std::string s(4, '\0');
    s[3] = static_cast<char>(0x30 + linear % 10);
    s[2] = static_cast<char>(0x81 + linear / 10 % 126);
    s[1] = static_cast<char>(0x30 + linear / 1260 % 10);
    s[0] = static_cast<char>(0x81 + linear / 12600);
    return s;
}

}  // namespace

int main() {
    unsigned code, unicode;
    std::map<unsigned, char32_t> twoByte;  // the table after the overrides
    std::printf("// {two-byte code, character (0: none)} where GB18030 differs from 936\n");
    while (std::scanf("%x %x", &code, &unicode) == 2) {
        std::string gb{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        char32_t want = decodeOne(gb);
        if (want != unicode) std::printf("    {0x%04X, 0x%04X},\n", code, unsigned(want));
        if (want) twoByte[code] = want;
    }
    std::printf("// {first linear four-byte index, first character, count}\n");
    unsigned start = 0, count = 0;
    char32_t first = 0;
    for (unsigned linear = 0; linear <= 39419 + 1; ++linear) {
        char32_t c = linear <= 39419 ? decodeOne(fourBytes(linear)) : 0;
        if (count && c == first + count) {
            ++count;
            continue;
        }
        if (count) std::printf("    {%u, 0x%04X, %u},\n", start, unsigned(first), count);
        start = linear, first = c, count = c ? 1 : 0;
    }
    // Characters whose encoding is not the one the tables above would give:
    // the two-byte form wins there, so iconv must agree or it is reported.
    std::map<char32_t, unsigned> reverse;
    for (auto& [gb, c] : twoByte) reverse.emplace(c, gb);
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string gb;
        if (!utf16ToGb18030(std::u16string(1, static_cast<char16_t>(c)), gb)) continue;
        auto it = reverse.find(c);
        bool twoExpected = it != reverse.end();
        if (twoExpected != (gb.size() == 2) ||
            (twoExpected && (unsigned(uint8_t(gb[0])) << 8 | uint8_t(gb[1])) != it->second))
            std::printf("// encoding mismatch U+%04X -> %zu bytes\n", unsigned(c), gb.size());
    }
    // Beyond the BMP the four-byte form is arithmetic, unless a two-byte
    // code holds the character (FE51 and a few more).
    for (char32_t c = 0x10000; c <= 0x10FFFF; c += 0x101) {
        std::u16string w{char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + (c & 0x3FF))};
        std::string gb;
        utf16ToGb18030(w, gb);
        unsigned linear = ((uint8_t(gb[0]) - 0x90) * 10 + (uint8_t(gb[1]) - 0x30)) * 1260 +
                          (uint8_t(gb[2]) - 0x81) * 10 + (uint8_t(gb[3]) - 0x30);
        if (reverse.count(c) == 0 && (gb.size() != 4 || linear != c - 0x10000))
            std::printf("// supplementary U+%X is not arithmetic\n", unsigned(c));
    }
}
