// Member counts read from disk, with and without a leading element.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pool/PoolCatalogue.h"
#include "pool/countPoolMembers.h"
#include "pool/loadPoolCatalogue.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::children;
using testing::fixturePath;
using testing::layoutFile;
using testing::Node;
using testing::numberedPoolsFile;
using testing::poolFile;
using testing::poolPath;
using testing::TempDir;
using testing::withChildren;

// Checks the number countPoolMembers returns for one pool, given a format, a file and the pool's
// path. The tests write small files to a temporary directory or use the fixtures, then count by a
// path that is either built with poolPath or taken from a catalogue that loadPoolCatalogue has
// just filled. The format decides whether a leading element is left out. Later tests cover input
// that yields 0 and a file that changes between two counts.
constexpr PoolFormat kTdx = PoolFormat::TdxStatePool;
constexpr PoolFormat kDzh = PoolFormat::DzhStatePool;

struct CountCase {
    const char* what;
    const char* children;  // the pool's children, compact (support/PoolFiles.h)
    const char* content;   // or its raw content, for what no saved file holds
    int tdx;               // counted as TdxStatePool
    int dzh;               // the same pool counted as DzhStatePool
};

// As DzhStatePool every direct child counts, whatever its name. As TdxStatePool the first child is
// left out unless it is named exactly stk: x|stk|y|z gives 3 and 4, while stk|other gives 2 and 2
// because only the first name matters.
const CountCase kCountCases[] = {
    {"three stk", "stk|stk|stk", "", 3, 3},
    {"leading element and two stk", "head|stk|stk", "", 2, 3},
    {"only a leading element", "head", "", 0, 1},
    {"no children", "", "", 0, 0},
    {"text but no children", "", "words", 0, 0},
    {"stk then another name", "stk|other", "", 2, 2},
    {"Stk in other letter case leads", "Stk|stk", "", 1, 2},
    {"four children of any names", "x|stk|y|z", "", 3, 4},
    {"grandchildren are not counted", "", "<stk><stk/><stk/></stk>", 1, 1},
};

TEST(CountPoolMembers, LeadingElementRule) {
    TempDir dir;
    int n = 0;
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.what);
        // The count reaches the pool by path alone, so one file serves both formats.
        Node pool =
            withChildren(Node{"p", {{"type", "8"}}, {}, c.content}, children(kTdx, c.children));
        const auto file =
            dir.write("case" + std::to_string(n++) + ".xml", layoutFile(kTdx, {pool}));
        EXPECT_EQ(countPoolMembers(kTdx, file, poolPath(kTdx, 1)), c.tdx);
        // Only the format argument changes. The path stays the TdxStatePool one because the file
        // was written in that layout.
        EXPECT_EQ(countPoolMembers(kDzh, file, poolPath(kTdx, 1)), c.dzh);
    }
}

TEST(CountPoolMembers, EveryListedPoolOfBothFormats) {
    TempDir dir;
    for (PoolFormat format : {kTdx, kDzh}) {
        const auto file = dir.write("pools.xml", numberedPoolsFile(format, "T", {3, 0, 5}));
        PoolCatalogue catalogue;
        CatalogueFiller filler(catalogue);
        loadPoolCatalogue(file, filler, format);
        ASSERT_EQ(catalogue.rowCount(), 3u);
        const int counts[] = {3, 0, 5};
        for (std::size_t k = 1; k <= 3; ++k) {
            EXPECT_EQ(countPoolMembers(format, file, catalogue.row(k).poolPath), counts[k - 1])
                << "row " << k;
        }
    }
}

TEST(CountPoolMembers, FixturePoolsByCatalogueRow) {
    struct {
        PoolFormat format;
        const char* file;
        // Expected counts by row; -1 fills the place of a third row that the DzhStatePool fixture
        // does not list.
        int counts[3];
    } fixtures[] = {
        {kTdx, "pool/tdx_pools.xml", {4, 3, 0}},
        {kDzh, "pool/dzh_pools.xml", {4, 2, -1}},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        PoolCatalogue catalogue;
        CatalogueFiller filler(catalogue);
        const auto file = fixturePath(f.file);
        loadPoolCatalogue(file, filler, f.format);
        for (std::size_t k = 1; k <= catalogue.rowCount(); ++k) {
            EXPECT_EQ(countPoolMembers(f.format, file, catalogue.row(k).poolPath), f.counts[k - 1])
                << "row " << k;
        }
    }
}

// Each failure gives 0, the same value as a pool without members, so a caller cannot tell the two
// apart from the count.
TEST(CountPoolMembers, UnreachablePoolCountsZero) {
    TempDir dir;
    const auto good = fixturePath("pool/tdx_pools.xml");
    EXPECT_EQ(countPoolMembers(kTdx, good, "@1/@1/@2/@9"), 0);  // beyond the pools
    EXPECT_EQ(countPoolMembers(kTdx, good, ""), 0);
    EXPECT_EQ(countPoolMembers(kTdx, good, "@1/@1/@2/@1/"), 0);  // "//" is no path
    // File and path are good ones that count 4 as TdxStatePool, so the 0 comes from the format
    // value alone.
    EXPECT_EQ(countPoolMembers(static_cast<PoolFormat>(3), good, "@1/@1/@2/@1"), 0);
    EXPECT_EQ(countPoolMembers(kTdx, dir.file("missing.xml"), "@1/@1/@2/@1"), 0);
    EXPECT_EQ(countPoolMembers(kTdx, fixturePath("pool/broken.xml"), "@1/@1"), 0);
    EXPECT_EQ(countPoolMembers(kTdx, dir.path(), "@1/@1/@2/@1"), 0);
}

TEST(CountPoolMembers, FileDeletedAfterLoading) {
    TempDir dir;
    // Works on a copy, so that removing the file leaves the shared fixture in place.
    const auto file = dir.write("pools.xml", testing::readBytes(fixturePath("pool/tdx_pools.xml")));
    PoolCatalogue catalogue;
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(file, filler, kTdx);
    ASSERT_EQ(catalogue.rowCount(), 3u);
    // Proves that the path counts 3 while the file exists, so the 0 below is due to the removal.
    ASSERT_EQ(countPoolMembers(kTdx, file, catalogue.row(2).poolPath), 3);

    std::filesystem::remove(file);
    EXPECT_EQ(countPoolMembers(kTdx, file, catalogue.row(2).poolPath), 0);
}

TEST(CountPoolMembers, ReadsTheFileAsItIsNow) {
    TempDir dir;
    const auto file = dir.write("pool.xml", poolFile(kDzh, children(kDzh, "a")));
    EXPECT_EQ(countPoolMembers(kDzh, file, poolPath(kDzh, 1)), 1);
    // Same file name and pool path with new content: a count remembered from the first call would
    // still give 1.
    testing::writeBytes(file, poolFile(kDzh, children(kDzh, "a|b|c")));
    EXPECT_EQ(countPoolMembers(kDzh, file, poolPath(kDzh, 1)), 3);
}

}  // namespace
}  // namespace cobranth
