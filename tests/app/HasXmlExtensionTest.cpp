#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hasXmlExtension.h"
#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth {
namespace {

struct Case {
    std::u16string text;
    bool expected;
};

TEST(HasXmlExtension, AnswersForDroppedTexts) {
    const Case cases[] = {
        {u"D:\\pools\\a.XML", true},
        {u"D:\\pools\\a.xml", true},
        {u"D:\\pools\\a.Xml", true},
        {u"D:\\pools\\x.xml", true},  // a folder is delivered like a file
        {u"D:\\股票\\状态池.xml", true},
        {u"D:\\pools.old\\a.xml", true},
        {u"D:\\pools\\a.xml.bak", false},
        {u"D:\\pools\\a.xmlx", false},
        {u"D:\\pools\\a.xm", false},
        {u"D:\\pools\\a.", false},
        {u"D:\\pools\\a. xml", false},
        {u"D:\\pools\\a.xml ", false},
        {u"D:\\pools.xml\\a", false},  // "xml\a" follows the last "."
        {u"D:\\pools\\axml", false},   // no "." anywhere: compared whole
        {u"xml", true},
        {u"XmL", true},
        {u".xml", true},
        {u"", false},
        {u".", false},
        {u"D:\\股票\\状态池", false},
        {u"D:\\股票\\状态池.ｘｍｌ", false},  // full-width letters are other characters
        {u"D:\\股票\\状态池．xml", false},    // and a full-width stop is no "."
        {u"D:\\a.xml\r\nD:\\b.xml\r\n", false},
        {u"D:\\a.xml\r\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasXmlExtension(c.text), c.expected) << text::utf16ToUtf8(c.text);
    }
}

// The rule as it reads over the GBK bytes of a path: scan a character at a
// time (a byte of 0x80 or above and the next byte are one), take what follows
// the last ".", or the whole text without one, and compare it with "xml"
// folding ASCII letters only.
bool byteRule(const std::string& gbk) {
    long p = -1;
    for (std::size_t i = 0; i < gbk.size();) {
        if (static_cast<unsigned char>(gbk[i]) >= 0x80) {
            i += 2;
            continue;
        }
        if (gbk[i] == '.') p = static_cast<long>(i) + 1;
        ++i;
    }
    long size = static_cast<long>(gbk.size());
    long n = size - p;
    std::string rest = n > size ? gbk : n <= 0 ? std::string() : gbk.substr(gbk.size() - n);
    if (rest.size() != 3) return false;
    auto lower = [](char b) { return (b >= 'A' && b <= 'Z') ? char(b + 32) : b; };
    return lower(rest[0]) == 'x' && lower(rest[1]) == 'm' && lower(rest[2]) == 'l';
}

// A character from the GBK extension area whose second byte is `trail`, an
// ASCII byte that a byte scan would misread if it lost its place.
std::u16string gbkCharWithTrail(char trail) {
    for (char16_t c = 0x4E00; c < 0x9FA5; ++c) {
        std::string gbk;
        if (text::utf16ToGb18030(std::u16string(1, c), gbk) && gbk.size() == 2 && gbk[1] == trail)
            return std::u16string(1, c);
    }
    return {};
}

TEST(HasXmlExtension, AgreesWithTheByteRuleOverGbk) {
    std::vector<std::u16string> pieces = {u".", u"x",  u"X",    u"m",  u"M",  u"l", u"L",
                                          u"a", u"\\", u"\r\n", u"状", u"ｘ", u"．"};
    for (char trail : {'x', 'X', 'm', 'M', 'l', 'L', '\\'}) {
        std::u16string c = gbkCharWithTrail(trail);
        ASSERT_FALSE(c.empty()) << "no GBK character ends in byte " << trail;
        pieces.push_back(c);
    }

    // Every text of up to three pieces, alone and behind two prefixes.
    std::vector<std::u16string> texts = {u""};
    std::size_t level = 0;
    for (int length = 1; length <= 3; ++length) {
        std::size_t end = texts.size();
        for (std::size_t i = level; i < end; ++i)
            for (const std::u16string& piece : pieces) texts.push_back(texts[i] + piece);
        level = end;
    }

    for (const std::u16string& tail : texts) {
        for (const std::u16string& text : {tail, u"D:\\股票.old\\" + tail, u"a.xml" + tail}) {
            std::string gbk;
            ASSERT_TRUE(text::utf16ToGb18030(text, gbk)) << text::utf16ToUtf8(text);
            ASSERT_EQ(hasXmlExtension(text), byteRule(gbk)) << text::utf16ToUtf8(text);
        }
    }
}

}  // namespace
}  // namespace cobranth
