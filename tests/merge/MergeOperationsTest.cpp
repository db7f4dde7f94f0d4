// Each operation as a table: a target pool and a source pool, built into pool
// files, run through mergePools; the whole target file afterwards must be
// exactly the file with the expected pool children.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RequestRows.h"
#include "merge/SourceMembers.h"
#include "merge/appendMembers.h"
#include "merge/clearPoolMembers.h"
#include "merge/mergePools.h"
#include "pool/PoolSchema.h"
#include "xml/ByteSink.h"
#include "xml/XmlDocument.h"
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

struct Case {
    const char* name;
    PoolFormat format;
    const char* target;    // target pool children before the run
    const char* source;    // source pool children
    const char* expected;  // target pool children after the run
    int added;             // stocks in the pool at the end that it did not hold
    int removed;           // stocks it held that are no longer in it
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Members of a compact child list: every child, less a first child not
// named "stk" in TdxStatePool.
int members(PoolFormat format, const char* compact) {
    const testing::Children kids = children(format, compact);
    const bool leading = format == Tdx && !kids.empty() && kids[0].name != "stk";
    return static_cast<int>(kids.size()) - (leading ? 1 : 0);
}

// Runs one case; pool 2 of the target file and the other pool must stay as they were.
void runCase(const Case& c, MergeOperation operation) {
    TempDir dir;
    const auto untouched = children(c.format, "stk setcode=1 code=000777 extra=1");
    const PoolRow target = requestRow(
        dir.write("target.xml", poolFile(c.format, children(c.format, c.target), untouched)),
        c.format);
    const PoolRow source =
        requestRow(dir.write("source.xml", poolFile(c.format, children(c.format, c.source),
                                                    children(c.format, "a|b|c|d|e"))),
                   c.format);

    MergeOutcome report;
    ASSERT_TRUE(mergeRows(c.format, target, source, operation, &report)) << report.reason;
    EXPECT_EQ(report.failure, MergeFailure::None);
    EXPECT_EQ(readBytes(target.filePath),
              poolFile(c.format, children(c.format, c.expected), untouched));
    EXPECT_EQ(report.before.members, members(c.format, c.target));
    EXPECT_EQ(report.after.members, members(c.format, c.expected));
    EXPECT_EQ(report.added, c.added);
    EXPECT_EQ(report.removed, c.removed);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class OverwriteTable : public ::testing::TestWithParam<Case> {};
TEST_P(OverwriteTable, Run) { runCase(GetParam(), MergeOperation::Overwrite); }

INSTANTIATE_TEST_SUITE_P(
    Merge, OverwriteTable,
    ::testing::Values(
        Case{"TdxLeadingKeptSourceLeadingTakenOut", Tdx, "L|a|b", "M|c|d", "L|c|d", 2, 2},
        Case{"TdxSourceFirstChildStkAllCopied", Tdx, "L|a", "c|d", "L|c|d", 2, 1},
        Case{"TdxTargetWithoutLeadingEmptied", Tdx, "a|b|c", "M|d", "d", 1, 3},
        Case{"TdxSingleMemberReplaced", Tdx, "a", "c", "c", 1, 1},
        Case{"TdxEmptyTarget", Tdx, "", "M|c|d", "c|d", 2, 0},
        Case{"TdxEmptySourceLeavesLeading", Tdx, "L|a|b", "", "L", 0, 2},
        Case{"TdxSourceOnlyLeading", Tdx, "L|a", "M", "L", 0, 1},
        Case{"TdxSourceDuplicatesStay", Tdx, "L|a", "M|c|c|c2", "L|c|c|c2", 1, 1},
        Case{"TdxStkInOtherCaseIsLeading", Tdx, "Stk title=T|a", "Stk title=S|c", "Stk title=T|c",
             1, 1},
        // Only the first child is a leading element; a later one is copied
        // with empty listed values and its own attribute behind them.
        Case{"TdxLaterOtherNameCopied", Tdx, "L", "c|M|d",
             "L|c|stk setcode= code= indate= intime= inprice= income= now= rise= volume= "
             "title=M|d",
             3, 0},
        Case{"TdxMissingAttributesSetEmptyInListOrder", Tdx, "L|a", "M|stk code=000009 inprice=5",
             "L|stk setcode= code=000009 indate= intime= inprice=5 income= now= rise= volume=", 1,
             1},
        Case{"TdxIncomeMissing", Tdx, "",
             "stk setcode=1 code=2 indate=3 intime=4 inprice=5 now=7 rise=8 volume=9",
             "stk setcode=1 code=2 indate=3 intime=4 inprice=5 income= now=7 rise=8 volume=9", 1,
             0},
        Case{"TdxShuffledAndExtraAttributes", Tdx, "L",
             "M|item volume=9 extra=x rise=8 now=7 income=6 inprice=5 intime=4 indate=3 code=2 "
             "setcode=1 other=y",
             "L|stk setcode=1 code=2 indate=3 intime=4 inprice=5 income=6 now=7 rise=8 volume=9 "
             "extra=x other=y",
             1, 0},
        // Newer versions of the trading program write five more attributes.
        Case{"TdxFourteenAttributesKept", Tdx, "L|a",
             "M|stk setcode=1 code=600009 indate=20260102 intime=0930 inprice=12.5 income=3 "
             "now=13 rise=4 volume=100 maxrate=8.5 maxperiod=3 maxtime=20260105 maxprice=&#49;4 "
             "idaynum=2",
             "L|stk setcode=1 code=600009 indate=20260102 intime=0930 inprice=12.5 income=3 "
             "now=13 rise=4 volume=100 maxrate=8.5 maxperiod=3 maxtime=20260105 maxprice=&#49;4 "
             "idaynum=2",
             1, 1},
        Case{"TdxOtherAttributesFollowInSourceOrder", Tdx, "",
             "stk idaynum=2 code=7 maxrate=&amp;&lt;\xD7\xB4 setcode=0 maxtime=&nbsp;",
             "stk setcode=0 code=7 indate= intime= inprice= income= now= rise= volume= idaynum=2 "
             "maxrate=&amp;&lt;\xD7\xB4 maxtime=&nbsp;",
             1, 0},
        Case{"TdxEmptyValueCopiedAsEmpty", Tdx, "", "stk setcode=1 code= now=",
             "stk setcode=1 code= indate= intime= inprice= income= now= rise= volume=", 1, 0},
        Case{"TdxEscapedAndGbkValuesKept", Tdx, "",
             "stk setcode=1 code=&amp;&lt;\xD7\xB4 now=&quot;",
             "stk setcode=1 code=&amp;&lt;\xD7\xB4 indate= intime= inprice= income= now=&quot; "
             "rise= volume=",
             1, 0},
        // A reference the reader leaves undecoded is copied as the source holds
        // it, so that every reader sees in the copy what it saw in the source.
        Case{"TdxReferencesKeptAsTheSourceHoldsThem", Tdx, "L|a",
             "M|stk setcode=1 code=&#54;00000 now=&#x41;b",
             "L|stk setcode=1 code=&#54;00000 indate= intime= inprice= income= now=&#x41;b rise= "
             "volume=",
             1, 1},
        Case{"DzhOtherReferencesKept", Dzh, "a", "stk p=&nbsp; t=&amp;&#20013; label=x&copy;y",
             "stk p=&nbsp; t=&amp;&#20013; label=x&copy;y", 1, 1},
        Case{"DzhReplaced", Dzh, "a|b", "c|d", "c|d", 2, 2},
        Case{"DzhNoLeadingElement", Dzh, "x label=9|a", "item t=2 label=3 p=1|c",
             "stk p=1 t=2 label=3|c", 2, 2},
        Case{"DzhMissingAndExtraAttributes", Dzh, "a", "stk label=L9 extra=1 p=9 more=&#50;",
             "stk p=9 t= label=L9 extra=1 more=&#50;", 1, 1},
        Case{"DzhDuplicatesStay", Dzh, "a", "b|b2", "b|b2", 1, 1},
        Case{"DzhEmptySourceEmptiesPool", Dzh, "a|b", "", "", 0, 2}),
    caseName);

class AppendTable : public ::testing::TestWithParam<Case> {};
TEST_P(AppendTable, Run) { runCase(GetParam(), MergeOperation::Append); }

INSTANTIATE_TEST_SUITE_P(
    Merge, AppendTable,
    ::testing::Values(
        // b2 has b's setcode and code: the target's b wins with its own values.
        Case{"TdxExistingMemberWins", Tdx, "L|a|b", "M|b2|e", "L|a|b|e", 1, 0},
        Case{"TdxSourceTwiceFirstCopyStays", Tdx, "L|a", "M|c|c2", "L|a|c", 1, 0},
        Case{"TdxEmptySourceStillDeduplicates", Tdx, "L|a|b|a2", "", "L|a|b", 0, 0},
        Case{"TdxSourceOnlyLeadingAddsNothing", Tdx, "L|a", "M", "L|a", 0, 0},
        Case{"TdxFirstChildStkTakesPart", Tdx, "a|b", "c|a2", "a|b|c", 1, 0},
        Case{"TdxOtherSetcodeIsOtherStock", Tdx, "a", "a_sz", "a|a_sz", 1, 0},
        // The leading element has no keys; a member without them is its duplicate.
        Case{"TdxLeadingElementKeyTakesPart", Tdx, "L|a", "M|stk title=z|c", "L|a|c", 1, 0},
        Case{"TdxLeadingElementWithKeysTakesPart", Tdx, "lead setcode=1 code=000003|a", "c|d",
             "lead setcode=1 code=000003|a|d", 1, 0},
        Case{"TdxEmptyTarget", Tdx, "", "M|a|b|a2", "a|b", 2, 0},
        // Keys compare as read out: a reference is not the character it stands for.
        Case{"TdxReferenceIsNotItsCharacter", Tdx, "a", "stk setcode=1 code=&#54;00001",
             "a|stk setcode=1 code=&#54;00001 indate= intime= inprice= income= now= rise= volume=",
             1, 0},
        Case{"DzhSameReferenceTwiceIsOneStock", Dzh, "",
             "stk p=1 t=1 label=&#54;|stk p=2 t=2 label=&#54;", "stk p=1 t=1 label=&#54;", 1, 0},
        Case{"DzhLowerPositionStays", Dzh, "a|b", "b2|c", "a|b|c", 1, 0},
        Case{"DzhLabelCaseSensitive", Dzh, "stk p=1 t=1 label=ab", "stk p=2 t=2 label=AB",
             "stk p=1 t=1 label=ab|stk p=2 t=2 label=AB", 1, 0},
        Case{"DzhAnyNameTakesPart", Dzh, "x label=600001", "item p=1 t=1 label=600001|c",
             "x label=600001|c", 1, 0},
        Case{"DzhTargetDuplicatesRemoved", Dzh, "a|b|a2|b2", "c", "a|b|c", 1, 0},
        // Keys past eight bytes that agree only in their first eight are other stocks.
        Case{"DzhLongLabelsComparedWhole", Dzh, "stk p=1 t=1 label=ABCDEFGH1",
             "stk p=2 t=2 label=ABCDEFGH2|stk p=3 t=3 label=ABCDEFGH1|stk p=4 t=4 label=ABCDEFGH",
             "stk p=1 t=1 label=ABCDEFGH1|stk p=2 t=2 label=ABCDEFGH2|stk p=4 t=4 label=ABCDEFGH",
             2, 0}),
    caseName);

class IntersectionTable : public ::testing::TestWithParam<Case> {};
TEST_P(IntersectionTable, Run) { runCase(GetParam(), MergeOperation::Intersection); }

INSTANTIATE_TEST_SUITE_P(
    Merge, IntersectionTable,
    ::testing::Values(
        Case{"TdxCommonKeptLeadingDeleted", Tdx, "L|a|b|c", "M|b|d", "b", 0, 2},
        Case{"TdxNoCommonEmptiesPool", Tdx, "L|a|b", "M|c", "", 0, 2},
        Case{"TdxSourceOnlyLeadingEmptiesPool", Tdx, "L|a|b", "M", "", 0, 2},
        Case{"TdxFirstChildStkNotOverwritten", Tdx, "a|b", "b", "b", 0, 1},
        Case{"TdxDuplicatesKept", Tdx, "L|a|b|b2", "b|b", "b|b2", 0, 1},
        Case{"TdxOtherSetcodeNoMatch", Tdx, "a", "a_sz", "", 0, 1},
        // The source leading element's record is gone, so a keyless member cannot match it.
        Case{"TdxSourceLeadingMatchesNothing", Tdx, "a|stk title=q", "M|a", "a", 0, 1},
        Case{"TdxKeylessMembersMatch", Tdx, "L|stk title=p", "c|stk title=q", "stk title=p", 0, 0},
        Case{"TdxOnlyLeadingTarget", Tdx, "L", "a", "", 0, 0},
        Case{"TdxKeptChildrenKeepNamesAndAttributes", Tdx, "L|item setcode=1 code=600002 x=1|a",
             "b", "item setcode=1 code=600002 x=1", 0, 2},
        Case{"TdxEmptySourceLeavesTarget", Tdx, "L|a", "", "L|a", 0, 0},
        Case{"TdxEmptyTargetStaysEmpty", Tdx, "", "a", "", 0, 0},
        Case{"DzhByLabelAnyName", Dzh, "x label=600001|b|c", "item label=600001|c",
             "x label=600001|c", 0, 1},
        Case{"DzhNoCommonEmptiesPool", Dzh, "a|b", "c", "", 0, 2},
        Case{"TdxLongKeysComparedWhole", Tdx,
             "stk setcode=1234567890 code=1|stk setcode=1234567891 code=1|stk setcode=1 "
             "code=SZ0000001",
             "stk setcode=1234567891 code=1|stk setcode=1 code=SZ0000002",
             "stk setcode=1234567891 code=1", 0, 2},
        Case{"DzhEmptySourceLeavesTarget", Dzh, "a|b", "", "a|b", 0, 0}),
    caseName);

class DifferenceTable : public ::testing::TestWithParam<Case> {};
TEST_P(DifferenceTable, Run) { runCase(GetParam(), MergeOperation::Difference); }

INSTANTIATE_TEST_SUITE_P(
    Merge, DifferenceTable,
    ::testing::Values(Case{"TdxCommonAndLeadingDeleted", Tdx, "L|a|b|c", "M|b", "a|c", 0, 1},
                      Case{"TdxAllCommonEmptiesPool", Tdx, "L|a|b", "b|a", "", 0, 2},
                      Case{"TdxNoCommonOnlyLeadingDeleted", Tdx, "L|a|b", "M|c", "a|b", 0, 0},
                      Case{"TdxSourceOnlyLeading", Tdx, "L|a", "M", "a", 0, 0},
                      Case{"TdxDuplicatesDeleted", Tdx, "a|b|b2", "b", "a", 0, 1},
                      Case{"TdxFirstChildStkNotOverwritten", Tdx, "a|b", "c", "a|b", 0, 0},
                      Case{"TdxOtherSetcodeNoMatch", Tdx, "a|b", "a_sz", "a|b", 0, 0},
                      Case{"TdxEmptySourceLeavesTarget", Tdx, "L|a", "", "L|a", 0, 0},
                      Case{"DzhByLabelNoLeading", Dzh, "x label=600001|b|c", "item label=600002",
                           "x label=600001|c", 0, 1},
                      Case{"DzhFirstChildKept", Dzh, "x label=9|b", "c", "x label=9|b", 0, 0}),
    caseName);

// What a member is, seen in what a copy of it carries and in what makes two
// members the same stock.
TEST(MemberCopy, CarriesTheFormatsAttributesInItsOrderThenTheOthers) {
    const std::string every =
        "item volume=9 label=L p=P extra=x rise=8 t=T now=7 income=6 inprice=5 intime=4 "
        "indate=3 code=2 setcode=1";
    // Behind a leading element: a first child not named "stk" would be one.
    runCase({"Tdx", Tdx, "", ("M|" + every).c_str(),
             "stk setcode=1 code=2 indate=3 intime=4 inprice=5 income=6 now=7 rise=8 volume=9 "
             "label=L p=P extra=x t=T",
             1, 0},
            MergeOperation::Overwrite);
    runCase({"Dzh", Dzh, "", every.c_str(),
             "stk p=P t=T label=L volume=9 extra=x rise=8 now=7 income=6 inprice=5 intime=4 "
             "indate=3 code=2 setcode=1",
             1, 0},
            MergeOperation::Overwrite);
}

// Attributes the source writes otherwise than they are saved (other quotes,
// spaces around "=", a byte the saved form escapes) are held one by one
// behind the rest: the copy still carries them all, in the source's order.
TEST(MemberCopy, OtherAttributesWrittenAnyWayKeepTheirOrder) {
    for (PoolFormat format : {Tdx, Dzh}) {
        SCOPED_TRACE(format == Tdx ? "tdx" : "dzh");
        TempDir dir;
        const std::string placeholder = "maxrate=\"X\"";
        std::string sourceFile = poolFile(
            format, children(format, format == Tdx ? "L|stk setcode=1 code=600009 maxrate=X"
                                                   : "stk label=600009 maxrate=X"));
        sourceFile.replace(sourceFile.find(placeholder), placeholder.size(),
                           "maxrate = '8.5' maxperiod=\"a>b\" idaynum='&#50;' maxtime=\"9\"");
        const PoolRow source = requestRow(dir.write("source.xml", sourceFile), format);
        const PoolRow target =
            requestRow(dir.write("target.xml", poolFile(format, children(format, "a"))), format);
        MergeOutcome report;
        ASSERT_TRUE(mergeRows(format, target, source, MergeOperation::Append, &report))
            << report.reason;
        const std::string others = " maxrate=8.5 maxperiod=a&gt;b idaynum=&#50; maxtime=9";
        EXPECT_EQ(
            readBytes(target.filePath),
            poolFile(format,
                     children(format, format == Tdx ? "a|stk setcode=1 code=600009 indate= intime= "
                                                      "inprice= income= now= rise= volume=" +
                                                          others
                                                    : "a|stk p= t= label=600009" + others)));
    }
}

TEST(MemberCopy, OnlyTheKeyAttributesTellStocksApart) {
    const char* const names[] = {"setcode", "code", "indate", "intime", "inprice", "income",
                                 "now",     "rise", "volume", "p",      "t",       "label"};
    for (PoolFormat format : {Tdx, Dzh}) {
        for (const char* differing : names) {
            SCOPED_TRACE(std::string(differing) + (format == Tdx ? " tdx" : " dzh"));
            std::string target = "stk", source = "stk";
            for (const char* name : names) {
                target += std::string(" ") + name + "=1";
                source += std::string(" ") + name + (name == differing ? "=2" : "=1");
            }
            const std::string keys = format == Tdx ? " setcode code " : " label ";
            const bool otherStock =
                keys.find(std::string(" ") + differing + " ") != std::string::npos;
            // The copy carries the format's own attributes, in its order, then the others.
            const std::string listed =
                format == Tdx ? " setcode code indate intime inprice income now rise volume "
                              : " p t label ";
            std::string copied = listed;
            for (const char* name : names) {
                if (listed.find(std::string(" ") + name + " ") == std::string::npos)
                    copied += std::string(name) + " ";
            }
            std::string expected = target;
            if (otherStock) {
                expected += "|stk";
                for (std::string_view name : testing::words(copied)) {
                    expected += " " + std::string(name) + (name == differing ? "=2" : "=1");
                }
            }
            runCase({"", format, target.c_str(), source.c_str(), expected.c_str(),
                     otherStock ? 1 : 0, 0},
                    MergeOperation::Append);
        }
    }
}

// The bytes a save of `document` would write ("<serialise failed>" when none).
std::string savedBytes(const XmlDocument& document) {
    StringSink sink;
    return document.serialise(sink) ? sink.bytes : "<serialise failed>";
}

// A target and a source pool in the children() shorthand, drawn from `keys`
// so that many repeat, with leading elements in some rounds.
std::pair<std::string, std::string> randomPools(PoolFormat format, int round, unsigned& seed,
                                                const std::vector<std::string>& keys) {
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    std::string target = format == Tdx && round % 2 ? "L" : "";
    std::string source = format == Tdx && round % 3 ? "M" : "";
    for (std::string* pool : {&target, &source}) {
        for (unsigned k = next() >> 16 & 7; k > 0; --k)
            *pool += (pool->empty() ? "" : "|") + keys[(next() >> 16) % keys.size()];
    }
    return {target, source};
}

const std::vector<std::string> kRepeatingKeys = {"a", "b", "c", "a2", "b2", "c2", "d", "a_sz"};

// One round of the tests below: the source and two copies of the target, one
// for the reference steps and one for the step under test, each holding the
// first pool.
struct Round {
    XmlDocument source, expected, actual;
    std::string poolPath;
    XmlNode from;
    // False when a document does not open or has no such pool.
    bool open(PoolFormat format, const std::string& targetFile, const std::string& sourcePool) {
        poolPath = testing::poolPath(format, 1);
        if (!source.openBytes(poolFile(format, children(format, sourcePool))) ||
            !expected.openBytes(targetFile) || !actual.openBytes(targetFile))
            return false;
        from = source.find(poolPath);
        return from && expected.find(poolPath) && actual.find(poolPath);
    }
};

// Append looks each source member up before copying it; what it leaves must
// be what copying every member and then deleting the later duplicates
// leaves, for pools full of duplicates on both sides and across them.
TEST(AppendNewMembers, LeavesWhatCopyingAllThenDeletingDuplicatesLeaves) {
    unsigned seed = 7;
    for (PoolFormat format : {Tdx, Dzh}) {
        for (int round = 0; round < 40; ++round) {
            const auto [target, source] = randomPools(format, round, seed, kRepeatingKeys);
            SCOPED_TRACE(target + " <- " + source);
            Round r;
            ASSERT_TRUE(r.open(format, poolFile(format, children(format, target)), source));
            auto& [sourceDocument, expected, actual, poolPath, from] = r;

            int copies = 0, pausesBefore = 0, pausesAfter = 0;
            std::vector<unsigned char> marks;
            ASSERT_TRUE(appendMembers(expected, expected.find(poolPath), sourceDocument, from,
                                      format, copies, [&] { ++pausesBefore; }));
            ASSERT_TRUE(removeDuplicateMembers(expected, expected.find(poolPath), format, marks,
                                               [&] { ++pausesBefore; }));
            int added = 0, removed = 0;
            ASSERT_TRUE(appendNewMembers(actual, actual.find(poolPath), sourceDocument, from,
                                         format, added, removed,
                                         [&] { ++pausesAfter; }));

            EXPECT_EQ(savedBytes(actual), savedBytes(expected));
            int deletedCopies = 0, deletedOwn = 0;
            const std::size_t own = marks.size() - static_cast<std::size_t>(copies);
            for (std::size_t i = 0; i < marks.size(); ++i)
                (i < own ? deletedOwn : deletedCopies) += marks[i];
            EXPECT_EQ(added, copies - deletedCopies);
            EXPECT_EQ(removed, deletedOwn);
            EXPECT_EQ(pausesAfter, pausesBefore);
        }
    }
}

// Overwrite puts each copy in the place of the member it replaces; what it
// leaves must be what clearing the pool and then copying every member
// leaves, for pools shorter, as long as and longer than the source's, with
// and without leading elements, and members with children of their own.
TEST(ReplaceMembers, LeavesWhatClearingThenCopyingLeaves) {
    unsigned seed = 11;
    for (PoolFormat format : {Tdx, Dzh}) {
        for (int round = 0; round < 40; ++round) {
            const auto [target, source] = randomPools(format, round, seed, {"a", "b", "c", "d"});
            SCOPED_TRACE(target + " <- " + source);
            std::string targetFile = poolFile(format, children(format, target));
            if (format == Tdx && round % 5 == 0) {
                // A member with an element of its own, which goes with it.
                const std::size_t member = targetFile.find("<stk ");
                const std::size_t end = member == std::string::npos ? member
                                                                    : targetFile.find("/>", member);
                if (end != std::string::npos) targetFile.replace(end, 2, "><note/></stk>");
            }
            Round r;
            ASSERT_TRUE(r.open(format, targetFile, source));
            auto& [sourceDocument, expected, actual, poolPath, from] = r;

            int cleared = 0, copies = 0, pausesBefore = 0, pausesAfter = 0;
            ASSERT_TRUE(clearPoolMembers(expected, expected.find(poolPath), format, cleared));
            ASSERT_TRUE(appendMembers(expected, expected.find(poolPath), sourceDocument, from,
                                      format, copies, [&] { ++pausesBefore; }));
            SourceMembers members(format);
            ASSERT_TRUE(takeSourceMembers(sourceDocument, from, format, MergeOperation::Overwrite,
                                          members));
            int removed = 0, added = 0;
            ASSERT_TRUE(replaceMembers(actual, actual.find(poolPath), members, format, removed,
                                       added, [&] { ++pausesAfter; }));

            EXPECT_EQ(savedBytes(actual), savedBytes(expected));
            EXPECT_EQ(removed, cleared);
            EXPECT_EQ(added, copies);
            EXPECT_EQ(pausesAfter, pausesBefore);
        }
    }
}

// Append in three reads decides from the target's first read and runs on
// its second: what it leaves must be what appendNewMembers leaves, pauses
// and counts too, for pools full of duplicates on both sides and across.
TEST(AppendPlanned, LeavesWhatAppendNewMembersLeaves) {
    unsigned seed = 23;
    for (PoolFormat format : {Tdx, Dzh}) {
        for (int round = 0; round < 40; ++round) {
            const auto [target, source] = randomPools(format, round, seed, kRepeatingKeys);
            SCOPED_TRACE(target + " <- " + source);
            const std::string targetFile = poolFile(format, children(format, target));
            Round r;
            ASSERT_TRUE(r.open(format, targetFile, source));
            auto& [sourceDocument, expected, actual, poolPath, from] = r;
            XmlDocument first;  // the read the plan is made from
            ASSERT_TRUE(first.openBytes(targetFile));

            int expectedAdded = 0, expectedRemoved = 0, pausesBefore = 0, pausesAfter = 0;
            ASSERT_TRUE(appendNewMembers(expected, expected.find(poolPath), sourceDocument, from,
                                         format, expectedAdded, expectedRemoved,
                                         [&] { ++pausesBefore; }));
            PlannedAppend planned(format);
            takeTargetKeys(first, first.find(poolPath), format, planned);
            first.close();
            ASSERT_TRUE(planFromSource(sourceDocument, from, format, planned));
            int added = 0, removed = 0;
            EXPECT_EQ(appendPlanned(actual, actual.find(poolPath), format, planned, added, removed,
                                    [&] { ++pausesAfter; }),
                      PlannedRun::Done);

            EXPECT_EQ(savedBytes(actual), savedBytes(expected));
            EXPECT_EQ(added, expectedAdded);
            EXPECT_EQ(removed, expectedRemoved);
            EXPECT_EQ(pausesAfter, pausesBefore);
        }
    }
}

// The target read again for the run must hold the keys the plan was made
// from: another key, another member or one fewer, and nothing changes;
// other attributes of the members may have changed, and go as they are.
TEST(AppendPlanned, TargetWhoseKeysChangedIsNotTouched) {
    const std::string source = poolFile(Tdx, children(Tdx, "M|b|c"));
    const std::string firstRead = poolFile(Tdx, children(Tdx, "L|a|b|a"));
    const struct {
        const char* what;
        std::string secondRead;
        PlannedRun run;
    } cases[] = {
        {"the same", firstRead, PlannedRun::Done},
        {"a key changed", poolFile(Tdx, children(Tdx, "L|a|c|a")), PlannedRun::TargetChanged},
        {"a member more", poolFile(Tdx, children(Tdx, "L|a|b|a|d")), PlannedRun::TargetChanged},
        {"a member fewer", poolFile(Tdx, children(Tdx, "L|a|b")), PlannedRun::TargetChanged},
        {"in another order", poolFile(Tdx, children(Tdx, "L|b|a|a")), PlannedRun::TargetChanged},
        {"other attributes changed",
         poolFile(Tdx, children(Tdx, "L|stk setcode=1 code=600001 now=9|b|a")), PlannedRun::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument sourceDocument, first, second, expected;
        ASSERT_TRUE(sourceDocument.openBytes(source));
        ASSERT_TRUE(first.openBytes(firstRead));
        ASSERT_TRUE(second.openBytes(c.secondRead));
        ASSERT_TRUE(expected.openBytes(c.secondRead));
        const std::string poolPath = testing::poolPath(Tdx, 1);
        PlannedAppend planned(Tdx);
        takeTargetKeys(first, first.find(poolPath), Tdx, planned);
        ASSERT_TRUE(planFromSource(sourceDocument, sourceDocument.find(poolPath), Tdx, planned));
        int added = -1, removed = -1;
        EXPECT_EQ(appendPlanned(second, second.find(poolPath), Tdx, planned, added, removed),
                  c.run);
        if (c.run == PlannedRun::TargetChanged) {
            EXPECT_EQ(savedBytes(second), savedBytes(expected));
            continue;
        }
        int expectedAdded = 0, expectedRemoved = 0;
        ASSERT_TRUE(appendNewMembers(expected, expected.find(poolPath), sourceDocument,
                                     sourceDocument.find(poolPath), Tdx, expectedAdded,
                                     expectedRemoved));
        EXPECT_EQ(savedBytes(second), savedBytes(expected));
        EXPECT_EQ(added, expectedAdded);
        EXPECT_EQ(removed, expectedRemoved);
    }
}

}  // namespace
}  // namespace cobranth
