// The catalogue loader on the hand-written fixture files: lines, rows, and
// the two kept in step at every pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PoolTestSupport.h"
#include "pool/EventPump.h"
#include "pool/loadPoolCatalogue.h"
#include "support/FakeControls.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::FakeList;
using testing::fixturePath;
using testing::gbkLine;
using testing::poolPaths;
using testing::TempDir;
using Texts = std::vector<std::string>;

// Captions as GBK bytes.
const std::string kZiXuanGu = "\xD7\xD4\xD1\xA1\xB9\xC9";    // 自选股
const std::string kQiangShiGu = "\xC7\xBF\xCA\xC6\xB9\xC9";  // 强势股
const std::string kGuanCha = "\xB9\xDB\xB2\xEC";             // 观察
const std::string kWuBianHao = "\xCE\xDE\xB1\xE0\xBA\xC5";   // 无编号

TEST(LoadPoolCatalogue, TdxStatePoolsInFileOrder) {
    FakeList list;
    PoolCatalogue catalogue;
    loadPoolCatalogue(fixturePath("pool/tdx_pools.xml"), list, catalogue, PoolFormat::TdxStatePool);

    // Pools 1, 3 and 4 of five are state pools; 4 has no "text", 5 no "type".
    EXPECT_EQ(list.lines,
              (Texts{gbkLine("1", kZiXuanGu), gbkLine("7", kQiangShiGu), gbkLine("9", "")}));
    EXPECT_EQ(poolPaths(catalogue), (Texts{"@1/@1/@2/@1", "@1/@1/@2/@3", "@1/@1/@2/@4"}));
    ASSERT_EQ(catalogue.rowCount(), 3u);
    const PoolRow& second = catalogue.row(2);
    EXPECT_EQ(second.elementName, "cell");
    EXPECT_EQ(second.poolId, "7");
    EXPECT_EQ(second.poolType, "8");
    EXPECT_EQ(second.caption, kQiangShiGu);
    EXPECT_EQ(catalogue.row(3).caption, "");
    for (std::size_t k = 1; k <= catalogue.rowCount(); ++k) {
        EXPECT_TRUE(catalogue.row(k).filePath.empty()) << "row " << k;
    }
}

TEST(LoadPoolCatalogue, DzhStatePoolsWithMissingId) {
    FakeList list;
    PoolCatalogue catalogue;
    loadPoolCatalogue(fixturePath("pool/dzh_pools.xml"), list, catalogue, PoolFormat::DzhStatePool);

    EXPECT_EQ(list.lines, (Texts{gbkLine("101", kGuanCha), gbkLine("", kWuBianHao)}));
    EXPECT_EQ(poolPaths(catalogue), (Texts{"@1/@3/@1", "@1/@3/@3"}));
    ASSERT_EQ(catalogue.rowCount(), 2u);
    EXPECT_EQ(catalogue.row(2).poolId, "");
    EXPECT_EQ(catalogue.row(2).poolType, "200");
    EXPECT_EQ(catalogue.row(1).elementName, "pool");
}

TEST(LoadPoolCatalogue, DisplayLineBytes) {
    EXPECT_EQ(poolDisplayLine("12", "ab"),
              "ID\xA3\xBA"
              "12\t\xD7\xB4\xCC\xAC\xB3\xD8 ab");
    EXPECT_EQ(poolDisplayLine("", ""), "ID\xA3\xBA\t\xD7\xB4\xCC\xAC\xB3\xD8 ");
}

TEST(LoadPoolCatalogue, ReloadingReplacesRatherThanAppends) {
    FakeList list;
    PoolCatalogue catalogue;
    const auto file = fixturePath("pool/tdx_pools.xml");
    loadPoolCatalogue(file, list, catalogue, PoolFormat::TdxStatePool);
    const Texts firstLines = list.lines;
    const Texts firstPaths = poolPaths(catalogue);
    list.userSelects(1);

    loadPoolCatalogue(file, list, catalogue, PoolFormat::TdxStatePool);
    EXPECT_EQ(list.lines, firstLines);
    EXPECT_EQ(poolPaths(catalogue), firstPaths);
    EXPECT_EQ(list.selectedIndex(), -1);
}

// Whatever the second file is, nothing of the first load survives.
TEST(LoadPoolCatalogue, FileWithoutPoolsEmptiesBothSides) {
    TempDir dir;
    const auto missing = dir.file("missing.xml");
    const auto empty = dir.write("empty.xml", "");
    const std::filesystem::path cases[] = {
        fixturePath("pool/tdx_no_pools.xml"),
        fixturePath("pool/broken.xml"),
        fixturePath("pool/dzh_pools.xml"),  // the other format
        missing,
        empty,
        dir.path(),  // a directory
        std::filesystem::path(),
    };
    for (const auto& file : cases) {
        SCOPED_TRACE(file.u8string());
        FakeList list;
        PoolCatalogue catalogue;
        loadPoolCatalogue(fixturePath("pool/tdx_pools.xml"), list, catalogue,
                          PoolFormat::TdxStatePool);
        ASSERT_EQ(list.count(), 3);

        loadPoolCatalogue(file, list, catalogue, PoolFormat::TdxStatePool);
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(catalogue.rowCount(), 0u);
    }
}

// What the pause hook sees of the side being loaded.
struct PauseProbe {
    const FakeList* list = nullptr;
    const PoolCatalogue* catalogue = nullptr;
    int pauses = 0;
    int outOfStep = 0;
};
PauseProbe g_probe;

void probePause() {
    PauseProbe& p = g_probe;
    p.pauses += 1;
    const PoolCatalogue& c = *p.catalogue;
    const bool inStep = p.list->count() == static_cast<int>(c.rowCount()) &&
                        c.rowCount() == static_cast<std::size_t>(p.pauses) &&
                        p.list->lines.back() == poolDisplayLine(c.row(c.rowCount()).poolId,
                                                                c.row(c.rowCount()).caption);
    if (!inStep) p.outOfStep += 1;
}

class LoadPoolCataloguePauses : public ::testing::Test {
protected:
    void SetUp() override {
        g_probe = PauseProbe{&list, &catalogue};
        previous_ = setEventPump(&probePause);
    }
    void TearDown() override { setEventPump(previous_); }

    FakeList list;
    PoolCatalogue catalogue;

private:
    EventPump previous_ = nullptr;
};

TEST_F(LoadPoolCataloguePauses, OnePausePerListedPoolInStep) {
    loadPoolCatalogue(fixturePath("pool/tdx_pools.xml"), list, catalogue, PoolFormat::TdxStatePool);
    EXPECT_EQ(g_probe.pauses, 3);
    EXPECT_EQ(g_probe.outOfStep, 0);

    g_probe.pauses = 0;
    loadPoolCatalogue(fixturePath("pool/dzh_pools.xml"), list, catalogue, PoolFormat::DzhStatePool);
    EXPECT_EQ(g_probe.pauses, 2);
    EXPECT_EQ(g_probe.outOfStep, 0);
}

TEST_F(LoadPoolCataloguePauses, NoPauseWithoutStatePools) {
    loadPoolCatalogue(fixturePath("pool/tdx_no_pools.xml"), list, catalogue,
                      PoolFormat::TdxStatePool);
    loadPoolCatalogue(fixturePath("pool/tdx_pools.xml"), list, catalogue, PoolFormat::DzhStatePool);
    EXPECT_EQ(g_probe.pauses, 0);
}

}  // namespace
}  // namespace cobranth
