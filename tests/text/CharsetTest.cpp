// Encoding names and the platform converters: iconv natively, code pages
// under Wine. One table of bytes and the characters they must become holds
// for both, including the bytes where Windows' own tables read otherwise
// than iconv.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "text/Charset.h"
#include "text/Gb18030.h"
#include "text/Utf.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace cobranth::text {
namespace {

// The left name is the spelling a file may declare, the right one the name of the row findCharset
// must return. Case, hyphens and underscores do not matter, and several names may share a row:
// "gb_2312-80", "CP936" and "GB18030-2005" all give GBK. A name that is only the start of a known
// one, such as "gb", finds nothing.
TEST(Charset, NamesInAnySpellingFindTheirRow) {
    struct Case {
        const char* declared;
        const char* row;  // nullptr: no row
    };
    const Case cases[] = {
        {"GBK", "GBK"},
        {"gb_2312-80", "GBK"},
        {"GB18030-2005", "GBK"},
        {"CP936", "GBK"},
        {"EUC-CN", "GBK"},
        {"UTF8", "UTF-8"},
        {"utf_8", "UTF-8"},
        {"UTF-16LE", "UTF-16"},
        {"ucs-4", "UTF-16"},
        {"ANSI_X3.4-1968", "US-ASCII"},
        {"BIG5", "Big5"},
        {"SJIS", "Shift_JIS"},
        {"Windows-31J", "Shift_JIS"},
        {"x-euc-jp", "EUC-JP"},
        {"KS_C_5601-1987", "EUC-KR"},
        {"ISO_8859-1", "ISO-8859-1"},
        {"Latin-1", "ISO-8859-1"},
        {"iso8859-15", "ISO-8859-15"},
        {"CP1252", "windows-1252"},
        {"TIS-620", "windows-874"},
        {"koi8r", "KOI8-R"},
        {"ibm-866", "IBM866"},
        // Digits are never dropped: ISO-8859-1 is not ISO-8859-11.
        {"ISO-8859-11", nullptr},
        {"gb", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const Charset* charset = findCharset(c.declared);
        // EXPECT_STREQ takes null pointers: two nulls are equal and a null never equals a string,
        // so the cases without a row need no branch of their own.
        EXPECT_STREQ(charset ? charset->name : nullptr, c.row) << c.declared;
    }
}

// A name starts with an ASCII letter and goes on with ASCII letters, digits, dots, underscores or
// hyphens. The slash must fail because iconv reads a suffix such as //IGNORE as an option, not as
// part of the name.
TEST(Charset, EncodingNamesAreWhatXmlAllows) {
    for (const char* name : {"UTF-8", "x.y_z-1", "a"}) EXPECT_TRUE(isEncodingName(name)) << name;
    for (const char* name :
         {"", "8859-1", "-utf8", "utf 8", "UTF-8//IGNORE", "ascii/", "k\xC3\xA9"})
        EXPECT_FALSE(isEncodingName(name)) << name;
}

// A null utf8 turns a row into an expected failure, and only then is offset compared. The bytes
// come from a plain literal, so a row holding a zero byte would be cut there unless its length is
// given.
struct DecodeCase {
    const char* what;
    const char* encoding;
    std::string bytes;
    const char* utf8;        // nullptr: Invalid
    std::size_t offset = 0;  // Invalid: the first byte that is no character
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. A failing row is then shown by its description.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }

// The offset names the first byte of the bad character, not the byte where decoding got stuck. In
// "ab\xA4" the lead byte at 2 has no trail, so the offset is 2; in "\xA4\x22" the trail is wrong,
// yet the offset is 0. In a new row, a hex digit written straight after an \x escape would join
// that escape, so write it as an escape too.
const DecodeCase kDecodes[] = {
    {"Big5", "Big5", "a\xA4\xA4\xA4\xE5", "a中文"},
    {"Big5 user-defined row", "Big5", "a\x81\x40", nullptr, 1},
    {"Big5 lead byte at the end", "Big5", "ab\xA4", nullptr, 2},
    {"Big5 lead byte before ASCII", "Big5", "\xA4\x22", nullptr, 0},
    {"Big5 0x80", "Big5", "\x80", "\u0080"},
    {"Shift_JIS: backslash and tilde are ASCII", "Shift_JIS", "\x5C\x7E\x95\x5C", "\\~表"},
    {"Shift_JIS half-width kana", "Shift_JIS", "\xB1", "ｱ"},
    {"Shift_JIS 0x80 is undefined", "Shift_JIS", "a\x80", nullptr, 1},
    {"EUC-JP two and three bytes", "EUC-JP", "\xC6\xFC\x8E\xB1\x8F\xB0\xA1", "日ｱ丂"},
    {"EUC-JP wave dash", "EUC-JP", "\xA1\xC1", "\u301C"},
    {"EUC-JP JIS X 0212 tilde is full-width", "EUC-JP", "\x8F\xA2\xB7", "\uFF5E"},
    {"EUC-JP two-byte form of JIS X 0212 is none", "EUC-JP", "a\xA2\x2F", nullptr, 1},
    {"EUC-JP user-defined row", "EUC-JP", "\xF5\xA1", nullptr, 0},
    {"EUC-JP three-byte form cut short", "EUC-JP", "\x8F\xB0", nullptr, 0},
    {"EUC-JP C1 control", "EUC-JP", "\x85", "\u0085"},
    {"EUC-KR with a UHC extension", "EUC-KR", "\xC7\xD1\x81\x41", "한갂"},
    {"EUC-KR user-defined row", "EUC-KR", "\xC9\xA1", nullptr, 0},
    {"EUC-KR 0x80 is undefined", "EUC-KR", "\x80", nullptr, 0},
    {"ISO-8859-1 C1 controls are characters", "ISO-8859-1", "\x80\xFF", "\u0080ÿ"},
    {"ISO-8859-7 2003 edition", "ISO-8859-7", "\xA1\xA2\xA4\xA5\xAA", "‘’€₯ͺ"},
    {"ISO-8859-7 undefined byte", "ISO-8859-7", "\xAE", nullptr, 0},
    {"ISO-8859-8 macron and direction marks", "ISO-8859-8", "\xAF\xFD\xFE", "¯\u200E\u200F"},
    {"ISO-8859-15 euro", "ISO-8859-15", "\xA4", "€"},
    {"windows-1250", "windows-1250", "\x8A\xB9", "Šą"},
    {"windows-1250 undefined byte", "windows-1250", "a\x81", nullptr, 1},
    {"windows-1252 undefined bytes", "windows-1252", "\x80\x9D", nullptr, 1},
    {"windows-1253 undefined byte", "windows-1253", "\xD2", nullptr, 0},
    {"windows-1255 point iconv lacks", "windows-1255", "\xE0\xCA", nullptr, 1},
    {"windows-1258, a letter alone", "windows-1258", "A", "A"},
    {"windows-874", "windows-874", "\x80\xA1", "€ก"},
    {"KOI8-R", "KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
    {"KOI8-U box drawing", "KOI8-U", "\xAE\xBE\xA7", "╝╬ї"},
    {"IBM437 graphics", "IBM437", "\xC9\xCD", "╔═"},
    {"IBM866", "IBM866", "\x8F", "П"},
};

class PlatformDecodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PlatformDecodes, ExactlyOrInvalidAtTheByte) {
    const DecodeCase& c = GetParam();
    // Starting from a marker text shows that a failed call neither clears the output nor leaves a
    // partly decoded text in it.
    std::u16string out = u"untouched";
    CharsetResult result = platformToUtf16(c.encoding, c.bytes, out);
    if (c.utf8) {
        // ASSERT ends the test here, so a failed conversion is not reported a second time as a
        // wrong text.
        ASSERT_EQ(result.status, CharsetStatus::Ok);
        EXPECT_EQ(utf16ToUtf8(out), c.utf8);
    } else {
        EXPECT_EQ(result.status, CharsetStatus::Invalid);
        EXPECT_EQ(result.offset, c.offset);
        EXPECT_EQ(out, u"untouched");
    }
}

// Each row becomes a test of its own, numbered by its position in the table, so a row put in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, PlatformDecodes, ::testing::ValuesIn(kDecodes));

// A text is given only when converted back it is the bytes again: a
// converter that drops a character or reads two forms as one character does
// not pass.
TEST(Charset, TextThatDoesNotConvertBackIsRefused) {
    struct Case {
        const char* what;
        const char* encoding;
        std::string bytes;
        const char* ownForm;  // the bytes the character converts back to
    };
    // A2 CC and A4 51 both stand for 十 in Big5. Decoding A2 CC gives 十, which encodes as A4 51, so
    // the bytes do not come back and the text is refused.
    const Case cases[] = {
        {"Big5 second form of 十", "Big5", "a\xA2\xCC", "a\xA4\x51"},
        {"Shift_JIS NEC form of ≒", "Shift_JIS", "\x87\x90", "\x81\xE0"},
    };
    for (const Case& c : cases) {
        std::u16string out = u"untouched";
        EXPECT_EQ(platformToUtf16(c.encoding, c.bytes, out).status, CharsetStatus::NotReversible)
            << c.what;
        EXPECT_EQ(out, u"untouched") << c.what;
        std::u16string own;
        // The counterpart must pass, which shows that the second form causes the refusal and not
        // the character itself.
        EXPECT_EQ(platformToUtf16(c.encoding, c.ownForm, own).status, CharsetStatus::Ok) << c.what;
    }
}

// Text read as private-use characters converts back, but outside its
// converter it means nothing (a save in GB18030 would keep only the codes):
// refused in the multibyte encodings, the same on both platforms.
TEST(Charset, PrivateUseTextOfAMultibyteEncodingIsRefused) {
    // One private-use character is enough to refuse a whole text, as the second row shows with
    // ordinary characters before it. The user-defined Big5 code 81 40 in kDecodes is different: it
    // is Invalid, with an offset.
    const struct {
        const char* what;
        const char* encoding;
        std::string bytes;
    } cases[] = {
        {"Big5 ETEN kana", "BIG5", "\xC7\x5E\xC7\x45\xC7\x51\xC7\x60"},
        {"Big5 ETEN extension after text", "Big5", "a\xA4\xA4\xC6\xA1"},
        {"Shift_JIS user-defined code", "Shift_JIS", "\xF0\x40"},
    };
    for (const auto& c : cases) {
        std::u16string out = u"untouched";
        const CharsetResult result = platformToUtf16(c.encoding, c.bytes, out);
        EXPECT_EQ(result.status, CharsetStatus::NotReversible) << c.what;
        // The status is the same as for a second form of a character; this flag tells the two
        // refusals apart.
        EXPECT_TRUE(result.privateUse) << c.what;
        EXPECT_EQ(out, u"untouched") << c.what;
    }
    // Ordinary Big5 text must leave the flag clear, or a flag that is always set would pass the
    // loop above.
    std::u16string out;
    const CharsetResult plain = platformToUtf16("Big5", "\xA4\xA4", out);
    EXPECT_EQ(plain.status, CharsetStatus::Ok);
    EXPECT_FALSE(plain.privateUse);
}

// The first four names have rows in findCharset, so finding a row does not mean that
// platformToUtf16 takes the encoding. The bytes are plain ASCII, so the refusal comes from the
// name and not from the content.
TEST(Charset, OtherFamiliesAndUnknownNamesAreNotThePlatforms) {
    std::u16string out;
    for (const char* name : {"GBK", "UTF-8", "UTF-16", "US-ASCII", "x-no-such", "latin1//IGNORE"})
        EXPECT_EQ(platformToUtf16(name, "abc", out).status, CharsetStatus::Unsupported) << name;
}

#ifdef _WIN32
// Wine 8, like Windows, has every code page of the table but IBM00858 and
// ISO-8859-8-I; the conversions above ran, none was skipped.
TEST(Charset, CodePagesThisSystemHas) {
    const char* mayBeMissing[] = {"IBM00858", "ISO-8859-8-I"};
    for (const DecodeCase& c : kDecodes) {
        const Charset* charset = findCharset(c.encoding);
        // ASSERT stops before the null row would be dereferenced below.
        ASSERT_NE(charset, nullptr) << c.encoding;
        // A missing code page is reported here by its encoding name, which explains the decode
        // rows that fail along with it.
        EXPECT_TRUE(IsValidCodePage(charset->codePage)) << c.encoding;
    }
    for (const char* name : mayBeMissing) {
        const Charset* charset = findCharset(name);
        ASSERT_NE(charset, nullptr) << name;
        std::u16string out;
        CharsetStatus status = platformToUtf16(name, "A", out).status;
        // The expected status follows what the system reports: Ok for the letter A when the page
        // is installed, Unsupported when it is not, and no other result in either case.
        EXPECT_EQ(status, IsValidCodePage(charset->codePage) ? CharsetStatus::Ok
                                                             : CharsetStatus::Unsupported)
            << name;
    }
}
#endif

}  // namespace
}  // namespace cobranth::text
