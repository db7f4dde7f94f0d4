// A list as the source pool of every operation, in both formats: the target
// file after the run must be exactly the file a source pool of members
// holding only their key attributes gives.
#include <gtest/gtest.h>

#include <string>

#include "codelist/CodeList.h"
#include "codelist/CodeListPool.h"
#include "merge/mergePools.h"
#include "pool/loadPoolCatalogue.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::children;
using testing::poolFile;

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// What a copy of a code's member is, as a compact child.
std::string copyOf(PoolFormat format, const char* setcode, const char* code) {
    // Setcode "1" gives the prefix SH and anything else SZ, so "1", "600001" becomes
    // label=SH600001, with p and t present but empty.
    if (format == Dzh) {
        return std::string("stk p= t= label=") + (std::string(setcode) == "1" ? "SH" : "SZ") +
               code;
    }
    // The attributes a list cannot supply are written out empty, not left off. Their order counts
    // too, since the resulting files are compared byte for byte.
    return std::string("stk setcode=") + setcode + " code=" + code +
           " indate= intime= inprice= income= now= rise= volume=";
}

// One operation on one target pool. Children are separated by "|"; L is the leading element, and
// a, b and c are members whose codes are 600001, 600002 and 000003. `added` and `removed` count
// members, so L is in neither.
struct ImportCase {
    const char* name;
    PoolFormat format;
    MergeOperation operation;
    std::string target;  // compact children; the aliases' 通达信 members are setcode 1
    std::string expected;
    int added;
    int removed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ImportCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

// The list: a's code, c's code written twice, a code in no pool, and lines
// that are not imported.
const char* kList =
    "# codes\r\n"
    "1600001\r\n"
    "SH000003\r\n"
    "000003.SH\r\n"
    "000006\r\n"
    "17:600009\r\n";

// A request for the list as the source of pool 1 of `target`.
MergeRequest importRequest(PoolFormat format, const std::filesystem::path& target,
                           const std::filesystem::path& list, MergeOperation operation) {
    MergeRequest request;
    request.target.format = format;
    request.target.row.filePath = target;
    request.target.rowNumber = 1;
    request.codeList = CodeListSource{list, std::nullopt};
    request.operation = operation;
    return request;
}

std::string runImport(const ImportCase& c, const std::string& listBytes, MergeOutcome& report) {
    testing::TempDir dir;
    const auto target = dir.write("target.xml", poolFile(c.format, children(c.format, c.target)));
    const auto list = dir.write("list.txt", listBytes);
    report = mergePools(importRequest(c.format, target, list, c.operation));
    EXPECT_TRUE(report.carriedOut()) << report.reason;
    return testing::readBytes(target);
}

class ImportTable : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportTable, Run) {
    const ImportCase& c = GetParam();
    MergeOutcome report;
    EXPECT_EQ(runImport(c, kList, report), poolFile(c.format, children(c.format, c.expected)));
    EXPECT_EQ(report.added, c.added);
    EXPECT_EQ(report.removed, c.removed);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which limits what ImportCase::name may hold.
std::string caseName(const ::testing::TestParamInfo<ImportCase>& info) { return info.param.name; }


// 大智慧 members a, b, c with the labels of the aliases' 通达信 codes.
const std::string kDzhA = "stk p=a t=a label=SH600001";
// The p and t values are filled in, unlike those of a copy, so the result shows whether a member
// was kept or replaced by the list's empty one.
const std::string kDzhB = "stk p=b t=b label=SH600002";
const std::string kDzhC = "stk p=c t=c label=SH000003";
const std::string kDzhTarget = kDzhA + "|" + kDzhB + "|" + kDzhC;

INSTANTIATE_TEST_SUITE_P(
    CodeList, ImportTable,
    ::testing::Values(
        // Overwrite keeps a 通达信 leading element and every code, repeats too.
        ImportCase{"TdxOverwrite", Tdx, MergeOperation::Overwrite, "L|a|b",
                   "L|" + copyOf(Tdx, "1", "600001") + "|" + copyOf(Tdx, "1", "000003") + "|" +
                       copyOf(Tdx, "1", "000003") + "|" + copyOf(Tdx, "1", "600009"),
                   2, 1},
        // Append: a stays with its own values, c's code comes in once.
        ImportCase{"TdxAppend", Tdx, MergeOperation::Append, "L|a|b",
                   "L|a|b|" + copyOf(Tdx, "1", "000003") + "|" + copyOf(Tdx, "1", "600009"), 2,
                   0},
        ImportCase{"TdxIntersection", Tdx, MergeOperation::Intersection, "L|a|b|c", "a|c", 0, 1},
        ImportCase{"TdxDifference", Tdx, MergeOperation::Difference, "L|a|b|c", "b", 0, 2},
        ImportCase{"DzhOverwrite", Dzh, MergeOperation::Overwrite, kDzhA + "|" + kDzhB,
                   copyOf(Dzh, "1", "600001") + "|" + copyOf(Dzh, "1", "000003") + "|" +
                       copyOf(Dzh, "1", "000003") + "|" + copyOf(Dzh, "1", "600009"),
                   2, 1},
        ImportCase{"DzhAppend", Dzh, MergeOperation::Append, kDzhA + "|" + kDzhB,
                   kDzhA + "|" + kDzhB + "|" + copyOf(Dzh, "1", "000003") + "|" +
                       copyOf(Dzh, "1", "600009"),
                   2, 0},
        ImportCase{"DzhIntersection", Dzh, MergeOperation::Intersection, kDzhTarget,
                   kDzhA + "|" + kDzhC, 0, 1},
        ImportCase{"DzhDifference", Dzh, MergeOperation::Difference, kDzhTarget, kDzhB, 0, 2}),
    caseName);

TEST(CodeListPool, MembersCarryOnlyTheKeysInListOrder) {
    CodeListOptions options;
    options.format = Tdx;
    // The first line must come out as setcode 31 and code 00700, leading zeros kept, which is why
    // codes are compared as text.
    const CodeList list = parseCodeList("31#00700\nSZ000001\n", options);
    CodeListPool pool;
    ASSERT_TRUE(buildCodeListPool(Tdx, list, pool));
    EXPECT_EQ(pool.members, 2);
    EXPECT_EQ(pool.row.poolType, "8");
    const XmlNode node = pool.document.find(pool.row.poolPath);
    ASSERT_EQ(pool.document.childCount(node), 2);
    std::string setcode, code, other;
    const XmlNode first = pool.document.child(node, 1);
    EXPECT_EQ(pool.document.elementName(first), "stk");
    EXPECT_TRUE(pool.document.getAttribute(first, "setcode", setcode));
    EXPECT_TRUE(pool.document.getAttribute(first, "code", code));
    EXPECT_EQ(setcode + " " + code, "31 00700");
    // In the list's pool the attribute is absent altogether; it appears, empty, in the copies a
    // merge makes of these members.
    EXPECT_FALSE(pool.document.getAttribute(first, "indate", other));

    // An empty list is a pool without members, in both formats.
    for (PoolFormat format : {Tdx, Dzh}) {
        // The same pool object is used again while it still holds the two members from above, so
        // building must replace the old content, not add to it.
        ASSERT_TRUE(buildCodeListPool(format, CodeList{}, pool));
        EXPECT_EQ(pool.members, 0);
        EXPECT_EQ(pool.document.childCount(pool.document.find(pool.row.poolPath)), 0);
    }
}

TEST(CodeListPool, RunIntoATargetFileReadsAndSavesOnlyTheTarget) {
    testing::TempDir dir;
    const std::string before = poolFile(Tdx, children(Tdx, "L|a|b"));
    const auto file = dir.write("target.xml", before);
    const std::string listBytes = "1600001\n1000003\n";
    const auto list = dir.write("list.blk", listBytes);

    MergeOptions runOptions;
    runOptions.keepForUndo = true;
    MergeOutcome report =
        mergePools(importRequest(Tdx, file, list, MergeOperation::Intersection), runOptions);
    ASSERT_TRUE(report.carriedOut()) << report.reason;
    EXPECT_EQ(testing::readBytes(file), poolFile(Tdx, children(Tdx, "a")));
    EXPECT_EQ(report.bytesBefore, before);
    EXPECT_EQ(testing::readBytes(list), listBytes);
    EXPECT_EQ(report.removed, 1);
    EXPECT_EQ(report.listCodes, 2u);

    report = mergePools(importRequest(Tdx, dir.file("gone.xml"), list, MergeOperation::Append));
    EXPECT_EQ(report.failure, MergeFailure::TargetMissing);
    EXPECT_EQ(testing::readBytes(file), poolFile(Tdx, children(Tdx, "a")));
}

}  // namespace
}  // namespace cobranth
