// A 自选股 block as the target of the one run: from pools of both formats and
// from lists, the block's other lines kept, its save as careful as a pool
// file's, its counts as a pool's.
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
using testing::writeBytes;

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

const std::string kBlock = "# mine\r\n1600000\r\n31#00700\r\n0000001\r\n1600000";

MergeRequest blockRequest(const std::filesystem::path& block, MergeOperation operation) {
    MergeRequest request;
    request.blockTarget = true;
    request.target.row.filePath = block;
    request.operation = operation;
    return request;
}

struct BlockCase {
    const char* name;
    PoolFormat sourceFormat;
    MergeOperation operation;
    std::string source;  // compact children of the source pool
    std::string expected;
    int after, added, removed;
    std::size_t leftOut;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class FromAPool : public ::testing::TestWithParam<BlockCase> {};

TEST_P(FromAPool, IntoABlock) {
    const BlockCase& c = GetParam();
    TempDir dir;
    const auto block = dir.write("zxg.blk", kBlock);
    const auto source =
        dir.write("s.xml", poolFile(c.sourceFormat, children(c.sourceFormat, c.source)));
    MergeRequest request = blockRequest(block, c.operation);
    request.source = {c.sourceFormat, requestRow(source, c.sourceFormat), 0};
    const MergeOutcome outcome = mergePools(request);
    ASSERT_TRUE(outcome.carriedOut()) << outcome.reason;
    EXPECT_EQ(readBytes(block), c.expected);
    EXPECT_EQ(outcome.before.members, 3);
    EXPECT_EQ(outcome.before.stocks, 2);
    EXPECT_EQ(outcome.after.members, c.after);
    EXPECT_EQ(outcome.added, c.added);
    EXPECT_EQ(outcome.removed, c.removed);
    EXPECT_EQ(outcome.leftOut.size(), c.leftOut);
    EXPECT_TRUE(outcome.saved);
}

// 大智慧 labels in any letter case and 北京 name block lines; an extension
// market and a label of no market of ours do not, and are left out.
const std::string kDzhSource =
    "stk p=1 t=2 label=sh600000|stk p= t= label=BJ830799|stk p= t= label=HK00700";
const std::string kTdxSource =
    "L|stk setcode=0 code=300750|stk setcode=31 code=00700|stk setcode=1 code=600000";

INSTANTIATE_TEST_SUITE_P(
    Merge, FromAPool,
    ::testing::Values(
        BlockCase{"TdxOverwrite", Tdx, MergeOperation::Overwrite, kTdxSource,
                  "# mine\r\n0300750\r\n1600000\r\n31#00700\r\n", 2, 1, 1, 1},
        BlockCase{"TdxAppend", Tdx, MergeOperation::Append, kTdxSource,
                  "# mine\r\n1600000\r\n31#00700\r\n0000001\r\n0300750\r\n", 3, 1, 0, 1},
        BlockCase{"TdxIntersection", Tdx, MergeOperation::Intersection, kTdxSource,
                  "# mine\r\n1600000\r\n31#00700\r\n1600000", 2, 0, 1, 1},
        BlockCase{"DzhDifference", Dzh, MergeOperation::Difference, kDzhSource,
                  "# mine\r\n31#00700\r\n0000001\r\n", 1, 0, 1, 1},
        BlockCase{"DzhAppend", Dzh, MergeOperation::Append, kDzhSource,
                  "# mine\r\n1600000\r\n31#00700\r\n0000001\r\n2830799\r\n", 3, 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockRun, FromAListOfCodes) {
    TempDir dir;
    const auto block = dir.write("zxg.blk", "1600000\n");
    const auto list = dir.write("codes.txt", "SZ000001\n000002\n31#00700\n");
    MergeRequest request = blockRequest(block, MergeOperation::Append);
    request.codeList = CodeListSource{list, std::nullopt};
    MergeOutcome outcome = mergePools(request);
    ASSERT_TRUE(outcome.carriedOut()) << outcome.reason;
    EXPECT_EQ(readBytes(block), "1600000\n0000001\n");
    EXPECT_EQ(outcome.skippedLines.size(), 1u);  // six digits, no market
    EXPECT_EQ(outcome.leftOut.size(), 1u);       // an extension market has no block line
    EXPECT_EQ(outcome.listCodes, 2u);

    // Nothing to put in: an overwrite would empty the block.
    const auto none = dir.write("none.txt", "000002\n");
    request.codeList = CodeListSource{none, std::nullopt};
    request.operation = MergeOperation::Overwrite;
    outcome = mergePools(request);
    EXPECT_EQ(outcome.failure, MergeFailure::ListHasNoCodes);
    EXPECT_EQ(readBytes(block), "1600000\n0000001\n");
}

// What a run refuses leaves the block, and only it, as it was.
TEST(BlockRun, RefusalsLeaveTheBlockAsItWas) {
    TempDir dir;
    const auto source = dir.write("s.xml", poolFile(Tdx, children(Tdx, "a|b")));
    const auto run = [&](const std::filesystem::path& block, MergeOperation operation,
                         const MergeOptions& options = {}) {
        MergeRequest request = blockRequest(block, operation);
        request.source = {Tdx, requestRow(source, Tdx), 0};
        return mergePools(request, options);
    };
    EXPECT_EQ(run(dir.file("gone.blk"), MergeOperation::Append).failure,
              MergeFailure::TargetMissing);
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone.blk")));

    const std::string utf16("\xFF\xFE" "1\0" "6\0", 6);
    const auto wide = dir.write("wide.blk", utf16);
    const MergeOutcome refused = run(wide, MergeOperation::Overwrite);
    EXPECT_EQ(refused.failure, MergeFailure::TargetNotABlock);
    EXPECT_EQ(refused.side, MergeSide::Target);
    EXPECT_EQ(readBytes(wide), utf16);

    // Another program saved the block during the run: its save stays.
    const auto block = dir.write("zxg.blk", kBlock);
    MergeOptions options;
    options.pause = [&] {};
    options.stop = [&] {
        writeBytes(block, "0000002\r\n");
        return false;
    };
    EXPECT_EQ(run(block, MergeOperation::Append, options).failure, MergeFailure::TargetChanged);
    EXPECT_EQ(readBytes(block), "0000002\r\n");

    // A dry run writes nothing and counts as the run.
    writeBytes(block, kBlock);
    MergeRequest request = blockRequest(block, MergeOperation::Overwrite);
    request.source = {Tdx, requestRow(source, Tdx), 0};
    request.dryRun = true;
    const MergeOutcome dry = mergePools(request);
    ASSERT_TRUE(dry.carriedOut()) << dry.reason;
    EXPECT_FALSE(dry.saved);
    EXPECT_EQ(dry.after.members, 2);
    EXPECT_EQ(readBytes(block), kBlock);
}

// An undo puts back exactly the bytes the run read.
TEST(BlockRun, KeepsWhatAnUndoNeeds) {
    TempDir dir;
    const auto block = dir.write("zxg.blk", kBlock);
    const auto source = dir.write("s.xml", poolFile(Dzh, children(Dzh, "stk p= t= label=SZ300750")));
    MergeRequest request = blockRequest(block, MergeOperation::Append);
    request.source = {Dzh, requestRow(source, Dzh), 0};
    MergeOptions options;
    options.keepForUndo = true;
    const MergeOutcome outcome = mergePools(request, options);
    ASSERT_TRUE(outcome.carriedOut()) << outcome.reason;
    EXPECT_EQ(outcome.bytesBefore, kBlock);
    EXPECT_EQ(toHex(outcome.writtenSha256), toHex(sha256(readBytes(block))));
}

}  // namespace
}  // namespace cobranth
