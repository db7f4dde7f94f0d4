// Where each format keeps its pool table and which pools are state pools,
// seen through what the loader lists. (What a member is made of shows in what
// a merge copies and compares: tests/merge.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PoolTestSupport.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::listedPools;
using testing::TempDir;
using Paths = std::vector<std::string>;

// Checks which pools the loader lists for small XML texts, each laid out to meet or miss one rule
// about where the pool table sits or which type marks a state pool. Each text is written to a
// temporary file, loaded through listedPools under the case's format, and the resulting pool paths
// are compared with the expected ones in file order. An empty expected list means that no pool
// qualifies. Two further tests use format values that name no format and fixtures read as the
// wrong format.
struct LayoutCase {
    const char* what;
    PoolFormat format;
    const char* xml;
    Paths listed;
};

constexpr PoolFormat kTdx = PoolFormat::TdxStatePool;
constexpr PoolFormat kDzh = PoolFormat::DzhStatePool;

// A path step @n is the n-th child element of its parent, counting siblings of every name. With an
// x before the table, @1/@1/@2/@2 is the root, its first child, the table as second child there,
// and the second pool. Only the first child named exactly cells is the table; later ones are
// ignored. The type is compared as text, so 08, a padded 8 and 8.0 do not match, and in that case
// just the eighth pool is listed.
const LayoutCase kLayoutCases[] = {
    // TdxStatePool: the table is a child of the root's first child.
    {"tdx table under root's first child",
     kTdx,
     "<r><a><cells><p type=\"8\"/></cells></a></r>",
     {"@1/@1/@1/@1"}},
    {"tdx table as a child of the root", kTdx, "<r><cells><p type=\"8\"/></cells></r>", {}},
    {"tdx table under root's second child",
     kTdx,
     "<r><a/><b><cells><p type=\"8\"/></cells></b></r>",
     {}},
    {"tdx table one level too deep",
     kTdx,
     "<r><a><b><cells><p type=\"8\"/></cells></b></a></r>",
     {}},
    {"tdx table after another child",
     kTdx,
     "<r><a><x/><cells><p type=\"8\"/><p type=\"8\"/></cells></a></r>",
     {"@1/@1/@2/@1", "@1/@1/@2/@2"}},
    {"tdx first cells wins",
     kTdx,
     "<r><a><cells><p type=\"8\"/></cells><cells><p type=\"8\"/><p type=\"8\"/></cells></a></r>",
     {"@1/@1/@1/@1"}},
    {"tdx Cells is not the table",
     kTdx,
     "<r><a><Cells><p type=\"8\"/></Cells><CELLS><p type=\"8\"/></CELLS></a></r>",
     {}},
    {"tdx cells after Cells",
     kTdx,
     "<r><a><Cells><p type=\"8\"/></Cells><cells><p type=\"8\"/></cells></a></r>",
     {"@1/@1/@2/@1"}},
    {"tdx state type exactly 8",
     kTdx,
     "<r><a><cells><p type=\"08\"/><p type=\" 8\"/><p type=\"8 \"/><p type=\"8.0\"/>"
     "<p type=\"200\"/><p/><p type=\"\"/><p type=\"8\"/></cells></a></r>",
     {"@1/@1/@1/@8"}},
    {"tdx names of any kind",
     kTdx,
     "<\xB8\xF9><_d.2-x><cells><stk type=\"8\"/><cells type=\"8\"/><\xB3\xD8 type=\"8\"/>"
     "</cells></_d.2-x></\xB8\xF9>",
     {"@1/@1/@1/@1", "@1/@1/@1/@2", "@1/@1/@1/@3"}},
    {"tdx table without pools", kTdx, "<r><a><cells/></a></r>", {}},
    {"tdx root without children", kTdx, "<r/>", {}},

    // DzhStatePool: the table is a child of the root.
    {"dzh table as a child of the root",
     kDzh,
     "<r><cells><p type=\"200\"/></cells></r>",
     {"@1/@1/@1"}},
    {"dzh table one level too deep", kDzh, "<r><g><cells><p type=\"200\"/></cells></g></r>", {}},
    {"dzh root named cells is not the table", kDzh, "<cells><p type=\"200\"/></cells>", {}},
    {"dzh first cells wins, Cells is not one",
     kDzh,
     "<r><Cells><p type=\"200\"/></Cells><x/><cells><p type=\"200\"/></cells>"
     "<cells><p type=\"200\"/></cells></r>",
     {"@1/@3/@1"}},
    {"dzh state type exactly 200",
     kDzh,
     "<r><cells><p type=\"0200\"/><p type=\" 200\"/><p type=\"200 \"/><p type=\"200.0\"/>"
     "<p type=\"8\"/><p/><p type=\"200\"/></cells></r>",
     {"@1/@1/@7"}},
    {"dzh names of any kind",
     kDzh,
     "<\xB8\xF9><cells><stk type=\"200\"/><\xB3\xD8 type=\"200\"/></cells></\xB8\xF9>",
     {"@1/@1/@1", "@1/@1/@2"}},

    // A pool of the other format.
    {"tdx type in a dzh layout read as dzh", kDzh, "<r><cells><p type=\"8\"/></cells></r>", {}},
    {"dzh type in a tdx layout read as tdx",
     kTdx,
     "<r><a><cells><p type=\"200\"/></cells></a></r>",
     {}},
    {"dzh layout read as tdx", kTdx, "<r><cells><p type=\"8\"/></cells></r>", {}},
    {"tdx layout read as dzh", kDzh, "<r><a><cells><p type=\"200\"/></cells></a></r>", {}},
};

TEST(PoolLayout, PoolTableAndStateTypeRules) {
    TempDir dir;
    int n = 0;
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.what);
        const auto file = dir.write("case" + std::to_string(n++) + ".xml", c.xml);
        // Whole lists are compared, so a missing pool, an extra one or a changed order fails the
        // case.
        EXPECT_EQ(listedPools(file, c.format), c.listed);
    }
}

TEST(PoolLayout, ValueThatIsNoFormatFindsNothing) {
    TempDir dir;
    // Both texts also appear in the case table, where each lists one pool under its own format.
    // The empty lists below are therefore due to the format value alone.
    const auto tdx = dir.write("tdx.xml", "<r><a><cells><p type=\"8\"/></cells></a></r>");
    const auto dzh = dir.write("dzh.xml", "<r><cells><p type=\"200\"/></cells></r>");
    for (int value : {0, 3, -1}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(listedPools(tdx, static_cast<PoolFormat>(value)).empty());
        EXPECT_TRUE(listedPools(dzh, static_cast<PoolFormat>(value)).empty());
    }
}

// The table positions differ as well as the types. The TdxStatePool fixture keeps its table at
// @1/@1/@2, a level below the root's children, and the DzhStatePool one at @1/@3, outside the
// root's first child.
TEST(PoolLayout, FixtureFilesReadAsTheOtherFormatListNothing) {
    EXPECT_TRUE(listedPools(testing::fixturePath("pool/tdx_pools.xml"), kDzh).empty());
    EXPECT_TRUE(listedPools(testing::fixturePath("pool/dzh_pools.xml"), kTdx).empty());
}

}  // namespace
}  // namespace cobranth
