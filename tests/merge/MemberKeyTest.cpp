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

// One list holding both keys, so the comparison is the one the runs make.
bool equalKeys(std::string_view firstA, std::string_view secondA, std::string_view firstB,
               std::string_view secondB) {
    MemberKeys keys;
    keys.append(firstA, secondA);
    keys.append(firstB, secondB);
    return sameKey(keys, 0, keys, 1);
}

// Each pair is compared in both directions, so equality must be symmetric as well as bytewise. The
// rows "1","" against "","1" and "a","bc" against "ab","c" join to the same characters, so they
// come out unequal only if the boundary between first and second text counts.
TEST(MemberKey, EqualWhenBothTextsAgreeBytewise) {
    struct {
        const char *firstA, *secondA, *firstB, *secondB;
        bool equal;
    } const cases[] = {
        {"1", "600000", "1", "600000", true},
        {"", "", "", "", true},
        {"0", "600000", "1", "600000", false},
        {"1", "600000", "1", "600001", false},
        {"", "ab", "", "AB", false},
        {"", "60000", "", "600000", false},
        {"1", "", "", "1", false},
        {"a", "bc", "ab", "c", false},
        {"", "\xD7\xB4", "", "\xD7\xB5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equalKeys(c.firstA, c.secondA, c.firstB, c.secondB), c.equal)
            << c.firstA << "/" << c.secondA;
        EXPECT_EQ(equalKeys(c.firstB, c.secondB, c.firstA, c.secondA), c.equal);
    }
    // The explicit length 3 carries the zero byte and the byte after it. Built from a plain C
    // string, both texts would end at "a" and compare equal.
    EXPECT_FALSE(equalKeys("", std::string("a\0b", 3), "", std::string("a\0c", 3)));
    EXPECT_TRUE(equalKeys(std::string("\0", 1), "", std::string("\0", 1), ""));
}

TEST(MemberKey, ReadsEveryChildInPositionOrder) {
    XmlDocument document;
    // Five children go in, the first and the "item" among them, and each yields a key whatever its
    // name. The first text comes from setcode and the second from code, however the attributes are
    // ordered: "code=7 setcode=1" reads as "1","7". A missing attribute reads as empty text.
    ASSERT_TRUE(document.openBytes(poolFile(
        Tdx, children(Tdx, "L|stk code=7 setcode=1|item setcode=0|stk label=9|stk code=&#54;0"))));
    int reads = 0;
    const MemberKeys keys =
        readMemberKeys(document, document.find(poolPath(Tdx, 1)), Tdx, [&reads] { ++reads; });
    ASSERT_EQ(keys.size(), 5u);
    // The callback runs once per child read, including children without any key attribute.
    EXPECT_EQ(reads, 5);
    // A reference the reader leaves undecoded is part of the text as read.
    const std::pair<const char*, const char*> expected[] = {
        {"", ""}, {"1", "7"}, {"0", ""}, {"", ""}, {"", "&#54;0"}};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(keys.first(i), expected[i].first);
        EXPECT_EQ(keys.second(i), expected[i].second);
    }
}

TEST(MemberKey, DzhKeyIsTheLabelAlone) {
    XmlDocument document;
    ASSERT_TRUE(document.openBytes(
        poolFile(Dzh, children(Dzh, "item setcode=1 code=2 label=&amp;x|stk p=1 t=2"))));
    // Here setcode and code are ignored and the first text stays empty. The label's &amp; is
    // decoded to "&", unlike the numeric reference in the test above.
    const MemberKeys keys = readMemberKeys(document, document.find(poolPath(Dzh, 1)), Dzh);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.first(0), "");
    EXPECT_EQ(keys.second(0), "&x");
    EXPECT_EQ(keys.second(1), "");
    // A lookup that offers no members gives an empty list, not a failure.
    EXPECT_EQ(readMemberKeys(document, document.find(poolPath(Dzh, 2)), Dzh).size(), 0u);
    EXPECT_EQ(readMemberKeys(document, document.find("@1/@7"), Dzh).size(), 0u);
}

TEST(CopyCatalogueRow, IndependentCopyOfRowK) {
    PoolCatalogue catalogue;
    catalogue.append(PoolRow{"", "@1/@1/@2/@1", "pool", "1", "8", "a"});
    catalogue.append(PoolRow{"", "@1/@1/@2/@2", "pool", "2", "8", "b"});
    // Row numbers start at 1, so 2 is the last row appended.
    PoolRow copy = copyCatalogueRow(catalogue, 2);
    EXPECT_EQ(copy.poolPath, "@1/@1/@2/@2");
    EXPECT_EQ(copy.caption, "b");
    // Writing to the copy and then rereading row 2 shows that they share no text.
    copy.filePath = "x.xml";
    copy.caption = "changed";
    EXPECT_TRUE(catalogue.row(2).filePath.empty());
    EXPECT_EQ(catalogue.row(2).caption, "b");
    // Numbers just outside 1 to 2 give a row with an empty poolPath.
    EXPECT_TRUE(copyCatalogueRow(catalogue, 0).poolPath.empty());
    EXPECT_TRUE(copyCatalogueRow(catalogue, 3).poolPath.empty());
}

}  // namespace
}  // namespace cobranth
