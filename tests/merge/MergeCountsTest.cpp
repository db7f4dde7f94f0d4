// What a run reports it did to the target pool, by stock: the same numbers
// for every operation, and the numbers a user would count in the file
// before and after, repeated lines and leading elements included.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>

#include "RequestRows.h"
#include "merge/MemberKey.h"
#include "merge/PoolChange.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

using testing::children;
using testing::poolFile;
using testing::requestRow;
using testing::TempDir;

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

struct CountCase {
    const char* name;
    PoolFormat format;
    MergeOperation operation;
    const char* target;
    const char* source;
    int before, after, added, removed, repeatsBefore, repeatsAfter;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

// 通达信 members by market and code, for the cases that need other markets.
const char* const kSh600000 = "stk setcode=1 code=600000";
const char* const kSz000001 = "stk setcode=0 code=000001";
const char* const kSz300750 = "stk setcode=0 code=300750";

std::string pool(std::initializer_list<const char*> members) {
    std::string out;
    for (const char* m : members) out += (out.empty() ? "" : "|") + std::string(m);
    return out;
}

class Counts : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counts, AreByStock) {
    const CountCase& c = GetParam();
    TempDir dir;
    const auto target = dir.write("t.xml", poolFile(c.format, children(c.format, c.target)));
    const auto source = dir.write("s.xml", poolFile(c.format, children(c.format, c.source)));
    MergeOutcome outcome;
    ASSERT_TRUE(mergeRows(c.format, requestRow(target, c.format), requestRow(source, c.format),
                          c.operation, &outcome))
        << outcome.reason;
    EXPECT_EQ(outcome.before.members, c.before);
    EXPECT_EQ(outcome.after.members, c.after);
    EXPECT_EQ(outcome.added, c.added);
    EXPECT_EQ(outcome.removed, c.removed);
    EXPECT_EQ(outcome.before.repeats(), c.repeatsBefore);
    EXPECT_EQ(outcome.after.repeats(), c.repeatsAfter);
    EXPECT_EQ(outcome.after.members,
              countPoolMembers(c.format, target, testing::poolPath(c.format, 1)));
}

// Target (1,600000) (1,600000) (0,000001), source (0,300750) (0,300750)
// (1,600000): one stock comes in and one goes with an overwrite; only a
// repeated line goes with an append; one stock goes with a difference.
const std::string kRepeatTarget = pool({kSh600000, kSh600000, kSz000001});
const std::string kRepeatSource = pool({kSz300750, kSz300750, kSh600000});

INSTANTIATE_TEST_SUITE_P(
    Merge, Counts,
    ::testing::Values(
        CountCase{"OverwriteWithTheSameStocks", Tdx, MergeOperation::Overwrite, "L|a|b", "M|a2|b2",
                  2, 2, 0, 0, 0, 0},
        CountCase{"OverwriteWithTheSameStocksDzh", Dzh, MergeOperation::Overwrite, "a|b", "b2|a2",
                  2, 2, 0, 0, 0, 0},
        CountCase{"OverwriteRepeats", Tdx, MergeOperation::Overwrite, kRepeatTarget.c_str(),
                  kRepeatSource.c_str(), 3, 3, 1, 1, 1, 1},
        CountCase{"AppendRepeats", Tdx, MergeOperation::Append, kRepeatTarget.c_str(),
                  kRepeatSource.c_str(), 3, 3, 1, 0, 1, 0},
        CountCase{"IntersectionRepeats", Tdx, MergeOperation::Intersection, kRepeatTarget.c_str(),
                  kRepeatSource.c_str(), 3, 2, 0, 1, 1, 1},
        CountCase{"DifferenceRepeats", Tdx, MergeOperation::Difference, kRepeatTarget.c_str(),
                  kRepeatSource.c_str(), 3, 1, 0, 1, 1, 0},
        // A member with the leading element's key goes with an append as
        // its repeat: that stock leaves the pool's members.
        CountCase{"AppendMemberLikeTheLeadingElement", Tdx, MergeOperation::Append,
                  "lead setcode=1 code=600001|a|b|a2", "c", 3, 2, 1, 1, 1, 0},
        // A first child left that is not named stk leads the pool after the
        // run, and is no member then.
        CountCase{"IntersectionLeavesANewLeadingElement", Tdx, MergeOperation::Intersection,
                  "L|item setcode=1 code=600002|a|b2", "b", 3, 1, 0, 1, 1, 0},
        CountCase{"DifferenceWithAnEmptySourceCountsAsItIs", Dzh, MergeOperation::Difference,
                  "a|a2|b", "", 3, 3, 0, 0, 1, 1},
        CountCase{"OverwriteFromAnEmptyPool", Dzh, MergeOperation::Overwrite, "a|a2|b", "", 3, 0,
                  0, 2, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The counts a person would make from the two files: the pool's members as
// the layout reads them, and the distinct keys among them.
struct Looked {
    int members = 0;
    std::set<std::pair<std::string, std::string>> stocks;
};

Looked look(PoolFormat format, const XmlDocument& document, const std::string& poolPath) {
    const PoolSchema& schema = poolSchema(format);
    const XmlNode node = document.find(poolPath);
    Looked looked;
    const int first = startsWithLeadingElement(format, document, node) ? 2 : 1;
    for (int i = first; i <= document.childCount(node); ++i) {
        std::string setcode, code;
        const XmlNode member = document.child(node, i);
        if (*schema.firstKeyAttribute) document.getAttribute(member, schema.firstKeyAttribute, setcode);
        document.getAttribute(member, schema.secondKeyAttribute, code);
        ++looked.members;
        looked.stocks.emplace(setcode, code);
    }
    return looked;
}

int countIn(const std::set<std::pair<std::string, std::string>>& of,
            const std::set<std::pair<std::string, std::string>>& notIn) {
    int n = 0;
    for (const auto& stock : of) n += notIn.count(stock) == 0;
    return n;
}

// Random pools full of repeats, named and unnamed first children, both
// formats, every operation: the outcome agrees with a count of the files.
TEST(Counts, AgreeWithTheFilesForRandomPools) {
    std::mt19937 random(2027);
    const char* words[] = {"a", "a2", "b", "b2", "c", "d", "a_sz", "E", "L", "M",
                           "item setcode=1 code=600002", "x label=SH600001"};
    const auto randomPool = [&] {
        std::string out;
        const int n = static_cast<int>(random() % 7);
        for (int i = 0; i < n; ++i)
            out += (out.empty() ? "" : "|") + std::string(words[random() % std::size(words)]);
        return out;
    };
    const MergeOperation operations[] = {MergeOperation::Overwrite, MergeOperation::Append,
                                         MergeOperation::Intersection, MergeOperation::Difference};
    TempDir dir;
    for (int round = 0; round < 150; ++round) {
        for (PoolFormat format : {Tdx, Dzh}) {
            const std::string target = randomPool(), source = randomPool();
            const MergeOperation operation = operations[round % 4];
            SCOPED_TRACE(target + " <- " + source + " op " +
                         std::to_string(static_cast<int>(operation)));
            const auto targetFile = dir.write("t.xml", poolFile(format, children(format, target)));
            const auto sourceFile = dir.write("s.xml", poolFile(format, children(format, source)));
            const std::string poolPath = testing::poolPath(format, 1);
            XmlDocument before;
            ASSERT_TRUE(before.open(targetFile));
            const Looked was = look(format, before, poolPath);

            MergeOutcome outcome;
            ASSERT_TRUE(mergeRows(format, requestRow(targetFile, format),
                                  requestRow(sourceFile, format), operation, &outcome))
                << outcome.reason;
            XmlDocument after;
            ASSERT_TRUE(after.open(targetFile));
            const Looked is = look(format, after, poolPath);
            EXPECT_EQ(outcome.before.members, was.members);
            EXPECT_EQ(outcome.before.stocks, static_cast<int>(was.stocks.size()));
            EXPECT_EQ(outcome.after.members, is.members);
            EXPECT_EQ(outcome.after.stocks, static_cast<int>(is.stocks.size()));
            EXPECT_EQ(outcome.added, countIn(is.stocks, was.stocks));
            EXPECT_EQ(outcome.removed, countIn(was.stocks, is.stocks));
        }
    }
}

// An overwrite's count from the keys' prints, for pools large enough to be
// counted another way than small ones: the numbers a set of the keys gives.
TEST(Counts, OfLargePoolsByPrintsAgreeWithSetsOfTheKeys) {
    std::mt19937 random(17);
    for (int round = 0; round < 4; ++round) {
        const int n = round % 2 ? 3000 : 40000;
        std::vector<std::string> before, after;
        for (int i = 0; i < n; ++i) before.push_back(std::to_string(random() % (n * 2)));
        for (int i = 0; i < n + 17; ++i) after.push_back(std::to_string(n + random() % (n * 2)));
        std::vector<std::uint64_t> printsBefore, printsAfter;
        for (const std::string& key : before) printsBefore.push_back(stockPrint("1", key));
        for (const std::string& key : after) printsAfter.push_back(stockPrint("1", key));
        const PoolChange change = changeBetweenPrints(printsBefore, printsAfter);
        const std::set<std::string> was(before.begin(), before.end());
        const std::set<std::string> is(after.begin(), after.end());
        int kept = 0;
        for (const std::string& key : is) kept += was.count(key) != 0;
        EXPECT_EQ(change.before.members, n);
        EXPECT_EQ(change.after.members, n + 17);
        EXPECT_EQ(change.before.stocks, static_cast<int>(was.size()));
        EXPECT_EQ(change.after.stocks, static_cast<int>(is.size()));
        EXPECT_EQ(change.added, static_cast<int>(is.size()) - kept);
        EXPECT_EQ(change.removed, static_cast<int>(was.size()) - kept);
    }
    // The texts of a key apart: "a" + "bc" is not "ab" + "c"; nor a text
    // with a zero byte more.
    EXPECT_NE(stockPrint("a", "bc"), stockPrint("ab", "c"));
    EXPECT_NE(stockPrint("", std::string("1\0", 2)), stockPrint("", "1"));
}

}  // namespace
}  // namespace cobranth
