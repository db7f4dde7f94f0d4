// The catalogue loader on the hand-written fixture files: lines and rows, in
// file order, handed over together after one clear.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PoolTestSupport.h"
#include "pool/loadPoolCatalogue.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::element;
using testing::fixturePath;
using testing::gbkLine;
using testing::layoutFile;
using testing::listedPools;
using testing::poolPath;
using testing::poolPaths;
using testing::RecordingSink;
using testing::stateType;
using testing::TempDir;
using Texts = std::vector<std::string>;

// Captions as GBK bytes.
const std::string kZiXuanGu = "\xD7\xD4\xD1\xA1\xB9\xC9";    // 自选股
const std::string kQiangShiGu = "\xC7\xBF\xCA\xC6\xB9\xC9";  // 强势股
const std::string kGuanCha = "\xB9\xDB\xB2\xEC";             // 观察
const std::string kWuBianHao = "\xCE\xDE\xB1\xE0\xBA\xC5";   // 无编号

// The expected values describe the fixture: five pools, of which three are listed. Status, lines,
// paths and row fields are checked separately, because the sink keeps display lines and catalogue
// rows in two containers that must stay parallel.
TEST(LoadPoolCatalogue, TdxStatePoolsInFileOrder) {
    RecordingSink sink;
    EXPECT_EQ(
        loadPoolCatalogue(fixturePath("pool/tdx_pools.xml"), sink, PoolFormat::TdxStatePool).status,
        XmlStatus::Ok);
    const Texts& lines = sink.lines;
    const PoolCatalogue& catalogue = sink.catalogue;

    // Pools 1, 3 and 4 of five are state pools; 4 has no "text", 5 no "type".
    EXPECT_EQ(lines, (Texts{gbkLine("1", kZiXuanGu), gbkLine("7", kQiangShiGu), gbkLine("9", "")}));
    // The last step of a path is the pool's position among all pools from 1, not its rank among
    // the listed ones. Pool 2 is passed over but still counts, so the second row ends in @3.
    EXPECT_EQ(poolPaths(catalogue), (Texts{"@1/@1/@2/@1", "@1/@1/@2/@3", "@1/@1/@2/@4"}));
    // Fatal on purpose: rows 2 and 3 are read below, which makes no sense unless they exist.
    ASSERT_EQ(catalogue.rowCount(), 3u);
    // Rows are numbered from 1, so row 2 pairs with lines[1]. It is the pool at position 3, whose
    // id is 7; position, row number and id are three different numbers here.
    const PoolRow& second = catalogue.row(2);
    EXPECT_EQ(second.elementName, "cell");
    EXPECT_EQ(second.poolId, "7");
    EXPECT_EQ(second.poolType, "8");
    EXPECT_EQ(second.caption, kQiangShiGu);
    EXPECT_EQ(catalogue.row(3).caption, "");
    // The loader leaves filePath empty in the rows it hands over.
    for (std::size_t k = 1; k <= catalogue.rowCount(); ++k) {
        EXPECT_TRUE(catalogue.row(k).filePath.empty()) << "row " << k;
    }
}

TEST(LoadPoolCatalogue, DzhStatePoolsWithMissingId) {
    RecordingSink sink;
    loadPoolCatalogue(fixturePath("pool/dzh_pools.xml"), sink, PoolFormat::DzhStatePool);
    const PoolCatalogue& catalogue = sink.catalogue;

    // A pool without an id is still listed. Its line keeps the prefix and the tab with nothing
    // between them, so the caption stays in the same column.
    EXPECT_EQ(sink.lines, (Texts{gbkLine("101", kGuanCha), gbkLine("", kWuBianHao)}));
    EXPECT_EQ(poolPaths(catalogue), (Texts{"@1/@3/@1", "@1/@3/@3"}));
    ASSERT_EQ(catalogue.rowCount(), 2u);
    EXPECT_EQ(catalogue.row(2).poolId, "");
    EXPECT_EQ(catalogue.row(2).poolType, "200");
    EXPECT_EQ(catalogue.row(1).elementName, "pool");
}

// What the user sees and what a run is later checked against: the pool's
// texts as read (references decoded, a missing attribute empty), in the
// window's line "ID：<id><TAB>状态池 <caption>", GBK bytes as in the file.
TEST(LoadPoolCatalogue, RowsAndLinesOfBothLayouts) {
    TempDir dir;
    for (PoolFormat format : {PoolFormat::TdxStatePool, PoolFormat::DzhStatePool}) {
        SCOPED_TRACE(static_cast<int>(format));
        const PoolFormat other = format == PoolFormat::TdxStatePool ? PoolFormat::DzhStatePool
                                                                    : PoolFormat::TdxStatePool;
        const std::string type = stateType(format);
        // The third pool carries the other format's type and must be skipped. The second puts its
        // attributes in another order and uses references, so lookup has to go by name and the
        // texts must come out decoded, as a&b and x<y.
        const auto file = dir.write(
            "pools.xml",
            layoutFile(format,
                       {element("pool", {{"id", "1"}, {"type", type}, {"text", kZiXuanGu}}),
                        element("cell", {{"text", "x&lt;y"}, {"type", type}, {"id", "a&amp;b"}}),
                        element("pool", {{"id", "3"}, {"type", stateType(other)}}),
                        element("pool", {{"type", type}})}));
        RecordingSink sink;
        loadPoolCatalogue(file, sink, format);
        // The literals are split after \xBA because a hex escape takes in every hex digit that
        // follows. Joined, "\xBA1" or "\xBAa" would be read as one longer escape instead of a byte
        // and a character.
        EXPECT_EQ(sink.lines, (Texts{"ID\xA3\xBA"
                                     "1\t\xD7\xB4\xCC\xAC\xB3\xD8 \xD7\xD4\xD1\xA1\xB9\xC9",
                                     "ID\xA3\xBA"
                                     "a&b\t\xD7\xB4\xCC\xAC\xB3\xD8 x<y",
                                     "ID\xA3\xBA\t\xD7\xB4\xCC\xAC\xB3\xD8 "}));
        const PoolCatalogue& rows = sink.catalogue;
        ASSERT_EQ(rows.rowCount(), 3u);
        // Position 3 is missing since that pool has the other type. For TdxStatePool the paths end
        // in @1/@1/@2/@4, for DzhStatePool in @1/@1/@4, one level less.
        EXPECT_EQ(poolPaths(rows),
                  (Texts{poolPath(format, 1), poolPath(format, 2), poolPath(format, 4)}));
        const PoolRow& second = rows.row(2);
        EXPECT_EQ(second.elementName, "cell");
        EXPECT_EQ(second.poolId, "a&b");
        EXPECT_EQ(second.poolType, type);
        EXPECT_EQ(second.caption, "x<y");
        EXPECT_EQ(rows.row(3).poolId, "");
        EXPECT_EQ(rows.row(3).caption, "");
        // The line can be rebuilt from the row's own fields, so a stored row is enough to compare
        // with what was shown.
        EXPECT_EQ(poolDisplayLine(second.poolId, second.caption), sink.lines[1]);

        // Pool 3 does have the type that the other format looks for, yet nothing is listed. The
        // two layouts hold their pools at different depths, four levels against three, so a
        // matching type in the wrong place does not count.
        EXPECT_TRUE(listedPools(file, other).empty());
    }
}

TEST(LoadPoolCatalogue, EachLoadClearsOnceThenHandsOverEveryPool) {
    RecordingSink sink;
    const auto file = fixturePath("pool/tdx_pools.xml");
    loadPoolCatalogue(file, sink, PoolFormat::TdxStatePool);
    // These must be copies, not references as in the first test: the second load clears and
    // refills the same sink.
    const Texts firstLines = sink.lines;
    const Texts firstPaths = poolPaths(sink.catalogue);

    loadPoolCatalogue(file, sink, PoolFormat::TdxStatePool);
    // Two loads, two clears. Without the second clear the sink would hold six lines instead of
    // three.
    EXPECT_EQ(sink.clears, 2);
    EXPECT_EQ(sink.lines, firstLines);
    EXPECT_EQ(poolPaths(sink.catalogue), firstPaths);
}

// Whatever the second file is, nothing of the first load survives; the
// result says whether the file opened.
TEST(LoadPoolCatalogue, FileWithoutPoolsEmptiesTheSide) {
    TempDir dir;
    const auto missing = dir.file("missing.xml");
    const auto empty = dir.write("empty.xml", "");
    const struct {
        std::filesystem::path file;
        XmlStatus status;
    } cases[] = {
        {fixturePath("pool/tdx_no_pools.xml"), XmlStatus::Ok},
        {fixturePath("pool/broken.xml"), XmlStatus::MismatchedTag},
        {fixturePath("pool/dzh_pools.xml"), XmlStatus::Ok},  // the other format
        {missing, XmlStatus::FileNotFound},
        {empty, XmlStatus::NoRoot},
        {dir.path(), XmlStatus::NotAFile},
        {std::filesystem::path(), XmlStatus::FileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.u8string());
        RecordingSink sink;
        loadPoolCatalogue(fixturePath("pool/tdx_pools.xml"), sink, PoolFormat::TdxStatePool);
        // The sink must be filled first, otherwise finding it empty after the second load would
        // prove nothing.
        ASSERT_EQ(sink.lines.size(), 3u);

        EXPECT_EQ(loadPoolCatalogue(c.file, sink, PoolFormat::TdxStatePool).status, c.status);
        // The clear happens even when the second file is missing, malformed or a directory, so a
        // failed load leaves an empty list rather than the old one.
        EXPECT_EQ(sink.clears, 2);
        EXPECT_TRUE(sink.lines.empty());
        EXPECT_EQ(sink.catalogue.rowCount(), 0u);
    }
}

TEST(LoadPoolCatalogue, AnOpenDocumentListsTheSame) {
    XmlDocument document;
    ASSERT_TRUE(document.open(fixturePath("pool/tdx_pools.xml")));
    RecordingSink fromDocument;
    loadPoolCatalogue(document, fromDocument, PoolFormat::TdxStatePool);
    RecordingSink fromFile;
    loadPoolCatalogue(fixturePath("pool/tdx_pools.xml"), fromFile, PoolFormat::TdxStatePool);
    EXPECT_EQ(fromDocument.lines, fromFile.lines);
    EXPECT_EQ(poolPaths(fromDocument.catalogue), poolPaths(fromFile.catalogue));

    // This document was never opened. Loading it into the sink that still holds three lines shows
    // that the document overload also clears first; it has to come after the comparison above,
    // which needs those lines.
    XmlDocument closed;
    loadPoolCatalogue(closed, fromDocument, PoolFormat::TdxStatePool);
    EXPECT_EQ(fromDocument.clears, 2);
    EXPECT_TRUE(fromDocument.lines.empty());
}

}  // namespace
}  // namespace cobranth

namespace cobranth {
namespace {

// A file read as the other program's: none of the format it is read as, the
// other's all there, so the window can say which 类型 it looks like.
TEST(CountStatePoolsOfBoth, TellsAFileOfTheOtherKind) {
    XmlDocument tdx, dzh;
    ASSERT_TRUE(tdx.open(testing::fixturePath("pool/tdx_pools.xml")));
    ASSERT_TRUE(dzh.open(testing::fixturePath("pool/dzh_pools.xml")));
    const StatePoolsOfBoth tdxAsDzh = countStatePoolsOfBoth(tdx, PoolFormat::DzhStatePool);
    EXPECT_EQ(tdxAsDzh.asFormat, 0u);
    // The same three pools that the first test lists from this fixture, now counted under the
    // format that was not asked for.
    EXPECT_EQ(tdxAsDzh.asOther, 3u);
    const StatePoolsOfBoth dzhAsDzh = countStatePoolsOfBoth(dzh, PoolFormat::DzhStatePool);
    EXPECT_GT(dzhAsDzh.asFormat, 0u);
    EXPECT_EQ(dzhAsDzh.asOther, 0u);
    EXPECT_EQ(otherFormat(PoolFormat::TdxStatePool), PoolFormat::DzhStatePool);
    // With no document open the count is simply zero.
    XmlDocument none;
    EXPECT_EQ(countStatePoolsOfBoth(none, PoolFormat::TdxStatePool).asOther, 0u);
}

}  // namespace
}  // namespace cobranth
