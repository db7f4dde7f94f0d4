// GB18030 both ways against fixed bytes: the same table must hold for iconv
// natively and for code page 54936 under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/Gb18030.h"
#include "text/Utf.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace cobranth::text {
namespace {

struct Pair {
    const char* utf8;
    std::string gb;
};

// Chinese two-byte forms, the one-byte range, four-byte forms in the BMP and
// beyond it (those become surrogate pairs in UTF-16).
const Pair kPairs[] = {
    {"", ""},
    {"abc <cells/> &", "abc <cells/> &"},
    {"状态池", "\xD7\xB4\xCC\xAC\xB3\xD8"},
    {"通达信 大智慧", "\xCD\xA8\xB4\xEF\xD0\xC5 \xB4\xF3\xD6\xC7\xBB\xDB"},
    {"€·é\u3000", "\xA2\xE3\xA1\xA4\xA8\xA6\xA1\xA1"},
    {"\u0080¥Àÿ", std::string("\x81\x30\x81\x30\x81\x30\x84\x36\x81\x30\x86\x38\x81\x30\x8B\x37")},
    {"한\uFFFF", "\x83\x36\x84\x33\x84\x31\xA4\x39"},
    {"\U00020000😀\U0010FFFF", "\x95\x32\x82\x36\x94\x39\xFC\x36\xE3\x32\x9A\x35"},
    {"池1\U0001F600x",
     "\xB3\xD8"
     "1\x94\x39\xFC\x36x"},
};

TEST(Gb18030, ConvertsBothWaysThroughUtf8AndUtf16) {
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(pair.utf8);
        std::string utf8;
        ASSERT_TRUE(gb18030ToUtf8(pair.gb, utf8));
        EXPECT_EQ(utf8, pair.utf8);
        std::string gb;
        ASSERT_TRUE(utf8ToGb18030(pair.utf8, gb));
        EXPECT_EQ(gb, pair.gb);

        std::u16string wide;
        ASSERT_TRUE(gb18030ToUtf16(pair.gb, wide));
        EXPECT_EQ(wide, utf8ToUtf16(pair.utf8));
        gb.clear();
        ASSERT_TRUE(utf16ToGb18030(wide, gb));
        EXPECT_EQ(gb, pair.gb);
        EXPECT_EQ(gb18030ToUtf8Lenient(pair.gb), pair.utf8);
    }
}

TEST(Gb18030, SupplementaryCharactersAreSurrogatePairs) {
    std::u16string wide;
    ASSERT_TRUE(gb18030ToUtf16("\x94\x39\xFC\x36", wide));
    EXPECT_EQ(wide, std::u16string(u"\xD83D\xDE00"));
}

// Bytes no GB18030 text can hold: a lone 0x80 or 0xFF, a lead byte cut off
// or followed by a byte that is no trail, a four-byte form cut short, an
// unassigned four-byte code in the BMP range and one beyond U+10FFFF.
const char* const kBadGb[] = {
    "\x80",
    "a\xFF",
    "\xD7",
    "\xD7\xB4\xCC",
    "\x81\x20",
    "\x81\x30",
    "\x81\x30\x81",
    "\x81\x30\x81\x20",
    "\x84\x31\xA5\x30",
    "\xE3\x32\x9A\x36",
};

TEST(Gb18030, StrictDecodingRejectsBadBytesAndLeavesOutputAlone) {
    for (const char* bad : kBadGb) {
        SCOPED_TRACE(::testing::PrintToString(std::string(bad)));
        std::string utf8 = "kept";
        EXPECT_FALSE(gb18030ToUtf8(bad, utf8));
        EXPECT_EQ(utf8, "kept");
        std::u16string wide = u"kept";
        EXPECT_FALSE(gb18030ToUtf16(bad, wide));
        EXPECT_EQ(wide, u"kept");
    }
}

TEST(Gb18030, StrictEncodingRejectsWhatIsNotUnicode) {
    const std::u16string badWide[] = {u"\xD800", u"a\xDC00", std::u16string(u"\xDE00\xD83D")};
    for (const std::u16string& bad : badWide) {
        std::string gb = "kept";
        EXPECT_FALSE(utf16ToGb18030(bad, gb));
        EXPECT_EQ(gb, "kept");
    }
    const char* const badUtf8[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE7\x8A"};
    for (const char* bad : badUtf8) {
        std::string gb = "kept";
        EXPECT_FALSE(utf8ToGb18030(bad, gb));
        EXPECT_EQ(gb, "kept");
    }
}

// Each bad spot costs one U+FFFD; what follows still decodes, and a bad
// trail byte that is ASCII is kept as itself.
TEST(Gb18030, LenientDecodingReplacesEachBadSequence) {
    struct Case {
        std::string gb;
        const char* utf8;
    };
    const Case cases[] = {
        {"a\x80"
         "b",
         "a\uFFFDb"},
        {"\xD7\xB4\xFF\xCC\xAC", "状\uFFFD态"},
        {"\xD7\xB4\x81 x", "状\uFFFD x"},
        {"\xB3\xD8\xD7", "池\uFFFD"},
        {"\x84\x31\xA5\x30"
         "1",
         "\uFFFD"
         "1"},
        {"\x81\x30\x81", "\uFFFD0\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(gb18030ToUtf8Lenient(c.gb), c.utf8);
        EXPECT_EQ(gb18030ToUtf16Lenient(c.gb), utf8ToUtf16(c.utf8));
    }
}

// One decoder over many texts, as a listing uses it: a text that fails (or
// ends inside a character) leaves nothing behind for the next one, and
// ASCII, empty and good texts between give what the whole-text function gives.
TEST(Gb18030, OneDecoderForManyTextsGivesWhatEachCallGives) {
    const std::string texts[] = {
        "plain",           "\xD7\xB4\xCC\xAC", "\xB3\xD8\xD7", "\xD7\xB4",         "",
        "\x81\x30\x81",    "\x84\x31\xA5\x30", "a\x80",        "\x95\x32\x82\x36", "tail\xFF",
        "\xD7\xB4\xCC\xAC"};
    Gb18030Decoder decoder;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& gb : texts) {
            SCOPED_TRACE(gb);
            EXPECT_EQ(decoder.toUtf8Lenient(gb), gb18030ToUtf8Lenient(gb));
            std::string buffer;
            EXPECT_EQ(decoder.toUtf8Lenient(gb, buffer), gb18030ToUtf8Lenient(gb));
        }
    }
}

}  // namespace
}  // namespace cobranth::text

namespace cobranth::text {
namespace {

// Every two-byte and every BMP four-byte code, decoded and encoded again.
// The digest pins the whole mapping, so the native build and the Windows
// build (whichever way it gets GB18030) must agree on every code.
TEST(Gb18030, WholeMappingIsTheSameOnEveryBuildAndRoundTrips) {
#ifdef _WIN32
    // A system's own code page 54936 may follow an older edition of GB18030
    // in a few dozen codes; the digest is for the tables we ship.
    if (IsValidCodePage(54936)) GTEST_SKIP() << "system has its own code page 54936";
#endif
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a
    auto mix = [&](char16_t unit) { digest = (digest ^ unit) * 1099511628211ull; };
    auto check = [&](const std::string& gb) {
        std::u16string wide;
        if (!gb18030ToUtf16(gb, wide)) {
            mix(0);
            return;
        }
        for (char16_t unit : wide) mix(unit);
        std::string back;
        ASSERT_TRUE(utf16ToGb18030(wide, back));
        EXPECT_EQ(back, gb) << ::testing::PrintToString(gb);
    };
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) check({static_cast<char>(lead), static_cast<char>(trail)});
    for (int linear = 0; linear <= 39419; ++linear)
        check({static_cast<char>(0x81 + linear / 12600),
               static_cast<char>(0x30 + linear / 1260 % 10),
               static_cast<char>(0x81 + linear / 10 % 126), static_cast<char>(0x30 + linear % 10)});
    EXPECT_EQ(digest, 6407191460113184185ull);
}

}  // namespace
}  // namespace cobranth::text
