// The encoding step at open, through XmlDocument and files: GBK stays byte
// for byte (also undeclared, or declared UTF-8 over GBK bytes), every other
// encoding is converted to GB18030 so the saved "gb18030" declaration is true,
// and what cannot be converted is refused and never written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/TestFiles.h"
#include "text/Charset.h"
#include "text/Gb18030.h"
#include "text/Utf.h"
#include "text/XmlEncoding.h"
#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace cobranth {
namespace {

using namespace std::string_literals;
using testing::kDecl;
using testing::TempDir;
using text::XmlBytesFate;

// UTF-16 bytes of UTF-16 code units.
std::string utf16(std::u16string_view units, bool little) {
    std::string out;
    for (char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}
std::string le(std::u16string_view units) { return utf16(units, true); }
std::string be(std::u16string_view units) { return utf16(units, false); }

enum class Bom { None, Utf8, Utf16Le, Utf16Be };

std::string declared(const char* encoding) {
    return "<?xml version=\"1.0\" encoding=\""s + encoding + "\"?>";
}

struct EncodingCase {
    const char* what;
    Bom bom;
    std::string declaration;  // ASCII; written in UTF-16 after a UTF-16 mark
    std::string body;         // the bytes after it, as they stand in the file
    XmlBytesFate fate;
    const char* encoding;    // as the outcome and lastError() name it
    const char* text = "";   // Held, Converted: <a v="..."> in UTF-8
    std::size_t offset = 0;  // Invalid: first bad byte, counted from the start of body
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.what; }

std::string fileBytes(const EncodingCase& c, bool withBody = true) {
    const std::string body = withBody ? c.body : "";
    switch (c.bom) {
        case Bom::Utf8:
            return "\xEF\xBB\xBF" + c.declaration + body;
        case Bom::Utf16Le:
            return "\xFF\xFE" + le(text::utf8ToUtf16(c.declaration)) + body;
        case Bom::Utf16Be:
            return "\xFE\xFF" + be(text::utf8ToUtf16(c.declaration)) + body;
        case Bom::None:
            break;
    }
    return c.declaration + body;
}

std::size_t badOffset(const EncodingCase& c) { return fileBytes(c, false).size() + c.offset; }

// A code page this system lacks makes its encoding Unsupported (under Wine:
// IBM00858); everywhere else the case holds as written.
XmlBytesFate fateHere(const EncodingCase& c) {
#ifdef _WIN32
    const text::Charset* charset = text::findCharset(c.encoding);
    if (charset && charset->family == text::CharsetFamily::Platform &&
        !IsValidCodePage(charset->codePage))
        return XmlBytesFate::Unsupported;
#endif
    return c.fate;
}

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, DecidedAtOpen) {
    const EncodingCase& c = GetParam();
    const std::string input = fileBytes(c);
    const XmlBytesFate fate = fateHere(c);
    std::string bytes = input;
    text::XmlEncodingOutcome outcome = text::bytesAsGb18030(bytes);
    EXPECT_EQ(outcome.fate, fate) << outcome.reason;
    EXPECT_EQ(outcome.encoding, c.encoding);
    if (fate != XmlBytesFate::Converted) {
        EXPECT_EQ(bytes, input) << "bytes not held as they were";
    }
    if (fate == XmlBytesFate::Invalid) {
        EXPECT_EQ(outcome.offset, badOffset(c));
    }
}

TEST_P(Encodings, ReadBackSavedAndReopenedOrNeverWritten) {
    const EncodingCase& c = GetParam();
    const std::string input = fileBytes(c);
    const XmlBytesFate fate = fateHere(c);
    TempDir dir;
    const auto file = dir.write("pool.xml", input);
    XmlDocument doc;
    if (fate == XmlBytesFate::Unsupported || fate == XmlBytesFate::Invalid) {
        ASSERT_FALSE(doc.open(file));
        const XmlError& error = doc.lastError();
        if (fate == XmlBytesFate::Unsupported) {
            EXPECT_EQ(error.status, XmlStatus::UnsupportedEncoding);
            // A converter that does not give the bytes back says so behind the name.
            EXPECT_EQ(error.reason.substr(0, error.reason.find(':')),
                      "unsupported encoding "s + c.encoding);
        } else {
            EXPECT_EQ(error.status, XmlStatus::BadEncoding) << error.reason;
            EXPECT_EQ(error.offset, badOffset(c));
        }
        EXPECT_EQ(error.encoding, c.encoding);
        EXPECT_FALSE(doc.save(file));
        EXPECT_EQ(testing::readBytes(file), input) << "a refused file was written";
        return;
    }
    ASSERT_TRUE(doc.open(file)) << doc.lastError().reason;
    auto readBack = [](const XmlDocument& d) {
        std::string held, utf8;
        if (!d.getAttribute("a", "v", held)) return "<no attribute>"s;
        return text::gb18030ToUtf8(held, utf8) ? utf8 : "<not GB18030: " + held + ">";
    };
    EXPECT_EQ(readBack(doc), c.text);
    ASSERT_TRUE(doc.save(file)) << doc.lastError().reason;
    const std::string saved = testing::readBytes(file);
    EXPECT_EQ(saved.compare(0, kDecl.size(), kDecl), 0) << saved;
    XmlDocument reopened;
    ASSERT_TRUE(reopened.open(file)) << reopened.lastError().reason;
    EXPECT_EQ(readBack(reopened), c.text);
    std::string again = saved;
    EXPECT_EQ(text::bytesAsGb18030(again).fate, XmlBytesFate::Held) << "saved form not GB18030";
}

constexpr XmlBytesFate kHeld = XmlBytesFate::Held, kConverted = XmlBytesFate::Converted,
                       kUnsupported = XmlBytesFate::Unsupported, kInvalid = XmlBytesFate::Invalid;

// GBK 中 D6 D0, 文 CE C4; UTF-8 中 E4 B8 AD, 文 E6 96 87; U+20000 is
// F0 A0 80 80 in UTF-8 and 95 32 82 36 in GB18030.
const EncodingCase kCases[] = {
    // A byte-order mark decides, whatever is declared.
    {"UTF-8 BOM", Bom::Utf8, "", "<a v=\"\xE4\xB8\xAD\xE6\x96\x87\"/>", kConverted, "UTF-8",
     "中文"},
    {"UTF-8 BOM over a GBK declaration", Bom::Utf8, declared("GBK"), "<a v=\"\xE4\xB8\xAD\"/>",
     kConverted, "UTF-8", "中"},
    {"UTF-8 BOM over GBK bytes", Bom::Utf8, declared("GBK"), "<a v=\"\xD6\xD0\"/>", kInvalid,
     "UTF-8", "", 6},
    {"UTF-16LE BOM", Bom::Utf16Le, declared("UTF-16"), le(u"<a v=\"\u4E2D\U00020000\"/>"),
     kConverted, "UTF-16LE", "中\U00020000"},
    {"UTF-16BE BOM over a UTF-8 declaration", Bom::Utf16Be, declared("UTF-8"),
     be(u"<a v=\"\u6587\"/>"), kConverted, "UTF-16BE", "文"},
    {"UTF-16LE BOM, lone surrogate", Bom::Utf16Le, "", le(u"<a v=\"\xD800\"/>"), kInvalid,
     "UTF-16LE", "", 12},
    {"UTF-16BE BOM, odd last byte", Bom::Utf16Be, "", be(u"<a v=\"\"/>") + "\x0A", kInvalid,
     "UTF-16BE", "", 18},
    {"UTF-16LE without a BOM", Bom::None, "", le(u"<?xml version=\"1.0\"?><a v=\"\u4E2D\"/>"),
     kConverted, "UTF-16LE", "中"},
    {"UTF-16BE without a BOM", Bom::None, "", be(u"<?xml version=\"1.0\"?><a v=\"\u4E2D\"/>"),
     kConverted, "UTF-16BE", "中"},

    // No encoding declared: GBK wherever the bytes allow it.
    {"undeclared GBK", Bom::None, "", "<a v=\"\xD6\xD0\xCE\xC4\"/>", kHeld, "GBK", "中文"},
    {"undeclared GBK caption valid as UTF-8: 医药", Bom::None, "", "<a v=\"\xD2\xBD\xD2\xA9\"/>",
     kHeld, "GBK", "医药"},
    {"undeclared GBK caption valid as UTF-8: 芯片", Bom::None, "", "<a v=\"\xD0\xBE\xC6\xAC\"/>",
     kHeld, "GBK", "芯片"},
    {"undeclared GBK caption valid as UTF-8: 选", Bom::None, "", "<a v=\"\xD1\xA1\"/>", kHeld,
     "GBK", "选"},
    {"undeclared UTF-8, one three-byte character", Bom::None, "", "<a v=\"\xE4\xB8\xAD\"/>",
     kConverted, "UTF-8", "中"},
    {"undeclared UTF-8, three of them", Bom::None, "",
     "<a v=\"\xE7\x8A\xB6\xE6\x80\x81\xE6\xB1\xA0\"/>", kConverted, "UTF-8", "状态池"},
    // 观察 in UTF-8 is also GBK 瑙傚療: three-byte sequences make it UTF-8.
    {"undeclared three-byte UTF-8 that is also GBK", Bom::None, "",
     "<a v=\"\xE8\xA7\x82\xE5\xAF\x9F\"/>", kConverted, "UTF-8", "观察"},
    // GBK that is UTF-8 by chance, in two- or four-byte sequences only, stays GBK.
    {"undeclared GBK in two-byte UTF-8", Bom::None, "", "<a v=\"\xD6\xA4\xC8\xAF\"/>", kHeld, "GBK",
     "证券"},
    {"undeclared GBK in four-byte UTF-8", Bom::None, "", "<a v=\"\xF0\xA1\xB0\xA1\"/>", kHeld,
     "GBK", "稹啊"},
    {"declaration without an encoding, UTF-8", Bom::None, "<?xml version=\"1.0\"?>",
     "<a v=\"\xE4\xB8\xAD\"/>", kConverted, "UTF-8", "中"},
    {"declaration without an encoding, GBK", Bom::None, "<?xml version='1.0' standalone='yes'?>",
     "<a v=\"\xD6\xD0\"/>", kHeld, "GBK", "中"},
    {"'encoding' outside the declaration", Bom::None, "<?xml version=\"1.0\"?>",
     "<a v=\"\xD6\xD0\" w=\"encoding='Big5'\"/>", kHeld, "GBK", "中"},
    {"empty encoding", Bom::None, declared(""), "<a v=\"\xD6\xD0\"/>", kHeld, "GBK", "中"},

    // The GBK family, held byte for byte in any spelling.
    {"GBK", Bom::None, declared("GBK"), "<a v=\"\xD6\xD0\x81\x5C\"/>", kHeld, "GBK", "中乗"},
    {"gb2312 in single quotes", Bom::None, "<?xml version='1.0' encoding='gb2312'?>",
     "<a v=\"\xD6\xD0\"/>", kHeld, "gb2312", "中"},
    {"Gb18030, four-byte form", Bom::None, declared("Gb18030"), "<a v=\"\x95\x32\x82\x36\"/>",
     kHeld, "Gb18030", "\U00020000"},
    {"cP936", Bom::None, declared("cP936"), "<a v=\"\xCE\xC4\"/>", kHeld, "cP936", "文"},
    {"GB18030-2005", Bom::None, declared("GB18030-2005"), "<a v=\"\xCE\xC4\"/>", kHeld,
     "GB18030-2005", "文"},
    {"x-gbk", Bom::None, declared("x-gbk"), "<a v=\"\xCE\xC4\"/>", kHeld, "x-gbk", "文"},

    // Declared UTF-8: converted, or GBK when only GBK reads the bytes.
    {"UTF-8", Bom::None, declared("UTF-8"), "<a v=\"\xE4\xB8\xAD\xF0\xA0\x80\x80\"/>", kConverted,
     "UTF-8", "中\U00020000"},
    {"utf8 without the hyphen", Bom::None, declared("utf8"), "<a v=\"\xE4\xB8\xAD\"/>", kConverted,
     "utf8", "中"},
    {"uTf-8 in single quotes", Bom::None, "<?xml version='1.0' encoding='uTf-8'?>",
     "<a v=\"\xE6\x96\x87\"/>", kConverted, "uTf-8", "文"},
    {"UTF-8 over plain ASCII", Bom::None, declared("UTF-8"), "<a v=\"x\"/>", kHeld, "UTF-8", "x"},
    {"UTF-8 over GBK bytes", Bom::None, declared("UTF-8"), "<a v=\"\xD6\xD0\xCE\xC4\"/>", kHeld,
     "GBK", "中文"},
    {"UTF-8 over bytes neither reads", Bom::None, declared("UTF-8"), "<a v=\"\xD6\xD0\x80\"/>",
     kInvalid, "UTF-8", "", 6},
    // A declaration written through a UTF-16 string and saved as 8-bit bytes.
    {"UTF-16 declared over GBK", Bom::None, declared("UTF-16"), "<a v=\"\xD6\xD0\"/>", kHeld, "GBK",
     "中"},
    {"utf-16 declared over UTF-8", Bom::None, declared("utf-16"), "<a v=\"\xE4\xB8\xAD\"/>",
     kConverted, "UTF-8", "中"},
    {"US-ASCII", Bom::None, declared("US-ASCII"), "<a v=\"x\"/>", kHeld, "US-ASCII", "x"},
    {"ascii with a high byte", Bom::None, declared("ascii"), "<a v=\"x\xE9\"/>", kInvalid, "ascii",
     "", 7},

    // Other encodings, converted by the platform.
    {"Big5", Bom::None, declared("Big5"), "<a v=\"\xA4\xA4\xA4\xE5\"/>", kConverted, "Big5",
     "中文"},
    {"big5, lead byte without its trail", Bom::None, declared("big5"), "<a v=\"\xA4\"/>", kInvalid,
     "big5", "", 6},
    // 表 is 95 5C: its trail byte reads as a backslash.
    {"shift_jis", Bom::None, declared("shift_jis"), "<a v=\"\x93\xFA\x96\x7B\x95\x5C\"/>",
     kConverted, "shift_jis", "日本表"},
    {"EUC-JP with half-width kana and JIS X 0212", Bom::None, declared("EUC-JP"),
     "<a v=\"\xC6\xFC\xCB\xDC\x8E\xB1\x8F\xB0\xA1\"/>", kConverted, "EUC-JP", "日本ｱ丂"},
    {"euc-kr", Bom::None, declared("euc-kr"), "<a v=\"\xC7\xD1\xB1\xB9\"/>", kConverted, "euc-kr",
     "한국"},
    {"ISO-8859-1", Bom::None, declared("ISO-8859-1"), "<a v=\"caf\xE9\"/>", kConverted,
     "ISO-8859-1", "café"},
    {"latin1 in single quotes", Bom::None, "<?xml version='1.0' encoding='latin1'?>",
     "<a v=\"\xFC\"/>", kConverted, "latin1", "ü"},
    {"ISO-8859-7", Bom::None, declared("ISO-8859-7"), "<a v=\"\xA1\xC5\xEB\xEB\xDC\xE4\xE1\"/>",
     kConverted, "ISO-8859-7", "‘Ελλάδα"},
    {"iso-8859-15", Bom::None, declared("iso-8859-15"), "<a v=\"\xA4\"/>", kConverted,
     "iso-8859-15", "€"},
    {"windows-1252", Bom::None, declared("windows-1252"), "<a v=\"\x80\x91\x92\"/>", kConverted,
     "windows-1252", "€‘’"},
    {"windows-1252, undefined byte", Bom::None, declared("Windows-1252"), "<a v=\"\x81\"/>",
     kInvalid, "Windows-1252", "", 6},
    {"windows-1251", Bom::None, declared("windows-1251"), "<a v=\"\xCC\xE8\xF0\"/>", kConverted,
     "windows-1251", "Мир"},
    {"KOI8-R", Bom::None, declared("KOI8-R"), "<a v=\"\xF0\xD2\xC9\xD7\xC5\xD4\"/>", kConverted,
     "KOI8-R", "Привет"},
    {"koi8-u", Bom::None, declared("koi8-u"), "<a v=\"\xA7\xAE\"/>", kConverted, "koi8-u", "ї╝"},
    {"IBM00858", Bom::None, declared("IBM00858"), "<a v=\"\xD5\"/>", kConverted, "IBM00858", "€"},

    // Names nothing converts.
    {"unknown name", Bom::None, declared("x-no-such"), "<a/>", kUnsupported, "x-no-such"},
    // Read as a character whose own form is other bytes: converted back, the
    // file would not be what was read.
    {"Big5 text that does not convert back", Bom::None, declared("Big5"),
     "<a v=\"\xA4\xA4\xA2\xCC\"/>", kUnsupported, "Big5"},
    {"Shift_JIS text that does not convert back", Bom::None, declared("Shift_JIS"),
     "<a v=\"\x87\x90\"/>", kUnsupported, "Shift_JIS"},
    // Read as private-use characters, which convert back but would be saved
    // as GB18030's private-use codes, the text gone.
    {"Big5 read as private-use characters", Bom::None, declared("BIG5"),
     "<a v=\"\xC7\x5E\xC7\x45\xC7\x51\xC7\x60\"/>", kUnsupported, "BIG5"},
    {"iconv suffix", Bom::None, declared("ascii//TRANSLIT"), "<a v=\"\xE9\"/>", kUnsupported,
     "ascii//TRANSLIT"},
    {"EBCDIC cannot declare itself in ASCII", Bom::None, declared("IBM037"), "<a/>", kUnsupported,
     "IBM037"},

    // Where the declaration stands.
    {"after blank lines", Bom::None, "\r\n\r\n  " + declared("Big5"), "<a v=\"\xA4\xA4\"/>",
     kConverted, "Big5", "中"},
    {"after a comment and a stylesheet", Bom::None,
     "<!-- \xA4\xE5 --><?xml-stylesheet href='x'?>" + declared("Big5"), "<a v=\"\xA4\xA4\"/>",
     kConverted, "Big5", "中"},
    {"a stylesheet is no declaration", Bom::None, "<?xml-stylesheet encoding='Big5'?>",
     "<a v=\"\xD6\xD0\"/>", kHeld, "GBK", "中"},
    {"after the root element it is none", Bom::None, "",
     "<a v=\"\xD6\xD0\"><?xml version=\"1.0\" encoding=\"Big5\"?></a>", kHeld, "GBK", "中"},
    {"unquoted, in capitals", Bom::None, "<?xml VERSION=1.0 ENCODING=Big5 ?>",
     "<a v=\"\xA4\xA4\"/>", kConverted, "Big5", "中"},
};

INSTANTIATE_TEST_SUITE_P(Table, Encodings, ::testing::ValuesIn(kCases));

// What is left is the reader's: no root.
TEST(EncodingTest, EmptyFilesHaveNoRoot) {
    for (const std::string& input : {""s, "\xEF\xBB\xBF"s, "\xFF\xFE"s, "\xFE\xFF"s}) {
        XmlDocument doc;
        EXPECT_FALSE(doc.openBytes(input));
        EXPECT_EQ(doc.lastError().status, XmlStatus::NoRoot) << doc.lastError().reason;
    }
}

// The XML reader's own failure comes after a conversion, at its own offset.
TEST(EncodingTest, BrokenMarkupAfterConversionFails) {
    XmlDocument doc;
    EXPECT_FALSE(doc.openBytes("\xFE\xFF" + be(u"<a><b/>")));
    EXPECT_EQ(doc.lastError().status, XmlStatus::UnclosedTag) << doc.lastError().reason;
}

// Whatever a declaration holds, the reason stays one readable line.
TEST(EncodingTest, IllFormedNamesAreRefusedOnOneLine) {
    XmlDocument doc;
    EXPECT_FALSE(doc.openBytes(declared("utf-8\n\xD6\xD0") + "<a/>"));
    EXPECT_EQ(doc.lastError().status, XmlStatus::UnsupportedEncoding);
    EXPECT_EQ(doc.lastError().reason, "unsupported encoding utf-8\\x0A\\xD6\\xD0");
    EXPECT_EQ(doc.lastError().encoding, "utf-8\n\xD6\xD0");
    EXPECT_FALSE(doc.openBytes(declared(std::string(100, 'x').c_str()) + "<a/>"));
    EXPECT_EQ(doc.lastError().reason, "unsupported encoding " + std::string(64, 'x') + "...");
}

// iconv knows more names than the table; Windows only the table's.
TEST(EncodingTest, NamesOutsideTheTableGoToIconvOnly) {
    XmlDocument doc;
    const bool opened = doc.openBytes(declared("ISO-8859-16") + "<a v=\"\xAA\"/>");
#ifdef _WIN32
    EXPECT_FALSE(opened);
    EXPECT_EQ(doc.lastError().status, XmlStatus::UnsupportedEncoding);
#else
    ASSERT_TRUE(opened) << doc.lastError().reason;
    std::string held, utf8;
    ASSERT_TRUE(doc.getAttribute("a", "v", held));
    ASSERT_TRUE(text::gb18030ToUtf8(held, utf8));
    EXPECT_EQ(utf8, "Ș");
#endif
}

}  // namespace
}  // namespace cobranth
