// Lists of codes as files hold them: every encoding a list arrives in, line
// ends, fields, blank and comment lines, and the line number of every entry
// that is not imported.
#include <gtest/gtest.h>

#include <string>

#include "codelist/CodeList.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::TempDir;

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// "line:setcode code" for each code and "line:entry:why" for each skipped
// line, in line order, joined by " | ".
std::string summary(const CodeList& list, PoolFormat format = Tdx) {
    std::string out;
    std::size_t c = 0, s = 0;
    while (c < list.codes.size() || s < list.skipped.size()) {
        if (!out.empty()) out += " | ";
        if (s == list.skipped.size() ||
            (c < list.codes.size() && list.codes[c].line < list.skipped[s].line)) {
            const MemberKeyTexts key = memberKeyTexts(format, list.codes[c].code);
            out += std::to_string(list.codes[c].line) + ":" +
                   (format == Tdx ? key.first + " " + key.second : key.second);
            ++c;
        } else {
            out += std::to_string(list.skipped[s].line) + ":" + list.skipped[s].text + ":" +
                   refusalText(list.skipped[s].why);
            ++s;
        }
    }
    return out;
}

CodeList parsed(const std::string& bytes, bool csv = false, PoolFormat format = Tdx,
                std::optional<Exchange> bare = std::nullopt) {
    CodeListOptions options;
    options.format = format;
    options.csv = csv;
    options.bareCodeMarket = bare;
    return parseCodeList(bytes, options);
}

// "代码" and "名称" in GBK and in UTF-8.
const std::string kCodeGbk = "\xB4\xFA\xC2\xEB";
const std::string kNameGbk = "\xC3\xFB\xB3\xC6";

std::string utf16le(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

std::string utf16be(const std::u16string& text) {
    std::string out = "\xFE\xFF";
    for (char16_t unit : text) {
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

struct EncodingCase {
    const char* name;
    std::string bytes;
    bool csv;
    const char* encoding;
    const char* expected;
};

TEST(CodeList, EveryEncodingAListArrivesIn) {
    const EncodingCase cases[] = {
        {"BlockFileCrLf", "1600000\r\n0000001\r\n2830799\r\n", false, "GBK",
         "1:1 600000 | 2:0 000001 | 3:2 830799"},
        {"GbkCsvWithHeader", kCodeGbk + "," + kNameGbk + "\r\nSH600000,\xC6\xD6\xB7\xA2\r\n",
         true, "GBK", "1:代码:not a code | 2:1 600000"},
        // "证券" in GBK is UTF-8 by chance (two two-byte sequences): still GBK.
        {"GbkThatIsUtf8ByChance", "\xD6\xA4\xC8\xAF\r\nSZ000001\r\n", false, "GBK",
         "1:证券:not a code | 2:0 000001"},
        {"Utf8WithoutBom", "代码,名称\n600000.SH,浦发银行\n000001.SZ,平安银行\n", true, "UTF-8",
         "1:代码:not a code | 2:1 600000 | 3:0 000001"},
        {"Utf8WithBom", "\xEF\xBB\xBFSH600000\n000006\n", false, "UTF-8",
         "1:1 600000 | 2:000006:market not written"},
        {"Utf16LittleEndianFromASpreadsheet",
         utf16le(u"代码\t名称\r\nSH600000\t浦发银行\r\nsz000001\t平安银行\r\n"), false, "UTF-16LE",
         "1:代码:not a code | 2:1 600000 | 3:0 000001"},
        {"Utf16BigEndian", utf16be(u"17:600000\n33:000001\n"), false, "UTF-16BE",
         "1:1 600000 | 2:0 000001"},
        {"LoneCrLineEnds", "1600000\r0000001\r", false, "GBK", "1:1 600000 | 2:0 000001"},
        {"MixedLineEndsAndNoLastEnd", "1600000\n\r\n0000001\r\n2830799", false, "GBK",
         "1:1 600000 | 3:0 000001 | 4:2 830799"},
    };
    for (const EncodingCase& c : cases) {
        const CodeList list = parsed(c.bytes, c.csv);
        EXPECT_EQ(list.encoding, c.encoding) << c.name;
        EXPECT_EQ(summary(list), c.expected) << c.name;
    }
}

TEST(CodeList, BlankAndCommentLinesSkippedSilentlyOthersByLine) {
    const std::string bytes =
        "# my list\r\n"
        "\r\n"
        "   \t  \r\n"
        "  SH600000  \r\n"
        "\xE3\x80\x80" "000001.SZ\xE3\x80\x80\r\n"  // ideographic spaces around
        "  # indented comment\r\n"
        "000006\r\n"
        "31#00700\r\n"
        "0.000001\r\n"
        "HK00700\r\n";
    EXPECT_EQ(summary(parsed(bytes)),
              "4:1 600000 | 5:0 000001 | 7:000006:market not written | 8:31 00700 | "
              "9:0.000001:market ambiguous | 10:HK00700:not a code");
    EXPECT_EQ(summary(parsed(bytes, false, Dzh), Dzh),
              "4:SH600000 | 5:SZ000001 | 7:000006:market not written | "
              "8:31#00700:extension market, not in dzh pools | 9:0.000001:market ambiguous | "
              "10:HK00700:not a code");
}

TEST(CodeList, FirstFieldOfCsvAndTabSeparatedLines) {
    // In a .csv the first field before "," or a tab; elsewhere only a tab
    // ends it, so "SH600000,x" in a .txt is no code.
    const std::string bytes =
        "SH600000,浦发银行\n"
        "\"SZ000001\",\"平安, 银行\"\n"
        "BJ830799\t名称\n"
        " 17:600000 ,x\n"
        "\"\",SH600000\n"
        "\tSH600000\n";
    EXPECT_EQ(summary(parsed(bytes, true)),
              "1:1 600000 | 2:0 000001 | 3:2 830799 | 4:1 600000 | 5::not a code | "
              "6::not a code");
    EXPECT_EQ(summary(parsed(bytes, false)),
              "1:SH600000,浦发银行:not a code | 2:\"SZ000001\",\"平安, 银行\":not a code | "
              "3:2 830799 | 4:17:600000 ,x:not a code | 5:\"\",SH600000:not a code | "
              "6::not a code");
}

TEST(CodeList, TheUsersMarketForBareCodes) {
    const std::string bytes = "000006\n600000\nSZ000001\n";
    EXPECT_EQ(summary(parsed(bytes, false, Tdx, Exchange::Shanghai)),
              "1:1 000006 | 2:1 600000 | 3:0 000001");
    EXPECT_EQ(summary(parsed(bytes, false, Dzh, Exchange::Beijing), Dzh),
              "1:BJ000006 | 2:BJ600000 | 3:SZ000001");
}

TEST(CodeList, UndecodableBytesAreReportedNotDropped) {
    // A lone GBK lead byte and a stray UTF-16 surrogate each become U+FFFD,
    // and the line is still reported by its number.
    EXPECT_EQ(summary(parsed("SH600000\n\x81\nSZ000001\n")),
              "1:1 600000 | 2:\xEF\xBF\xBD:not a code | 3:0 000001");
    std::u16string wide = u"SH600000\n?\n";
    wide[9] = 0xD800;
    EXPECT_EQ(summary(parsed(utf16le(wide))), "1:1 600000 | 2:\xEF\xBF\xBD:not a code");
}

// A long entry (a whole file on one line) is kept as its first 80
// characters, not bytes, and "…".
TEST(CodeList, ALongSkippedEntryIsCutAtEightyCharacters) {
    const std::string eighty(80, 'x');
    std::string chinese;
    for (int k = 0; k < 81; ++k) chinese += "\xE4\xB8\xAD";  // 中
    const struct {
        const char* what;
        std::string entry;
        std::string kept;
    } cases[] = {
        {"80 characters", eighty, eighty},
        {"81 characters", eighty + "y", eighty + "\xE2\x80\xA6"},
        {"81 Chinese characters", chinese, chinese.substr(0, 240) + "\xE2\x80\xA6"},
        {"a line of 10 MB", std::string(10 << 20, 'z'), std::string(80, 'z') + "\xE2\x80\xA6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CodeList list = parsed("SH600000\n" + c.entry + "\tname\n");
        ASSERT_EQ(list.skipped.size(), 1u);
        EXPECT_EQ(list.skipped[0].line, 2u);
        EXPECT_TRUE(list.skipped[0].text == c.kept) << list.skipped[0].text.size() << " bytes";
    }
}

// UTF-16 in an odd number of bytes was cut short: its last line is reported
// as incomplete and never imported, whatever its complete part holds.
TEST(CodeList, AUtf16ListEndingInHalfACharacterHasAnIncompleteLastLine) {
    const char* incomplete = "incomplete line (the file ends in half a character)";
    const struct {
        const char* what;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"a code, then half a character", utf16le(u"SH600000\r\nSZ000001") + std::string(1, '\0'),
         std::string("1:1 600000 | 2:SZ000001:") + incomplete},
        {"big-endian", utf16be(u"SH600000\nSZ000001") + std::string(1, '\0'),
         std::string("1:1 600000 | 2:SZ000001:") + incomplete},
        {"half a character after the last line end", utf16le(u"SH600000\r\n") + "3",
         std::string("1:1 600000 | 2::") + incomplete},
        {"a comment cut short", utf16le(u"SH600000\n# end") + "\x0A",
         std::string("1:1 600000 | 2:# end:") + incomplete},
        {"nothing but the mark and half a character", "\xFF\xFE\x31",
         std::string("1::") + incomplete},
        {"whole characters", utf16le(u"SH600000\nSZ000001"), "1:1 600000 | 2:0 000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(summary(parsed(c.bytes)), c.expected) << c.what;
    }
    // A GBK or UTF-8 list has no half characters to count.
    EXPECT_EQ(summary(parsed("SH600000\nSZ000001")), "1:1 600000 | 2:0 000001");
}

TEST(CodeList, FileExtensionsAndReads) {
    for (const char* name : {"a.blk", "ZXG.BLK", "b.txt", "c.Csv", "自选股.blk"}) {
        EXPECT_TRUE(isCodeListFile(std::filesystem::u8path(name))) << name;
    }
    for (const char* name : {"a.xml", "blk", "a.blk.bak", "a.tsv", ""}) {
        EXPECT_FALSE(isCodeListFile(std::filesystem::u8path(name))) << name;
    }

    TempDir dir;
    CodeList list;
    // A .csv read from a file splits at commas; the same bytes as .txt do not.
    EXPECT_TRUE(readCodeList(dir.write("l.CSV", "SH600000,x\n"), {}, list));
    EXPECT_EQ(summary(list), "1:1 600000");
    EXPECT_TRUE(readCodeList(dir.write("l.txt", "SH600000,x\n"), {}, list));
    EXPECT_EQ(summary(list), "1:SH600000,x:not a code");

    FileError error;
    list.codes.resize(3);
    EXPECT_FALSE(readCodeList(dir.path() / "missing.blk", {}, list, &error));
    EXPECT_EQ(error.failure, FileFailure::NotFound);
    EXPECT_EQ(list.codes.size(), 3u);
}

}  // namespace
}  // namespace cobranth
