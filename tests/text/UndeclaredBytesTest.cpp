// Bytes with no declared encoding are decided in pieces of 64 KB, each cut
// where no multi-byte character can be; the decision must be the one the
// whole text gives: held as GBK unless it is UTF-8 and not GB18030, then
// converted. Long files put the telling character early, astride a piece's
// end, late, or behind a run with no place to cut.
#include <gtest/gtest.h>

#include <string>

#include "text/Gb18030.h"
#include "text/Utf.h"
#include "text/XmlEncoding.h"

namespace cobranth::text {
namespace {

const std::string kGbkOnly = "\xD6\xD0\xCE\xC4";       // 中文 in GBK; not UTF-8
const std::string kUtf8Only = "\xE4\xB8\xAD";          // 中 in UTF-8; before a quote no GB18030
const std::string kBoth = "\xE6\x88\x91\xE4\xBB\xAC";  // 我们 in UTF-8, also GBK
// U+0800 twice: the third byte, 0x80, would lead a GB18030 pair, which no character does.
const std::string kUtf8InLetters = "\xE0\xA0\x80\xE0\xA0\x80";

// The rule on the whole text at once, from the text functions alone.
XmlBytesFate wholeTextRule(const std::string& bytes) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::u16string ignored;
    std::string gb;
    if (ascii || !isValidUtf8(bytes) || gb18030ToUtf16(bytes, ignored) || !utf8ToGb18030(bytes, gb))
        return XmlBytesFate::Held;
    return XmlBytesFate::Converted;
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
    expectAsWholeText(poolFile(kSize, kBoth, "", 0), XmlBytesFate::Held, "UTF-8 that is GBK");
    expectAsWholeText(poolFile(kSize, kGbkOnly, "", 0), XmlBytesFate::Held, "GBK");
    expectAsWholeText(poolFile(kSize, kUtf8Only, "", 0), XmlBytesFate::Converted, "UTF-8");
    for (std::size_t at : offsets) {
        const std::string where = " at " + std::to_string(at);
        for (const std::string& filler : {std::string("plain"), kBoth}) {
            const std::string in = filler == kBoth ? ", among characters of both" : "";
            expectAsWholeText(poolFile(kSize, filler, kUtf8Only, at), XmlBytesFate::Converted,
                              "one UTF-8 character" + where + in);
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
    expectAsWholeText(longRunFile(kBoth), XmlBytesFate::Held, "both in a long run");
    expectAsWholeText(longRunFile(kGbkOnly), XmlBytesFate::Held, "GBK in a long run");
    // U+20000 in UTF-8: its first two bytes are a GBK pair, the other two no GB18030.
    expectAsWholeText(longRunFile("\xF0\xA0\x80\x80"), XmlBytesFate::Converted,
                      "four-byte UTF-8 in a long run");
}

}  // namespace
}  // namespace cobranth::text
