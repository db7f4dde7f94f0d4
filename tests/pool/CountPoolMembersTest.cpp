// Member counts read from disk, with and without a leading element.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pool/PoolCatalogue.h"
#include "pool/countPoolMembers.h"
#include "pool/loadPoolCatalogue.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::fixturePath;
using testing::TempDir;

constexpr PoolFormat kTdx = PoolFormat::TdxStatePool;
constexpr PoolFormat kDzh = PoolFormat::DzhStatePool;

struct CountCase {
    const char* what;
    const char* children;  // the pool element's content
    int tdx;               // counted as TdxStatePool
    int dzh;               // the same pool counted as DzhStatePool
};

const CountCase kCountCases[] = {
    {"three stk", "<stk/><stk/><stk/>", 3, 3},
    {"leading element and two stk", "<head/><stk/><stk/>", 2, 3},
    {"only a leading element", "<head/>", 0, 1},
    {"no children", "", 0, 0},
    {"text but no children", "words", 0, 0},
    {"stk then another name", "<stk/><other/>", 2, 2},
    {"Stk in other letter case leads", "<Stk/><stk/>", 1, 2},
    {"four children of any names", "<a/><stk/><b/><c/>", 3, 4},
    {"grandchildren are not counted", "<stk><stk/><stk/></stk>", 1, 1},
};

TEST(CountPoolMembers, LeadingElementRule) {
    TempDir dir;
    int n = 0;
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.what);
        // The count reaches the pool by path alone, so one file serves both formats.
        const auto file = dir.write(
            "case" + std::to_string(n++) + ".xml",
            std::string("<r><a><cells><p type=\"8\">") + c.children + "</p></cells></a></r>");
        EXPECT_EQ(countPoolMembers(kTdx, file, "@1/@1/@1/@1"), c.tdx);
        EXPECT_EQ(countPoolMembers(kDzh, file, "@1/@1/@1/@1"), c.dzh);
    }
}

TEST(CountPoolMembers, FixturePoolsByCatalogueRow) {
    struct {
        PoolFormat format;
        const char* file;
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

TEST(CountPoolMembers, UnreachablePoolCountsZero) {
    TempDir dir;
    const auto good = fixturePath("pool/tdx_pools.xml");
    EXPECT_EQ(countPoolMembers(kTdx, good, "@1/@1/@2/@9"), 0);  // beyond the pools
    EXPECT_EQ(countPoolMembers(kTdx, good, ""), 0);
    EXPECT_EQ(countPoolMembers(kTdx, good, "@1/@1/@2/@1/"), 0);  // "//" is no path
    EXPECT_EQ(countPoolMembers(static_cast<PoolFormat>(3), good, "@1/@1/@2/@1"), 0);
    EXPECT_EQ(countPoolMembers(kTdx, dir.file("missing.xml"), "@1/@1/@2/@1"), 0);
    EXPECT_EQ(countPoolMembers(kTdx, fixturePath("pool/broken.xml"), "@1/@1"), 0);
    EXPECT_EQ(countPoolMembers(kTdx, dir.path(), "@1/@1/@2/@1"), 0);
}

TEST(CountPoolMembers, FileDeletedAfterLoading) {
    TempDir dir;
    const auto file = dir.write("pools.xml", testing::readBytes(fixturePath("pool/tdx_pools.xml")));
    PoolCatalogue catalogue;
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(file, filler, kTdx);
    ASSERT_EQ(catalogue.rowCount(), 3u);
    ASSERT_EQ(countPoolMembers(kTdx, file, catalogue.row(2).poolPath), 3);

    std::filesystem::remove(file);
    EXPECT_EQ(countPoolMembers(kTdx, file, catalogue.row(2).poolPath), 0);
}

TEST(CountPoolMembers, ReadsTheFileAsItIsNow) {
    TempDir dir;
    const auto file = dir.write("pool.xml", "<r><cells><p type=\"200\"><s/></p></cells></r>");
    EXPECT_EQ(countPoolMembers(kDzh, file, "@1/@1/@1"), 1);
    testing::writeBytes(file, "<r><cells><p type=\"200\"><s/><s/><s/></p></cells></r>");
    EXPECT_EQ(countPoolMembers(kDzh, file, "@1/@1/@1"), 3);
}

}  // namespace
}  // namespace cobranth
