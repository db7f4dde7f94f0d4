// A 自选股 block as the target of each operation: the whole block afterwards
// compared byte for byte, with its counts; lines that are not code lines
// stay as they stand, in their places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codelist/CodeList.h"
#include "merge/BlockTarget.h"

namespace cobranth {
namespace {

constexpr MergeOperation Overwrite = MergeOperation::Overwrite;
constexpr MergeOperation Append = MergeOperation::Append;
constexpr MergeOperation Intersection = MergeOperation::Intersection;
constexpr MergeOperation Difference = MergeOperation::Difference;
// Tests loop over these where a rule must hold for every operation; SCOPED_TRACE then prints the
// enum's number, as the loops have no case name to show.
constexpr MergeOperation kOperations[] = {Overwrite, Append, Intersection, Difference};

// Codes from their block lines ("1600000").
std::vector<StockCode> codes(const std::vector<std::string>& lines) {
    // Splits each line without checking it: the first character becomes the market, the rest the
    // code, so "1600000" gives market 1 and code "600000". A line must not be empty, since
    // substr(1) would throw. The extension flag is set to false for each, so tests that need an
    // extension market build their StockCode by hand.
    std::vector<StockCode> out;
    for (const std::string& line : lines) {
        out.push_back(StockCode{line[0] - '0', false, line.substr(1)});
    }
    return out;
}

// Comparing two joined strings checks order and repeats as well as which stocks are there, and a
// failure prints both lists readably. No stocks give an empty string.
std::string joined(const std::vector<StockCode>& stocks) {
    std::string out;
    for (const StockCode& code : stocks) out += (out.empty() ? "" : " ") + blockLine(code);
    return out;
}

// "A B X Y R R' K" as the tool reports them.
std::string countsOf(const BlockEdit& edit) {
    // A and B count code lines, repeats included, while X and Y count different stocks. So A + X -
    // Y need not equal B: appending to kMixed gives A=4, X=1, Y=0 and still B=4, because the
    // block's repeated line goes as the new one comes.
    return "A=" + std::to_string(edit.before.members) + " B=" + std::to_string(edit.after.members) +
           " X=" + std::to_string(edit.added) + " Y=" + std::to_string(edit.removed) +
           " R=" + std::to_string(edit.before.repeats) + " R'=" +
           std::to_string(edit.after.repeats) + " K=" + std::to_string(edit.unreadLines);
}

// One row of a table. The source is written as block lines and passes through codes(), and counts
// must match the text of countsOf character for character, spaces included.
struct EditCase {
    const char* name;
    MergeOperation operation;
    std::string block;
    std::vector<std::string> source;
    std::string expected;
    const char* counts;
};

// Runs each row in memory, with no file involved, and then reads the result back, so that the
// counts an edit reports are checked against its own bytes. It fits only edits that succeed and
// sources whose codes can all stand on a block line; refusals and left-out codes have their own
// tests below.
void runCases(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockEdit edit = editBlock(c.block, c.operation, codes(c.source));
        EXPECT_EQ(edit.refusal, BlockRefusal::None);
        EXPECT_EQ(edit.bytes, c.expected);
        EXPECT_EQ(countsOf(edit), c.counts);
        // Sources here are made from well-formed block lines, so nothing may be left out. A row
        // with a malformed source code would fail here.
        EXPECT_EQ(edit.skippedSource, 0u);
        // The counts after are those of the block written.
        const BlockRead read = readBlock(edit.bytes);
        EXPECT_EQ(read.counts.members, edit.after.members);
        EXPECT_EQ(read.counts.stocks, edit.after.stocks);
        // An edit carries one count of unread lines for both before and after, which holds only
        // because no operation adds or removes such a line.
        EXPECT_EQ(read.unreadLines, edit.unreadLines);
    }
}

// "自选股" in GBK, a header a user typed.
const std::string kHeader = "\xD7\xD4\xD1\xA1\xB9\xC9";

// Unread lines of every kind between code lines, a repeat, a blank line and
// a last line without an end.
const std::string kMixed = kHeader + "\r\n"
                                     "1600000\r\n"
                                     "31#00700\r\n"
                                     "\r\n"
                                     "SH600001\r\n"
                                     "0000001\r\n"
                                     "1600002 \r\n"
                                     "1600000\r\n"
                                     "2830799";
// Has a new stock twice (0300750) and two stocks the block already holds, and lacks the block's
// 0000001. Together with the block's own repeat of 1600000, this makes the four operations give
// four different results.
const std::vector<std::string> kMixedSource = {"0300750", "1600000", "0300750", "2830799"};

TEST(BlockTarget, EachOperationKeepsUnreadLinesInTheirPlaces) {
    // K=4 in each row counts the header, 31#00700, SH600001 and "1600002 " with its trailing
    // space; the blank line is kept but not counted. In the difference, three lines go (1600000
    // twice and 2830799) but only two stocks, hence Y=2 while the members fall from 4 to 1.
    runCases({
        {"overwrite puts the source where the first code line was", Overwrite, kMixed,
         kMixedSource,
         kHeader + "\r\n0300750\r\n1600000\r\n0300750\r\n2830799\r\n"
                   "31#00700\r\n\r\nSH600001\r\n1600002 \r\n",
         "A=4 B=4 X=1 Y=1 R=1 R'=1 K=4"},
        {"append drops the block's repeat, ends the last line, adds once", Append, kMixed,
         kMixedSource,
         kHeader + "\r\n1600000\r\n31#00700\r\n\r\nSH600001\r\n0000001\r\n1600002 \r\n"
                   "2830799\r\n0300750\r\n",
         "A=4 B=4 X=1 Y=0 R=1 R'=0 K=4"},
        {"intersection keeps both lines of a repeat, and no last end", Intersection, kMixed,
         kMixedSource,
         kHeader + "\r\n1600000\r\n31#00700\r\n\r\nSH600001\r\n1600002 \r\n1600000\r\n2830799",
         "A=4 B=3 X=0 Y=1 R=1 R'=1 K=4"},
        {"difference removes every line of a source stock", Difference, kMixed, kMixedSource,
         kHeader + "\r\n31#00700\r\n\r\nSH600001\r\n0000001\r\n1600002 \r\n",
         "A=4 B=1 X=0 Y=2 R=1 R'=0 K=4"},
    });
}

TEST(BlockTarget, RepeatsOnBothSides) {
    const std::string block = "1600000\n1600000\n0000001\n";
    const std::vector<std::string> source = {"0300750", "0300750", "1600000"};
    // Only append removes repeats the block already had, and it does so even with an empty source.
    // Overwrite takes the source's lines as they come, and intersection keeps or drops all lines
    // of a stock together. Difference takes away both lines of 1600000 but reports Y=1, one stock.
    runCases({
        {"overwrite keeps the source's repeats", Overwrite, block, source,
         "0300750\n0300750\n1600000\n", "A=3 B=3 X=1 Y=1 R=1 R'=1 K=0"},
        {"append: the first line of a stock wins", Append, block, source,
         "1600000\n0000001\n0300750\n", "A=3 B=3 X=1 Y=0 R=1 R'=0 K=0"},
        {"intersection", Intersection, block, source, "1600000\n1600000\n",
         "A=3 B=2 X=0 Y=1 R=1 R'=1 K=0"},
        {"difference", Difference, block, source, "0000001\n", "A=3 B=1 X=0 Y=1 R=1 R'=0 K=0"},
        {"append of nothing still drops repeats", Append, "0000001\r\n1600000\r\n0000001\r\n",
         {}, "0000001\r\n1600000\r\n", "A=3 B=2 X=0 Y=0 R=1 R'=0 K=0"},
        {"a stock is market and code: 0600000 is not 1600000", Difference,
         "0600000\r\n1600000\r\n", {"1600000"}, "0600000\r\n", "A=2 B=1 X=0 Y=1 R=0 R'=0 K=0"},
    });
}

TEST(BlockTarget, NewLinesTakeTheBlocksLineEnd) {
    // The end for new lines is looked for in order: the first code line's, then the first line's,
    // then CR LF. A last line without an end must be given one before anything follows it:
    // otherwise "1600000" and "0000001" would run together into one line that is no code line.
    // When nothing is added, that last line is left without an end.
    runCases({
        {"the first code line's end, not the first line's", Append,
         "HDR\n1600000\r\n0000001\n", {"1600001"}, "HDR\n1600000\r\n0000001\n1600001\r\n",
         "A=2 B=3 X=1 Y=0 R=0 R'=0 K=1"},
        {"the first line's end when no code line has one", Append, "HDR\n1600000",
         {"0000001"}, "HDR\n1600000\n0000001\n", "A=1 B=2 X=1 Y=0 R=0 R'=0 K=1"},
        {"the first line's end when there is no code line", Overwrite, "HDR\n", {"1600000"},
         "HDR\n1600000\n", "A=0 B=1 X=1 Y=0 R=0 R'=0 K=1"},
        {"CR LF when no line has an end", Overwrite, "HDR", {"1600000", "0000001"},
         "HDR\r\n1600000\r\n0000001\r\n", "A=0 B=2 X=2 Y=0 R=0 R'=0 K=1"},
        {"CR LF for a lone code line without an end", Append, "1600000", {"0000001"},
         "1600000\r\n0000001\r\n", "A=1 B=2 X=1 Y=0 R=0 R'=0 K=0"},
        {"overwrite of the last line without an end", Overwrite, "HDR\r\n1600000",
         {"0000001"}, "HDR\r\n0000001\r\n", "A=1 B=1 X=1 Y=1 R=0 R'=0 K=1"},
        {"a lone CR ends a line, and a new one", Append, "1600000\r0000001\r", {"2830799"},
         "1600000\r0000001\r2830799\r", "A=2 B=3 X=1 Y=0 R=0 R'=0 K=0"},
        {"lone CR lines edited one by one", Difference, "1600000\r0000001\r1600002",
         {"0000001"}, "1600000\r1600002", "A=3 B=2 X=0 Y=1 R=0 R'=0 K=0"},
        {"mixed ends, each kept line keeps its own", Intersection,
         "1600000\n0000001\r\n\r1600002\r\n2830799\n", {"1600000", "1600002", "2830799"},
         "1600000\n\r1600002\r\n2830799\n", "A=4 B=3 X=0 Y=1 R=0 R'=0 K=0"},
        {"nothing added: the last line keeps having no end", Append, "0000001\n1600000",
         {"1600000"}, "0000001\n1600000", "A=2 B=2 X=0 Y=0 R=0 R'=0 K=0"},
        {"the last line removed: the one before keeps its end", Intersection,
         "0000001\n1600000", {"0000001"}, "0000001\n", "A=2 B=1 X=0 Y=1 R=0 R'=0 K=0"},
    });
}

TEST(BlockTarget, EmptyAndUnreadOnlyBlocks) {
    // Three unread lines, the last without an end. With no code line to mark the place, an
    // overwrite puts its lines after these, so the last one must first be ended.
    const std::string unreadOnly = "HDR\r\nSH600000\r\n31#00700";
    // An empty source is valid input for editBlock: overwrite and intersection then remove every
    // code line. The refusal of a list without codes, ListHasNoCodes in BlockRunTest.cpp, is seen
    // at mergePools. Overwriting an empty file with the same stock twice gives B=2 but X=1, two
    // lines of one stock. A line of spaces and tabs counts as blank, though a space after a code
    // makes that line unread.
    runCases({
        {"overwrite into an empty file", Overwrite, "", {"1600000", "1600000"},
         "1600000\r\n1600000\r\n", "A=0 B=2 X=1 Y=0 R=0 R'=1 K=0"},
        {"append into an empty file", Append, "", {"1600000", "1600000"}, "1600000\r\n",
         "A=0 B=1 X=1 Y=0 R=0 R'=0 K=0"},
        {"intersection of an empty file", Intersection, "", {"1600000"}, "",
         "A=0 B=0 X=0 Y=0 R=0 R'=0 K=0"},
        {"difference of an empty file", Difference, "", {"1600000"}, "",
         "A=0 B=0 X=0 Y=0 R=0 R'=0 K=0"},
        {"overwrite after unread lines", Overwrite, unreadOnly, {"1600000"},
         unreadOnly + "\r\n1600000\r\n", "A=0 B=1 X=1 Y=0 R=0 R'=0 K=3"},
        {"intersection leaves unread lines alone", Intersection, unreadOnly, {"1600000"},
         unreadOnly, "A=0 B=0 X=0 Y=0 R=0 R'=0 K=3"},
        {"overwrite from nothing removes the code lines only", Overwrite,
         "1600000\r\nHDR\r\n0000001\r\n", {}, "HDR\r\n", "A=2 B=0 X=0 Y=2 R=0 R'=0 K=1"},
        {"intersection with nothing likewise", Intersection, "1600000\r\nHDR\r\n0000001\r\n",
         {}, "HDR\r\n", "A=2 B=0 X=0 Y=2 R=0 R'=0 K=1"},
        {"difference with nothing changes nothing", Difference, "1600000\r\nHDR\r\n0000001",
         {}, "1600000\r\nHDR\r\n0000001", "A=2 B=2 X=0 Y=0 R=0 R'=0 K=1"},
        {"blank lines are not unread lines", Append, "\r\n  \t\r\n1600000\r\n", {"1600000"},
         "\r\n  \t\r\n1600000\r\n", "A=1 B=1 X=0 Y=0 R=0 R'=0 K=0"},
    });
}

TEST(BlockTarget, Utf8MarkStaysBeforeTheFirstLine) {
    // These three bytes belong to the file, not to its first line. Taken as part of the line they
    // would make "1600000" unread, and removing that line would remove the mark as well.
    const std::string bom = "\xEF\xBB\xBF";
    runCases({
        {"the first line after the mark is a code line", Difference,
         bom + "1600000\r\n0000001\r\n", {"1600000"}, bom + "0000001\r\n",
         "A=2 B=1 X=0 Y=1 R=0 R'=0 K=0"},
        {"overwrite where the first line was", Overwrite, bom + "1600000\n0000001\n",
         {"2830799"}, bom + "2830799\n", "A=2 B=1 X=1 Y=2 R=0 R'=0 K=0"},
        {"a mark alone is an empty block", Append, bom, {"1600000"}, bom + "1600000\r\n",
         "A=0 B=1 X=1 Y=0 R=0 R'=0 K=0"},
    });
}

// Lines that are close to a code line and are not one: each stays, unread,
// whatever the operation.
TEST(BlockTarget, NearCodeLinesAreNeverRead) {
    // Covers stray whitespace, the market digits 3 and 9, one digit too few or too many, and other
    // notations for a code. Some literals are split because a hex escape takes in every hex digit
    // after it: "\xB600000" would be a single escape, out of range for a char.
    const char* lines[] = {
        "1600000 ",  " 1600000", "1600000\t", "3600000",  "9600000",     "160000",
        "16000000",  "SH600000", "600000.SH", "31#00700", "1\xA3\xB6" "00000",  // full-width 6 in GBK
        "160000a",   "-600000",  "+600000",   "\x0C" "1600000",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::string block = std::string(line) + "\r\n";
        const BlockRead read = readBlock(block);
        EXPECT_EQ(read.counts.members, 0u);
        EXPECT_EQ(read.unreadLines, 1u);
        for (MergeOperation operation : kOperations) {
            SCOPED_TRACE(static_cast<int>(operation));
            const BlockEdit edit = editBlock(block, operation, codes({"1600000"}));
            const bool adds = operation == Overwrite || operation == Append;
            // The source is the very stock these lines resemble. Intersection and difference must
            // leave the bytes alone, and append must still add 1600000, because a near line does
            // not count as the stock being there.
            EXPECT_EQ(edit.bytes, adds ? block + "1600000\r\n" : block);
        }
    }
}

TEST(BlockTarget, Utf16BlocksAreRefused) {
    // Lengths are given because the text holds NUL bytes, at which a plain literal would be cut:
    // 16 is the two-byte mark plus seven characters of two bytes. Splitting "\0" from the digit
    // after it keeps the two from being read as one octal escape. The last block shows that the
    // mark alone is enough for a refusal.
    const std::string blocks[] = {
        std::string("\xFF\xFE" "1\0" "6\0" "0\0" "0\0" "0\0" "0\0" "0\0", 16),
        std::string("\xFE\xFF" "\0" "1" "\0" "6", 6),
        "\xFF\xFE",
    };
    for (const std::string& block : blocks) {
        EXPECT_EQ(readBlock(block).refusal, BlockRefusal::Utf16);
        EXPECT_TRUE(readBlock(block).stocks.empty());
        for (MergeOperation operation : kOperations) {
            const BlockEdit edit = editBlock(block, operation, codes({"1600000"}));
            EXPECT_EQ(edit.refusal, BlockRefusal::Utf16);
            // Empty bytes do not by themselves mean a refusal, since an intersection with an empty
            // file gives them too. A caller has to look at refusal before it writes the bytes, or
            // a refused block would be emptied.
            EXPECT_TRUE(edit.bytes.empty());
        }
    }
}

TEST(BlockTarget, SourceCodesNoBlockLineHoldsAreLeftOut) {
    // In turn: an extension market, two market numbers no block line has, a code of five digits, a
    // code with a letter, and last the only one that fits a block line. Keep that one last, as the
    // difference below cuts it off by position.
    const std::vector<StockCode> source = {
        {31, true, "00700"},  {3, false, "600000"}, {-1, false, "600000"},
        {1, false, "60000"},  {1, false, "60000A"}, {0, false, "000001"},
    };
    const BlockEdit overwrite = editBlock("1600000\r\n", Overwrite, source);
    EXPECT_EQ(overwrite.bytes, "0000001\r\n");
    EXPECT_EQ(overwrite.skippedSource, 5u);
    // Left out of the match too: a difference from them alone removes nothing.
    const BlockEdit difference =
        editBlock("1600000\r\n", Difference, {source.begin(), source.end() - 1});
    // Two of the five codes left are 600000 under markets 3 and -1. A match by code alone, without
    // the market, would have removed 1600000 here.
    EXPECT_EQ(difference.bytes, "1600000\r\n");
    EXPECT_EQ(difference.skippedSource, 5u);
}

TEST(BlockTarget, ReadGivesTheCodeLinesInOrder) {
    const BlockRead read = readBlock(kMixed);
    EXPECT_EQ(read.refusal, BlockRefusal::None);
    EXPECT_EQ(joined(read.stocks), "1600000 0000001 1600000 2830799");
    EXPECT_EQ(read.counts.members, 4u);
    // The two names are easy to mix up: read.stocks has an entry for each code line, four here
    // with the repeat, while counts.stocks counts the different ones, three.
    EXPECT_EQ(read.counts.stocks, 3u);
    EXPECT_EQ(read.counts.repeats, 1u);
    EXPECT_EQ(read.unreadLines, 4u);
    // Entry 3 comes from the block's last line, which has no end, so this also shows that such a
    // line is read. Its first digit, 2, is the market.
    EXPECT_EQ(read.stocks[3].tdxMarket, 2);
    EXPECT_FALSE(read.stocks[3].extension);
    EXPECT_EQ(read.stocks[3].code, "830799");

    const BlockRead empty = readBlock("");
    EXPECT_EQ(empty.refusal, BlockRefusal::None);
    EXPECT_EQ(empty.counts.members, 0u);
    EXPECT_EQ(empty.unreadLines, 0u);
}

// A block holds the same stocks as a target as it gives as a source: its
// lines split where the list reader splits them, a lone CR included.
TEST(BlockTarget, ReadAsTheListReaderReadsCodeLines) {
    // Only lines that both readers treat alike belong here. The list reader also takes forms such
    // as SZ000001, as BlockRunTest.cpp shows, while a block leaves SH600000 unread, so such a line
    // would make the two results differ.
    const std::string blocks[] = {
        "1600000\r\n0000001\r\n",
        "1600000\r0000001\r\r\n2830799",
        "1600000\n\r0000001\r\n\n1600000\r",
        "\xEF\xBB\xBF" "1600000\n0000001",
        kHeader + "\r\n1600000\r\n" + kHeader + "\r\n0000001\r\n",
    };
    for (const std::string& block : blocks) {
        SCOPED_TRACE(block);
        std::vector<StockCode> listed;
        for (const ListedCode& code : parseCodeList(block, CodeListOptions{}).codes) {
            listed.push_back(code.code);
        }
        EXPECT_EQ(joined(readBlock(block).stocks), joined(listed));
    }
}

// A block written from stocks, as the tool exports a pool, and merged back.
TEST(BlockTarget, ExportedBlockMergesBackToTheSameStocks) {
    const std::vector<StockCode> stocks = codes({"1600000", "0000001", "2830799", "0300750"});
    std::string exported;
    for (const StockCode& code : stocks) exported += blockLine(code) + "\r\n";

    const BlockRead read = readBlock(exported);
    EXPECT_EQ(joined(read.stocks), joined(stocks));
    // Difference is missing because a block minus its own stocks has no code lines left. Append
    // leaves the bytes unchanged only because the exported stocks have no repeat, which it would
    // drop.
    for (MergeOperation operation : {Overwrite, Append, Intersection}) {
        SCOPED_TRACE(static_cast<int>(operation));
        const BlockEdit edit = editBlock(exported, operation, read.stocks);
        EXPECT_EQ(edit.bytes, exported);
        EXPECT_EQ(countsOf(edit), "A=4 B=4 X=0 Y=0 R=0 R'=0 K=0");
    }

    // Into another block: overwrite gives exactly the stocks, append them
    // behind the block's own.
    const std::string other = "HDR\r\n0000001\r\n1688981\r\n";
    EXPECT_EQ(joined(readBlock(editBlock(other, Overwrite, read.stocks).bytes).stocks),
              joined(stocks));
    // 0000001 is in both, so it keeps its place in the block and is not added again; the other
    // three follow in the order of the source. HDR does not show, as readBlock gives only code
    // lines.
    EXPECT_EQ(joined(readBlock(editBlock(other, Append, read.stocks).bytes).stocks),
              "0000001 1688981 1600000 2830799 0300750");
}

}  // namespace
}  // namespace cobranth
