// Member keys, their equality and their reading; request rows.
#include <gtest/gtest.h>

#include "merge/MemberKey.h"
#include "merge/copyCatalogueRow.h"
#include "support/PoolFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

using testing::children;
using testing::poolFile;
using testing::poolPath;

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

TEST(MemberKey, EqualWhenBothTextsAgreeBytewise) {
    struct {
        MemberKey a, b;
        bool equal;
    } const cases[] = {
        {{"1", "600000", 0}, {"1", "600000", 1}, true},  // mark takes no part
        {{"", "", 0}, {"", "", 0}, true},
        {{"0", "600000", 0}, {"1", "600000", 0}, false},
        {{"1", "600000", 0}, {"1", "600001", 0}, false},
        {{"", "ab", 0}, {"", "AB", 0}, false},
        {{"", "60000", 0}, {"", "600000", 0}, false},
        {{"1", "", 0}, {"", "1", 0}, false},
        {{"", "\xD7\xB4", 0}, {"", "\xD7\xB5", 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.firstKey << "/" << c.a.secondKey;
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(MemberKey, ReadsEveryChildByPositionFromOne) {
    XmlDocument document;
    ASSERT_TRUE(document.openBytes(
        poolFile(Tdx, children(Tdx, "L|stk code=7 setcode=1|item setcode=0|stk label=9"))));
    int reads = 0;
    // One position past the last child reads as empty.
    MemberKeyList keys = readMemberKeys(document, poolPath(Tdx, 1), 5, Tdx, [&reads] { ++reads; });
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(reads, 5);
    const std::pair<const char*, const char*> expected[] = {
        {"", ""}, {"1", "7"}, {"0", ""}, {"", ""}, {"", ""}};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(keys[i].firstKey, expected[i].first);
        EXPECT_EQ(keys[i].secondKey, expected[i].second);
        EXPECT_EQ(keys[i].mark, 0);
    }
}

TEST(MemberKey, DzhKeyIsTheLabelAlone) {
    XmlDocument document;
    ASSERT_TRUE(document.openBytes(
        poolFile(Dzh, children(Dzh, "item setcode=1 code=2 label=&amp;x|stk p=1 t=2"))));
    MemberKeyList keys = readMemberKeys(document, poolPath(Dzh, 1), 2, Dzh);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].firstKey, "");
    EXPECT_EQ(keys[0].secondKey, "&x");
    EXPECT_EQ(keys[1].secondKey, "");
    EXPECT_TRUE(readMemberKeys(document, poolPath(Dzh, 1), 0, Dzh).empty());
    EXPECT_EQ(readMemberKeys(document, "@1/@7", 2, Dzh)[1].secondKey, "");
}

TEST(CopyCatalogueRow, IndependentCopyOfRowK) {
    PoolCatalogue catalogue;
    catalogue.append(PoolRow{"", "@1/@1/@2/@1", "pool", "1", "8", "a"});
    catalogue.append(PoolRow{"", "@1/@1/@2/@2", "pool", "2", "8", "b"});
    PoolRow copy = copyCatalogueRow(catalogue, 2);
    EXPECT_EQ(copy.poolPath, "@1/@1/@2/@2");
    EXPECT_EQ(copy.caption, "b");
    copy.filePath = "x.xml";
    copy.caption = "changed";
    EXPECT_TRUE(catalogue.row(2).filePath.empty());
    EXPECT_EQ(catalogue.row(2).caption, "b");
    EXPECT_TRUE(copyCatalogueRow(catalogue, 0).poolPath.empty());
    EXPECT_TRUE(copyCatalogueRow(catalogue, 3).poolPath.empty());
}

}  // namespace
}  // namespace cobranth
