// Files in Unicode are turned into GB18030 at open, so the saved "gb18030"
// declaration is true; GBK-family and undeclared files keep their bytes.
#include <gtest/gtest.h>

#include <string>

#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

using namespace std::string_literals;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"gb18030\"?>";

// UTF-16 bytes of an ASCII-and-BMP text given as UTF-16 code units.
std::string utf16(std::u16string_view units, bool little) {
    std::string out;
    for (char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

struct EncodingCase {
    const char* what;
    std::string input;
    std::string body;  // saved bytes after the declaration
};

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, SavedBytesAreGb18030) {
    const EncodingCase& c = GetParam();
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(c.input)) << c.what << ": " << doc.lastError().reason;
    StringSink sink;
    ASSERT_TRUE(doc.serialise(sink));
    EXPECT_EQ(sink.bytes, kDecl + c.body) << c.what;
}

// 中 is E4 B8 AD in UTF-8, U+4E2D, D6 D0 in GBK; 文 is E6 96 87, U+6587, CE C4;
// U+20000 is F0 A0 80 80 in UTF-8 and 95 32 82 36 in GB18030.
const EncodingCase kEncodings[] = {
    {"UTF-8 BOM, no declaration", "\xEF\xBB\xBF<a x=\"\xE4\xB8\xAD\">\xE6\x96\x87</a>",
     "\r\n<a x=\"\xD6\xD0\">\xCE\xC4</a>"},
    {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>\xE4\xB8\xAD</a>",
     "\r\n<a>\xD6\xD0</a>"},
    {"declared utf-8 in single quotes",
     "<?xml version='1.0' encoding='utf-8' standalone='yes'?><\xE4\xB8\xAD/>", "\r\n<\xD6\xD0/>"},
    {"declared UTF-8 with a BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
     "\r\n<a/>"},
    {"UTF-8 outside the BMP", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xF0\xA0\x80\x80</a>",
     "\r\n<a>\x95\x32\x82\x36</a>"},
    {"declared UTF-8 but not UTF-8: held as it is",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xD6\xD0\xCE\xC4</a>",
     "\r\n<a>\xD6\xD0\xCE\xC4</a>"},
    {"UTF-16LE BOM", "\xFF\xFE" + utf16(u"<a x=\"\u4E2D\">\u6587</a>", true),
     "\r\n<a x=\"\xD6\xD0\">\xCE\xC4</a>"},
    {"UTF-16BE BOM", "\xFE\xFF" + utf16(u"<a x=\"\u4E2D\">\u6587</a>", false),
     "\r\n<a x=\"\xD6\xD0\">\xCE\xC4</a>"},
    {"UTF-16LE with its declaration",
     "\xFF\xFE" + utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a>\u4E2D</a>", true),
     "\r\n<a>\xD6\xD0</a>"},
    {"UTF-16LE surrogate pair", "\xFF\xFE" + utf16(u"<a>\U00020000</a>", true),
     "\r\n<a>\x95\x32\x82\x36</a>"},
    {"declared GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xD6\xD0\x81\x5C</a>",
     "\r\n<a>\xD6\xD0\x81\x5C</a>"},
    {"declared gb2312", "<?xml version=\"1.0\" encoding=\"gb2312\"?><a>\xD6\xD0</a>",
     "\r\n<a>\xD6\xD0</a>"},
    {"declared GB18030", "<?xml version=\"1.0\" encoding=\"GB18030\"?><a>\x95\x32\x82\x36</a>",
     "\r\n<a>\x95\x32\x82\x36</a>"},
    {"undeclared GBK", "<a \xC3\xFB=\"\xD6\xD0\">\xCE\xC4</a>",
     "\r\n<a \xC3\xFB=\"\xD6\xD0\">\xCE\xC4</a>"},
    // Bytes that happen to be valid UTF-8 stay as they are without a BOM or a
    // declaration saying so: undeclared pool files are GBK.
    {"undeclared, valid as UTF-8", "<a>\xE4\xB8\xAD</a>", "\r\n<a>\xE4\xB8\xAD</a>"},
    {"'utf-8' outside the declaration",
     "<?xml version=\"1.0\"?><a x=\"encoding='utf-8'\">\xD6\xD0</a>",
     "\r\n<a x=\"encoding='utf-8'\">\xD6\xD0</a>"},
};

INSTANTIATE_TEST_SUITE_P(Table, Encodings, ::testing::ValuesIn(kEncodings));

TEST(EncodingTest, ConvertedValuesReadOutAsGbk) {
    XmlDocument doc;
    ASSERT_TRUE(
        doc.openBytes("\xEF\xBB\xBF<\xE7\x8A\xB6\xE6\x80\x81\xE6\xB1\xA0 "
                      "\xE5\x90\x8D=\"\xE4\xB8\xAD&amp;\"/>"));
    EXPECT_EQ(doc.elementNameAt("@1"), "\xD7\xB4\xCC\xAC\xB3\xD8");
    std::string value;
    ASSERT_TRUE(doc.getAttribute("\xD7\xB4\xCC\xAC\xB3\xD8", "\xC3\xFB", value));
    EXPECT_EQ(value, "\xD6\xD0&");
}

TEST(EncodingTest, BrokenUtf16Fails) {
    struct Case {
        const char* what;
        std::string input;
        XmlStatus status;
    };
    const Case cases[] = {
        // Not convertible: held as it is, and UTF-16 bytes are no GBK document.
        {"lone surrogate", "\xFF\xFE" + utf16(u"<a>\xD800</a>", true), XmlStatus::BadMarkup},
        {"BOM only", "\xFE\xFF", XmlStatus::NoRoot},
        {"cut after the start tag", "\xFF\xFE" + utf16(u"<a>", true) + "\x3C",
         XmlStatus::UnclosedTag},
        {"unclosed", "\xFE\xFF" + utf16(u"<a><b/>", false), XmlStatus::UnclosedTag},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        EXPECT_FALSE(doc.openBytes(c.input)) << c.what;
        EXPECT_EQ(doc.lastError().status, c.status) << c.what << ": " << doc.lastError().reason;
    }
}

}  // namespace
}  // namespace cobranth
