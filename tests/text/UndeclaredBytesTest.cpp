// Bytes with no declared encoding: UTF-8 when they are valid UTF-8 holding a
// three-byte sequence, or valid UTF-8 and not GB18030; GBK otherwise. Long
// files are decided in pieces of 64 KB, each cut where no multi-byte
// character can be; the decision must be the one the whole text gives, with
// the telling character early, astride a piece's end, late, or behind a run
// with no place to cut.
#include <gtest/gtest.h>

#include <string>

#include "text/Gb18030.h"
#include "text/Utf.h"
#include "text/XmlEncoding.h"
#include "text/undeclaredEncoding.h"

namespace cobranth::text {
namespace {

const std::string kGbkOnly = "\xD6\xD0\xCE\xC4";  // 中文 in GBK; not UTF-8
const std::string kUtf8Only = "\xE4\xB8\xAD";     // 中 in UTF-8; before a quote no GB18030
// 观察 in UTF-8, three-byte sequences that are also GB18030.
const std::string kUtf8ThreeByteAlsoGbk = "\xE8\xA7\x82\xE5\xAF\x9F";
// 证券 in GBK, two two-byte UTF-8 sequences by chance.
const std::string kGbkTwoByteUtf8 = "\xD6\xA4\xC8\xAF";
// U+0800 twice: the third byte, 0x80, would lead a GB18030 pair, which no character does.
const std::string kUtf8InLetters = "\xE0\xA0\x80\xE0\xA0\x80";

// The rule on the whole text at once, from the text functions alone.
XmlBytesFate wholeTextRule(const std::string& bytes) {
    bool ascii = true, threeByte = false;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        ascii = ascii && b < 0x80;
        threeByte = threeByte || (b >= 0xE0 && b <= 0xEF);
    }
    std::u16string ignored;
    std::string gb;
    if (ascii || !isValidUtf8(bytes) || (!threeByte && gb18030ToUtf16(bytes, ignored)) ||
        !utf8ToGb18030(bytes, gb))
        return XmlBytesFate::Held;
    return XmlBytesFate::Converted;
}

// The three kinds of text, alone, in a pool file, behind ASCII and among
// each other.
TEST(UndeclaredBytes, EachKindDecided) {
    struct Case {
        const char* what;
        std::string bytes;
        UndeclaredEncoding expected;
    };
    const Case cases[] = {
        {"empty", "", UndeclaredEncoding::Gbk},
        {"ASCII", "<a v=\"1\"/>", UndeclaredEncoding::Gbk},
        {"UTF-8 with three-byte sequences, also GB18030 (观察)", kUtf8ThreeByteAlsoGbk,
         UndeclaredEncoding::Utf8},
        {"UTF-8 that is no GB18030 (中 alone)", kUtf8Only, UndeclaredEncoding::Utf8},
        {"four-byte UTF-8 that is no GB18030 (U+10000)", "\xF0\x90\x80\x80",
         UndeclaredEncoding::Utf8},
        {"GBK in two-byte UTF-8 sequences (证券)", kGbkTwoByteUtf8, UndeclaredEncoding::Gbk},
        {"GBK in one four-byte UTF-8 sequence (稹啊)", "\xF0\xA1\xB0\xA1", UndeclaredEncoding::Gbk},
        {"GBK that is no UTF-8 (中文)", kGbkOnly, UndeclaredEncoding::Gbk},
        {"GBK and three-byte UTF-8 together", kGbkOnly + kUtf8ThreeByteAlsoGbk,
         UndeclaredEncoding::Gbk},
        {"two-byte chance UTF-8 before a three-byte sequence", kGbkTwoByteUtf8 + kUtf8Only,
         UndeclaredEncoding::Utf8},
        {"a three-byte sequence cut short", "\xE8\xA7", UndeclaredEncoding::Gbk},
    };
    for (const Case& c : cases) {
        for (const char* around : {"%", "<a v=\"%\" w=\"x\"/>"}) {
            std::string bytes = around;
            bytes.replace(bytes.find('%'), 1, c.bytes);
            EXPECT_EQ(undeclaredEncoding(bytes), c.expected) << c.what << " in " << around;
            ASSERT_EQ(wholeTextRule(bytes), c.expected == UndeclaredEncoding::Utf8
                                                ? XmlBytesFate::Converted
                                                : XmlBytesFate::Held)
                << c.what << ": the case itself is wrong";
        }
    }
}

// A pool-like file of about `size` bytes whose values hold `filler`, with
// `inserted` put at the end of the value at or after byte `at` (the last one
// past the end), where a quote follows it.
std::string poolFile(std::size_t size, const std::string& filler, const std::string& inserted,
                     std::size_t at) {
    std::string out = "<root>";
    while (out.size() < size) out += "\r\n<m code=\"600000\" v=\"" + filler + "\"/>";
    out += "</root>";
    if (!inserted.empty()) {
        std::size_t end = out.find("\"/>", at);
        if (end == std::string::npos) end = out.rfind("\"/>");
        out.insert(end, inserted);
    }
    return out;
}

// A value of letters long enough to leave a piece with no place to cut,
// with `inserted` astride the first piece's end.
std::string longRunFile(const std::string& inserted) {
    std::string run(150000, 'a');
    const std::string head = "<root v=\"";
    run.replace(65536 - head.size() - 1, inserted.size(), inserted);  // from byte 65535 on
    return head + run + "\"/>";
}

void expectAsWholeText(const std::string& bytes, XmlBytesFate expected, const std::string& what) {
    ASSERT_EQ(wholeTextRule(bytes), expected) << what << ": the case itself is wrong";
    std::string decided = bytes;
    const XmlEncodingOutcome outcome = bytesAsGb18030(decided);
    EXPECT_EQ(outcome.fate, expected) << what;
    if (expected == XmlBytesFate::Converted) {
        std::string gb;
        ASSERT_TRUE(utf8ToGb18030(bytes, gb));
        EXPECT_TRUE(decided == gb) << what;
        EXPECT_EQ(outcome.encoding, "UTF-8") << what;
    } else {
        EXPECT_TRUE(decided == bytes) << what;
        EXPECT_EQ(outcome.encoding, "GBK") << what;
    }
}

TEST(UndeclaredBytes, LongFilesAreDecidedAsTheWholeTextIs) {
    const std::size_t kSize = 200000;
    const std::size_t offsets[] = {10, 65530, 65536, 65540, 131072, 150000, kSize};
    expectAsWholeText(poolFile(kSize, "plain", "", 0), XmlBytesFate::Held, "ASCII");
    expectAsWholeText(poolFile(kSize, kGbkTwoByteUtf8, "", 0), XmlBytesFate::Held,
                      "GBK that is two-byte UTF-8");
    expectAsWholeText(poolFile(kSize, kUtf8ThreeByteAlsoGbk, "", 0), XmlBytesFate::Converted,
                      "three-byte UTF-8 that is GBK");
    expectAsWholeText(poolFile(kSize, kGbkOnly, "", 0), XmlBytesFate::Held, "GBK");
    expectAsWholeText(poolFile(kSize, kUtf8Only, "", 0), XmlBytesFate::Converted, "UTF-8");
    for (std::size_t at : offsets) {
        const std::string where = " at " + std::to_string(at);
        for (const std::string& filler : {std::string("plain"), kGbkTwoByteUtf8}) {
            const std::string in = filler == kGbkTwoByteUtf8 ? ", among characters of both" : "";
            expectAsWholeText(poolFile(kSize, filler, kUtf8Only, at), XmlBytesFate::Converted,
                              "one UTF-8 character" + where + in);
            expectAsWholeText(poolFile(kSize, filler, kUtf8ThreeByteAlsoGbk, at),
                              XmlBytesFate::Converted, "three-byte UTF-8 also GBK" + where + in);
            expectAsWholeText(poolFile(kSize, filler, kGbkOnly, at), XmlBytesFate::Held,
                              "one GBK character" + where + in);
            // GBK anywhere after UTF-8 evidence still holds the file as GBK.
            std::string both = poolFile(kSize, filler, kUtf8Only, 10);
            std::size_t end = both.find("\"/>", at);
            both.insert(end == std::string::npos ? both.rfind("\"/>") : end, kGbkOnly);
            expectAsWholeText(both, XmlBytesFate::Held, "UTF-8 early, GBK" + where + in);
        }
    }
}

TEST(UndeclaredBytes, CharactersAstrideAPieceEndStayWhole) {
    expectAsWholeText(longRunFile(kUtf8InLetters), XmlBytesFate::Converted, "UTF-8 in a long run");
    expectAsWholeText(longRunFile(kGbkTwoByteUtf8), XmlBytesFate::Held, "both in a long run");
    expectAsWholeText(longRunFile(kUtf8ThreeByteAlsoGbk), XmlBytesFate::Converted,
                      "three-byte UTF-8 also GBK in a long run");
    expectAsWholeText(longRunFile(kGbkOnly), XmlBytesFate::Held, "GBK in a long run");
    // U+20000 in UTF-8: its first two bytes are a GBK pair, the other two no GB18030.
    expectAsWholeText(longRunFile("\xF0\xA0\x80\x80"), XmlBytesFate::Converted,
                      "four-byte UTF-8 in a long run");
}

}  // namespace
}  // namespace cobranth::text
