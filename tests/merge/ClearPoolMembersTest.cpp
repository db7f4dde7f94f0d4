// The overwrite clearing: in a document on its own, and through mergePools'
// Overwrite from an empty source pool, which is the clearing of a file.
#include <gtest/gtest.h>

#include "RequestRows.h"
#include "merge/clearPoolMembers.h"
#include "merge/mergePools.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

using testing::children;
using testing::poolFile;
using testing::poolPath;
using testing::readBytes;
using testing::requestRow;
using testing::TempDir;

// The first test puts a table of pools through two routes: clearPoolMembers changes an open
// document whose serialised bytes are compared, then mergeRows overwrites a file with the same
// starting bytes from an empty pool, and both must end in the same expected file. The other two
// tests cover what has to stay as it was: a path that finds no pool, and target files on which the
// run fails. Pools are written in the short text that children() expands, with a bar between
// elements.
constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

TEST(ClearPoolMembers, LeavesOnlyTheLeadingElement) {
    // An element is kept only in TdxStatePool and only as the first child: L|a|b keeps L and
    // removes 2, while a|L|b loses all 3. Case matters in the name, so Stk in first place is kept
    // as a leading element. The DzhStatePool rows keep nothing.
    struct {
        PoolFormat format;
        const char* pool;
        const char* expected;
        int removed;
    } const cases[] = {
        {Tdx, "L|a|b", "L", 2}, {Tdx, "a|b|c", "", 3},
        {Tdx, "a", "", 1},      {Tdx, "L", "L", 0},
        {Tdx, "", "", 0},       {Tdx, "Stk title=x|a", "Stk title=x", 1},
        {Tdx, "a|L|b", "", 3},  {Dzh, "x label=1|a|item", "", 3},
        {Dzh, "a", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        // This second pool is the same before and after, so the byte comparison also fails if the
        // clearing reaches past pool 1.
        const auto other = children(c.format, "a|b");
        const std::string before = poolFile(c.format, children(c.format, c.pool), other);
        const std::string after = poolFile(c.format, children(c.format, c.expected), other);

        XmlDocument document;
        ASSERT_TRUE(document.openBytes(before));
        // No count can be -1, so the row that expects 0 for a lone L also shows that the call sets
        // the value.
        int removed = -1;
        EXPECT_TRUE(
            clearPoolMembers(document, document.find(poolPath(c.format, 1)), c.format, removed));
        EXPECT_EQ(removed, c.removed);
        StringSink sink;
        ASSERT_TRUE(document.serialise(sink));
        EXPECT_EQ(sink.bytes, after);

        TempDir dir;
        // The clearing above changed only the document in memory; the run gets a file with the
        // uncleared bytes.
        const PoolRow target = requestRow(dir.write("t.xml", before), c.format);
        // Pool 2 of the source file is empty.
        const PoolRow source = requestRow(dir.write("s.xml", poolFile(c.format, {})), c.format, 2);
        MergeOutcome report;
        EXPECT_TRUE(mergeRows(c.format, target, source, MergeOperation::Overwrite, &report));
        EXPECT_EQ(readBytes(target.filePath), after);
        EXPECT_EQ(report.removed, c.removed);
        EXPECT_EQ(report.added, 0);
        // A kept leading element is not counted as a member, so this is 0 for L|a|b too.
        EXPECT_EQ(report.after.members, 0);
    }
}

TEST(ClearPoolMembers, NullPoolChangesNothing) {
    XmlDocument document;
    const std::string bytes = poolFile(Dzh, children(Dzh, "a|b"));
    ASSERT_TRUE(document.openBytes(bytes));
    int removed = -1;
    // The path leads to no pool in this file. Clearing nothing counts as success, with removed set
    // to 0.
    EXPECT_TRUE(clearPoolMembers(document, document.find("@1/@1/@4"), Dzh, removed));
    EXPECT_EQ(removed, 0);
    StringSink sink;
    ASSERT_TRUE(document.serialise(sink));
    EXPECT_EQ(sink.bytes, bytes);
}

// A file that is not XML, a pool that is gone and a missing file are never
// written, however empty the source pool is.
TEST(ClearPoolMembers, FileThatCannotBeClearedIsNotWritten) {
    TempDir dir;
    const PoolRow empty = requestRow(dir.write("s.xml", poolFile(Dzh, {})), Dzh, 2);
    // Comments would vanish on any save, so equal bytes mean the file was not written.
    const char* const broken =
        "<!-- c --><root><cells><pool type=\"200\"><stk label=\"1\"></cells></root>";
    // Well formed, but with one pool only, so a row that points to @4 is out of date.
    const char* const other = "<!-- c --><root><cells><pool type=\"200\"/></cells></root>";
    struct {
        PoolRow target;
        MergeFailure failure;
        const char* bytes;
    } const cases[] = {
        {requestRow(dir.write("broken.xml", broken), Dzh, "@1/@1/@1"),
         MergeFailure::TargetUnreadable, broken},
        {requestRow(dir.write("stale.xml", other), Dzh, "@1/@1/@4"),
         MergeFailure::TargetPoolMissing, other},
        {requestRow(dir.file("none.xml"), Dzh, 1), MergeFailure::TargetMissing, nullptr},
        {requestRow("", Dzh, 1), MergeFailure::TargetMissing, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.filePath.u8string());
        MergeOutcome report;
        EXPECT_FALSE(mergeRows(Dzh, c.target, empty, MergeOperation::Overwrite, &report));
        EXPECT_EQ(report.failure, c.failure);
        // Without bytes there was no file to begin with, and the failed run must not have made
        // one. The empty path names no file, so for it only the failure is checked.
        if (c.bytes) {
            EXPECT_EQ(readBytes(c.target.filePath), c.bytes);
        } else if (!c.target.filePath.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.target.filePath));
        }
    }
}

}  // namespace
}  // namespace cobranth
