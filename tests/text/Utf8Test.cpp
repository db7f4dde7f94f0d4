// The portable UTF-8/UTF-16 code: validity at the edges of each range, and
// where replacement characters go.
#include <gtest/gtest.h>

#include <string>

#include "text/Utf.h"

namespace cobranth::text {
namespace {

TEST(Utf8, ValidityAtTheEdgesOfEachRange) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {std::string("a\0b", 3), true},
        {"\x7F", true},
        {"\xC2\x80", true},           // U+0080, the first two-byte value
        {"\xC1\xBF", false},          // overlong U+007F
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\xA0\x80", true},       // U+0800
        {"\xE0\x9F\xBF", false},      // overlong U+07FF
        {"\xED\x9F\xBF", true},       // U+D7FF, just below the surrogates
        {"\xED\xA0\x80", false},      // U+D800
        {"\xED\xBF\xBF", false},      // U+DFFF
        {"\xEE\x80\x80", true},       // U+E000
        {"\xEF\xBF\xBF", true},       // U+FFFF
        {"\xF0\x90\x80\x80", true},   // U+10000
        {"\xF0\x8F\xBF\xBF", false},  // overlong U+FFFF
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xF4\x90\x80\x80", false},  // U+110000
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},              // continuation without a lead
        {"\xE7\x8A", false},          // cut short
        {"\xE7\x8A\xB6\xE6", false},  // cut short after a good character
        {"\xE7\x8A"
         "a",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

// Runs of ASCII are checked eight bytes at a time: a bad sequence anywhere
// among them, or a good one astride such a step, is found as on its own.
TEST(Utf8, FirstBadByteAmongLongAsciiRuns) {
    const struct {
        std::string sequence;
        std::size_t bad;  // offset of the first bad byte in it; npos if none
    } cases[] = {
        {"\xE7\x8A\xB6", std::string::npos},
        {"\xF0\x9F\x98\x80", std::string::npos},
        {"\xC3\xA9\xE7\x8A\xB6\xC3", 5},  // cut short at the end
        {"\x80", 0},                      // a lone continuation byte
        {"\xC0\x80", 0},                  // overlong NUL
        {"\xE7\x8A\x41", 0},              // cut short by ASCII
        {"\xED\xA0\x80", 0},              // a surrogate
        {"\xC3\xA9\xFF", 2},
    };
    for (const auto& c : cases) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (std::size_t after : {0, 1, 7, 8, 9, 16}) {
                const std::string bytes =
                    std::string(before, 'a') + c.sequence + std::string(after, 'b');
                const std::size_t expected =
                    c.bad == std::string::npos ? std::string::npos : before + c.bad;
                EXPECT_EQ(invalidUtf8At(bytes), expected)
                    << ::testing::PrintToString(c.sequence) << " after " << before;
                EXPECT_EQ(isValidUtf8(bytes), c.bad == std::string::npos);
            }
        }
    }
}

TEST(Utf8, ToUtf16ReplacesEachMaximalBadPrefixOnce) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"状态池", u"状态池"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xE7\x8A"
         "a",
         u"\xFFFD"
         "a"},  // one for the cut-short sequence
        {"\xF0\x9F\x98", u"\xFFFD"},
        {"\xC0\xAF", u"\xFFFD\xFFFD"},            // C0 never leads; AF stands alone
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},  // a surrogate is no prefix of anything
        {"a\xFF"
         "b",
         u"a\xFFFD"
         "b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << ::testing::PrintToString(c.utf8);
    }
}

TEST(Utf8, FromUtf16PairsSurrogatesAndReplacesLoneOnes) {
    struct Case {
        std::u16string utf16;
        std::string utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {u"池A", "池A"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {u"\xD800", "\xEF\xBF\xBD"},
        {u"\xD800"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << ::testing::PrintToString(c.utf8);
    }
}

}  // namespace
}  // namespace cobranth::text
