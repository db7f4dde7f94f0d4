// Runs from a pool of one program into a pool of the other: the members made
// in the target's format, those that cannot go left out and named, a stock
// the same on both sides by market and code, and 大智慧's tid never carried
// into another file.
#include <gtest/gtest.h>

#include <string>

#include "RequestRows.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::children;
using testing::poolFile;
using testing::readBytes;
using testing::requestRow;
using testing::TempDir;

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// 通达信 members and what they are as 大智慧 members: the time in China
// Standard Time, the price as written, nothing the program works out.
const std::string kTdxA =
    "stk setcode=1 code=600000 indate=20231114 intime=62000 inprice=9.5 income=1 now=2 rise=3 "
    "volume=4 maxrate=5";
const std::string kTdxAAsDzh = "stk p=9.5 t=1699914000 label=SH600000";
const std::string kTdxB =
    "stk setcode=2 code=830799 indate=20240229 intime=150005 inprice=12 income= now= rise= "
    "volume=";
const std::string kTdxBAsDzh = "stk p=12 t=1709190005 label=BJ830799";
const std::string kTdxExtension =
    "stk setcode=31 code=00700 indate= intime= inprice= income= now= rise= volume=";

// 大智慧 members and what they are as 通达信 members.
const std::string kDzhA = "stk p=9.5 t=1699914000 label=sh600000 tid=7";
const std::string kDzhAAsTdx =
    "stk setcode=1 code=600000 indate=20231114 intime=62000 inprice=9.5 income= now= rise= "
    "volume=";
const std::string kDzhB = "stk p= t=0 label=SZ000001";
const std::string kDzhBAsTdx =
    "stk setcode=0 code=000001 indate= intime= inprice= income= now= rise= volume=";
const std::string kDzhOther = "stk p=1 t=1 label=HK00700";

const std::string kTdxTarget =
    "L|stk setcode=1 code=600000 indate=1 intime=2 inprice=3 income= now= rise= volume=|b";
const std::string kDzhTarget = "stk p=1 t=1700000000 label=sh600000|stk p=2 t=3 label=SZ000001";

struct CrossCase {
    const char* name;
    PoolFormat targetFormat;  // the source is of the other
    MergeOperation operation;
    std::string target, source, expected;
    int before, after, added, removed;
    std::size_t leftOut;
};

void PrintTo(const CrossCase& c, std::ostream* os) { *os << c.name; }

PoolFormat other(PoolFormat format) { return format == Tdx ? Dzh : Tdx; }

MergeOutcome runAcross(const CrossCase& c, TempDir& dir) {
    const PoolFormat from = other(c.targetFormat);
    const auto target = dir.write("t.xml", poolFile(c.targetFormat, children(c.targetFormat, c.target)));
    const auto source = dir.write("s.xml", poolFile(from, children(from, c.source)));
    MergeRequest request;
    request.target = {c.targetFormat, requestRow(target, c.targetFormat), 0};
    request.source = {from, requestRow(source, from), 0};
    request.operation = c.operation;
    return mergePools(request);
}

class CrossFormat : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CrossFormat, Run) {
    const CrossCase& c = GetParam();
    TempDir dir;
    const MergeOutcome outcome = runAcross(c, dir);
    ASSERT_TRUE(outcome.carriedOut()) << outcome.reason;
    EXPECT_EQ(readBytes(dir.file("t.xml")),
              poolFile(c.targetFormat, children(c.targetFormat, c.expected)));
    EXPECT_EQ(outcome.before.members, c.before);
    EXPECT_EQ(outcome.after.members, c.after);
    EXPECT_EQ(outcome.added, c.added);
    EXPECT_EQ(outcome.removed, c.removed);
    EXPECT_EQ(outcome.leftOut.size(), c.leftOut);
}

INSTANTIATE_TEST_SUITE_P(
    Merge, CrossFormat,
    ::testing::Values(
        CrossCase{"TdxIntoDzhOverwrite", Dzh, MergeOperation::Overwrite, kDzhTarget,
                  kTdxA + "|" + kTdxB + "|" + kTdxExtension, kTdxAAsDzh + "|" + kTdxBAsDzh, 2, 2,
                  1, 1, 1},
        // The lower-case label is the stock the source has: it stays as it is.
        CrossCase{"TdxIntoDzhAppend", Dzh, MergeOperation::Append, kDzhTarget,
                  kTdxA + "|" + kTdxB + "|" + kTdxExtension,
                  kDzhTarget + "|" + kTdxBAsDzh, 2, 3, 1, 0, 1},
        CrossCase{"TdxIntoDzhAppendDropsTheTargetsOwnRepeat", Dzh, MergeOperation::Append,
                  "stk p=1 t=2 label=SH600000|stk p=3 t=4 label=sh600000", kTdxB,
                  "stk p=1 t=2 label=SH600000|" + kTdxBAsDzh, 2, 2, 1, 0, 0},
        CrossCase{"TdxIntoDzhIntersection", Dzh, MergeOperation::Intersection, kDzhTarget,
                  kTdxA + "|" + kTdxA, "stk p=1 t=1700000000 label=sh600000", 2, 1, 0, 1, 0},
        CrossCase{"TdxIntoDzhDifference", Dzh, MergeOperation::Difference, kDzhTarget, kTdxA,
                  "stk p=2 t=3 label=SZ000001", 2, 1, 0, 1, 0},
        CrossCase{"DzhIntoTdxOverwrite", Tdx, MergeOperation::Overwrite, kTdxTarget,
                  kDzhA + "|" + kDzhB + "|" + kDzhOther, "L|" + kDzhAAsTdx + "|" + kDzhBAsTdx, 2,
                  2, 1, 1, 1},
        CrossCase{"DzhIntoTdxAppend", Tdx, MergeOperation::Append, kTdxTarget,
                  kDzhA + "|" + kDzhB, kTdxTarget + "|" + kDzhBAsTdx, 2, 3, 1, 0, 0},
        CrossCase{"DzhIntoTdxIntersection", Tdx, MergeOperation::Intersection, kTdxTarget,
                  kDzhA + "|" + kDzhB,
                  "stk setcode=1 code=600000 indate=1 intime=2 inprice=3 income= now= rise= "
                  "volume=",
                  2, 1, 0, 1, 0},
        CrossCase{"DzhIntoTdxDifference", Tdx, MergeOperation::Difference, kTdxTarget,
                  kDzhA + "|" + kDzhOther, "b", 2, 1, 0, 1, 1},
        // Nothing can go, and an append adds nothing: the pool is as it was.
        CrossCase{"AppendOfNothingThatCanGo", Tdx, MergeOperation::Append, kTdxTarget,
                  kDzhOther, kTdxTarget, 2, 2, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Overwrite and intersection from a pool none of whose members can go would
// empty the target pool: refused, the file as it was.
TEST(CrossFormatRun, NothingThatCanGoIsRefusedWhereItWouldEmptyThePool) {
    for (MergeOperation operation : {MergeOperation::Overwrite, MergeOperation::Intersection}) {
        TempDir dir;
        const CrossCase c{"", Tdx, operation, kTdxTarget, kDzhOther + "|" + kDzhOther, "", 0, 0,
                          0, 0, 0};
        const MergeOutcome outcome = runAcross(c, dir);
        EXPECT_EQ(outcome.failure, MergeFailure::NothingTransferable);
        EXPECT_EQ(outcome.side, MergeSide::Source);
        EXPECT_EQ(outcome.leftOut.size(), 2u);
        EXPECT_EQ(readBytes(dir.file("t.xml")), poolFile(Tdx, children(Tdx, kTdxTarget)));
    }
}

TEST(CrossFormatRun, LeftOutMembersAreNamedByTheirKeys) {
    TempDir dir;
    const CrossCase c{"", Dzh, MergeOperation::Append, kDzhTarget, "L|" + kTdxExtension + "|" + kTdxB,
                      "", 0, 0, 0, 0, 0};
    const MergeOutcome outcome = runAcross(c, dir);
    ASSERT_EQ(outcome.leftOut.size(), 1u);
    EXPECT_EQ(outcome.leftOut[0].member, 1);  // the leading element is no member
    EXPECT_EQ(outcome.leftOut[0].what, "setcode 31, code 00700");
    EXPECT_EQ(outcome.leftOut[0].why, TransferRefusal::MarketWithoutLabel);
}

// 通达信 -> 大智慧 -> 通达信 gives back the key, the time and the price.
TEST(CrossFormatRun, RoundTripGivesBackKeyTimeAndPrice) {
    TempDir dir;
    const auto tdx = dir.write("tdx.xml", poolFile(Tdx, children(Tdx, "L|" + kTdxA + "|" + kTdxB)));
    const auto dzh = dir.write("dzh.xml", poolFile(Dzh, children(Dzh, "")));
    const auto back = dir.write("back.xml", poolFile(Tdx, children(Tdx, "L")));
    MergeRequest request;
    request.operation = MergeOperation::Overwrite;
    request.target = {Dzh, requestRow(dzh, Dzh), 0};
    request.source = {Tdx, requestRow(tdx, Tdx), 0};
    ASSERT_TRUE(mergePools(request).carriedOut());
    request.target = {Tdx, requestRow(back, Tdx), 0};
    request.source = {Dzh, requestRow(dzh, Dzh), 0};
    ASSERT_TRUE(mergePools(request).carriedOut());
    EXPECT_EQ(readBytes(back),
              poolFile(Tdx, children(Tdx, "L|stk setcode=1 code=600000 indate=20231114 "
                                          "intime=62000 inprice=9.5 income= now= rise= volume=|"
                                          "stk setcode=2 code=830799 indate=20240229 "
                                          "intime=150005 inprice=12 income= now= rise= volume=")));
}

// A tid names a trade record of its own file: kept when a pool is copied
// within the file, dropped when it goes into another file.
TEST(CrossFormatRun, TidStaysWithinItsFileOnly) {
    const std::string withTid = "stk p=1 t=2 label=SH600000 tid=5 x=1";
    for (MergeOperation operation : {MergeOperation::Overwrite, MergeOperation::Append}) {
        TempDir dir;
        const auto one = dir.write("one.xml", poolFile(Dzh, children(Dzh, ""), children(Dzh, withTid)));
        ASSERT_TRUE(mergeRows(Dzh, requestRow(one, Dzh, 1), requestRow(one, Dzh, 2), operation));
        EXPECT_EQ(readBytes(one),
                  poolFile(Dzh, children(Dzh, withTid), children(Dzh, withTid)));

        const auto target = dir.write("t.xml", poolFile(Dzh, children(Dzh, "")));
        const auto source = dir.write("s.xml", poolFile(Dzh, children(Dzh, withTid)));
        ASSERT_TRUE(mergeRows(Dzh, requestRow(target, Dzh), requestRow(source, Dzh), operation));
        EXPECT_EQ(readBytes(target),
                  poolFile(Dzh, children(Dzh, "stk p=1 t=2 label=SH600000 x=1")));
    }
}

}  // namespace
}  // namespace cobranth
