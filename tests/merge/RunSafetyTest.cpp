// A run writes into no pool and no file other than the one picked: the pool
// at the listed path must still be the listed pool, of the run's format; a
// save another program made during the run is kept; and the bytes a run read
// and wrote are handed back exactly, for an undo. (Runs at the same time on
// one target: ConcurrentRunsTest.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RequestRows.h"
#include "merge/mergePools.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::children;
using testing::element;
using testing::layoutFile;
using testing::Node;
using testing::poolNode;
using testing::readBytes;
using testing::requestRow;
using testing::TempDir;
using testing::withChildren;
using testing::writeBytes;

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

constexpr MergeOperation kOperations[] = {MergeOperation::Overwrite, MergeOperation::Append,
                                          MergeOperation::Intersection, MergeOperation::Difference};

// The pools of a file as the trading program could write it: each changes
// one thing of the file the lists were loaded from.
using Pools = std::vector<Node>;

Pools listedPools(PoolFormat format) {
    const char* type = testing::stateType(format);
    return {poolNode("1", type, children(format, "a|b")),
            poolNode("2", type, children(format, "c")), poolNode("3", type, children(format, "d"))};
}

struct Rewrite {
    const char* what;
    std::function<void(Pools&)> change;
    MergeFailure target;  // the failure when the target file was rewritten
    MergeFailure source;  // and when the source file was
};

Node& attribute(Node& pool, const char* name, const char* value) {
    for (auto& [n, v] : pool.attributes) {
        if (n == name) v = value;
    }
    return pool;
}

const Rewrite kRewrites[] = {
    {"a pool added in front",
     [](Pools& p) { p.insert(p.begin(), poolNode("9", p[0].attributes[1].second.c_str(), {})); },
     MergeFailure::TargetPoolChanged, MergeFailure::SourcePoolChanged},
    {"the listed pool deleted", [](Pools& p) { p.erase(p.begin()); },
     MergeFailure::TargetPoolChanged, MergeFailure::SourcePoolChanged},
    {"its type changed", [](Pools& p) { attribute(p[0], "type", "3"); },
     MergeFailure::TargetPoolChanged, MergeFailure::SourcePoolChanged},
    {"its id changed", [](Pools& p) { attribute(p[0], "id", "11"); },
     MergeFailure::TargetPoolChanged, MergeFailure::SourcePoolChanged},
    {"its caption changed", [](Pools& p) { attribute(p[0], "text", "x"); },
     MergeFailure::TargetPoolChanged, MergeFailure::SourcePoolChanged},
    // The same value, written as a reference the reader leaves undecoded.
    {"its id written as a reference", [](Pools& p) { attribute(p[0], "id", "&#49;"); },
     MergeFailure::TargetPoolChanged, MergeFailure::SourcePoolChanged},
    {"its element renamed", [](Pools& p) { p[0].name = "cell"; }, MergeFailure::TargetPoolChanged,
     MergeFailure::SourcePoolChanged},
    {"its caption lost", [](Pools& p) { p[0].attributes.pop_back(); },
     MergeFailure::TargetPoolChanged, MergeFailure::SourcePoolChanged},
    {"every pool deleted", [](Pools& p) { p.clear(); }, MergeFailure::TargetPoolMissing,
     MergeFailure::SourcePoolMissing},
    // Still the listed pool: other members, other pools behind it.
    {"its members changed", [](Pools& p) { p[0].children.pop_back(); }, MergeFailure::None,
     MergeFailure::None},
    {"a pool deleted behind it", [](Pools& p) { p.pop_back(); }, MergeFailure::None,
     MergeFailure::None},
};

TEST(RunSafety, PoolAtTheListedPathMustStillBeTheListedPool) {
    for (PoolFormat format : {Tdx, Dzh}) {
        for (const Rewrite& r : kRewrites) {
            for (bool rewriteTarget : {true, false}) {
                for (MergeOperation op : kOperations) {
                    SCOPED_TRACE(std::string(r.what) +
                                 (rewriteTarget ? " in the target" : " in the source") + " op " +
                                 std::to_string(static_cast<int>(op)) +
                                 (format == Tdx ? " tdx" : " dzh"));
                    TempDir dir;
                    const fs::path target =
                        dir.write("target.xml", layoutFile(format, listedPools(format)));
                    const fs::path source =
                        dir.write("source.xml", layoutFile(format, listedPools(format)));
                    const PoolRow targetRow = requestRow(target, format);
                    const PoolRow sourceRow = requestRow(source, format);
                    Pools changed = listedPools(format);
                    r.change(changed);
                    const std::string rewritten = layoutFile(format, changed);
                    writeBytes(rewriteTarget ? target : source, rewritten);
                    const std::string targetBefore = readBytes(target);

                    MergeOutcome report;
                    const bool done = mergeRows(format, targetRow, sourceRow, op, &report);
                    const MergeFailure expected = rewriteTarget ? r.target : r.source;
                    EXPECT_EQ(report.failure, expected) << report.reason;
                    EXPECT_EQ(done, expected == MergeFailure::None);
                    if (!done) {
                        EXPECT_EQ(readBytes(target), targetBefore);
                        EXPECT_NE(report.reason.find(rewriteTarget ? "target pool" : "source pool"),
                                  std::string::npos)
                            << report.reason;
                    }
                }
            }
        }
    }
}

// Lists loaded as one format, the format then switched: the pool at each
// path is still the listed one, but no state pool of the format the run uses.
TEST(RunSafety, PoolOfAnotherFormatIsNotWritten) {
    TempDir dir;
    for (PoolFormat listedAs : {Tdx, Dzh}) {
        const PoolFormat runAs = listedAs == Tdx ? Dzh : Tdx;
        const std::string before = layoutFile(listedAs, listedPools(listedAs));
        const fs::path target = dir.write("target.xml", before);
        const fs::path source =
            dir.write("source.xml", layoutFile(listedAs, listedPools(listedAs)));
        for (MergeOperation op : kOperations) {
            MergeOutcome report;
            EXPECT_FALSE(mergeRows(runAs, requestRow(target, listedAs),
                                    requestRow(source, listedAs), op, &report));
            EXPECT_EQ(report.failure, MergeFailure::WrongFormat) << report.reason;
            EXPECT_EQ(readBytes(target), before);
        }
    }
    // A row of a pool that is no state pool at all, as no list shows it.
    const std::string before = layoutFile(Tdx, {poolNode("1", "3", children(Tdx, "a"))});
    const fs::path target = dir.write("other.xml", before);
    PoolRow row = requestRow(target, Tdx);
    row.elementName = "pool";
    row.poolId = "1";
    row.poolType = "3";
    row.caption = testing::kStatePoolCaption;
    const fs::path source = dir.write("source.xml", layoutFile(Tdx, listedPools(Tdx)));
    MergeOutcome report;
    EXPECT_FALSE(mergeRows(Tdx, row, requestRow(source, Tdx), MergeOperation::Overwrite, &report));
    EXPECT_EQ(report.failure, MergeFailure::WrongFormat);
    EXPECT_EQ(readBytes(target), before);
}

// The rows' texts are compared as the loader read them: decoded, a missing
// attribute as empty text.
TEST(RunSafety, PoolTextsCompareAsRead) {
    TempDir dir;
    for (PoolFormat format : {Tdx, Dzh}) {
        const char* type = testing::stateType(format);
        const Node pool =
            withChildren(element("cell", {{"text", "&lt;&quot;\xD7\xB4&amp;"}, {"type", type}}),
                         children(format, "a"));
        const fs::path target = dir.write("target.xml", layoutFile(format, {pool}));
        const fs::path source = dir.write("source.xml", layoutFile(format, listedPools(format)));
        const PoolRow row = requestRow(target, format);
        ASSERT_EQ(row.caption, "<\"\xD7\xB4&");
        ASSERT_EQ(row.poolId, "");
        MergeOutcome report;
        EXPECT_TRUE(
            mergeRows(format, row, requestRow(source, format), MergeOperation::Append, &report))
            << report.reason;
        EXPECT_EQ(report.added, 1);
    }
}

// Another program saves the target while the run works on it (here: from the
// run's first pause): its save stays, the run writes nothing.
TEST(RunSafety, SaveByAnotherProgramDuringTheRunIsKept) {
    struct {
        const char* what;
        bool sameSize;
        bool replace;  // saved through a new file renamed over the target
    } const saves[] = {
        {"rewritten in place", false, false},
        {"rewritten in place, same size", true, false},
        {"replaced by another file", false, true},
        {"replaced by another file of the same size", true, true},
    };
    for (const auto& save : saves) {
        for (MergeOperation op : kOperations) {
            SCOPED_TRACE(std::string(save.what) + " op " + std::to_string(static_cast<int>(op)));
            TempDir dir;
            const fs::path target =
                dir.write("target.xml", testing::poolFile(Tdx, children(Tdx, "L|a|b")));
            const fs::path source =
                dir.write("source.xml", testing::poolFile(Tdx, children(Tdx, "M|b|c")));
            // "d" has as many bytes as "a".
            const std::string theirs =
                testing::poolFile(Tdx, children(Tdx, save.sameSize ? "L|d|b" : "L|a|b|e"));
            MergeOptions options;
            bool saved = false;
            options.pause = [&] {
                if (saved) return;
                saved = true;
                if (save.replace) {
                    writeBytes(dir.file("theirs.tmp"), theirs);
                    fs::rename(dir.file("theirs.tmp"), target);
                } else {
                    writeBytes(target, theirs);
                }
            };
            MergeOutcome report;
            EXPECT_FALSE(mergeRows(Tdx, requestRow(target, Tdx), requestRow(source, Tdx), op,
                                    &report, options));
            EXPECT_TRUE(saved);
            EXPECT_EQ(report.failure, MergeFailure::TargetChanged) << report.reason;
            EXPECT_EQ(readBytes(target), theirs);
        }
    }
}

// The bytes a run read and wrote, for an undo: writing the first back gives
// the file as it was, byte for byte, comments, spacing and all.
TEST(RunSafety, BytesReadAndWrittenAreExact) {
    TempDir dir;
    const std::string before =
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<!-- kept by an undo -->\n<root>\n"
        "  <head><cells>\n    <pool id=\"1\" type=\"8\" text='\xD7\xB4'>\n"
        "      <lead/>\n      <stk setcode=\"1\" code=\"600001\"/>\n    </pool>\n"
        "  </cells></head>\n</root>\n";
    for (MergeOperation op : kOperations) {
        const fs::path target = dir.write("target.xml", before);
        const fs::path source =
            dir.write("source.xml", testing::poolFile(Tdx, children(Tdx, "M|a|b")));
        MergeOptions options;
        options.keepForUndo = true;
        MergeOutcome report;
        ASSERT_TRUE(mergeRows(Tdx, requestRow(target, Tdx, "@1/@1/@1/@1"), requestRow(source, Tdx),
                               op, &report, options))
            << report.reason;
        const std::string read = report.bytesBefore;
        EXPECT_EQ(read, before);
        EXPECT_NE(readBytes(target), before);
        writeBytes(target, read);
        EXPECT_EQ(readBytes(target), before);
    }
    // A run that fails hands back nothing.
    const fs::path target = dir.write("target.xml", before);
    MergeOptions options;
    options.keepForUndo = true;
    MergeOutcome report;
    EXPECT_FALSE(mergeRows(Tdx, requestRow(target, Tdx, "@1/@1/@1/@1"),
                            requestRow(dir.file("none.xml"), Tdx), MergeOperation::Append, &report,
                            options));
    EXPECT_TRUE(report.bytesBefore.empty());
}

// The digest of what a run wrote, without the bytes themselves: that of the
// target file after the run, for every operation; a failed run leaves it.
TEST(RunSafety, DigestOfTheBytesWrittenIsThatOfTheFile) {
    TempDir dir;
    for (MergeOperation op : kOperations) {
        const fs::path target =
            dir.write("target.xml", testing::poolFile(Tdx, children(Tdx, "L|a|b|a2")));
        const fs::path source =
            dir.write("source.xml", testing::poolFile(Tdx, children(Tdx, "M|b|c")));
        MergeOptions options;
        options.keepForUndo = true;
        MergeOutcome report;
        ASSERT_TRUE(mergeRows(Tdx, requestRow(target, Tdx), requestRow(source, Tdx), op, &report,
                               options))
            << report.reason;
        EXPECT_EQ(toHex(report.writtenSha256), toHex(sha256(readBytes(target))));
    }
    const fs::path target = dir.write("target.xml", testing::poolFile(Tdx, children(Tdx, "a")));
    MergeOptions options;
    options.keepForUndo = true;
    MergeOutcome report;
    EXPECT_FALSE(mergeRows(Tdx, requestRow(target, Tdx), requestRow(dir.file("none.xml"), Tdx),
                            MergeOperation::Append, &report, options));
    EXPECT_EQ(toHex(report.writtenSha256), toHex(Sha256Digest{}));
}

// A stop asked for at a pause (a preview a command ends, a tool told to
// stop) ends the run there, also inside a large file's parse, with nothing
// written; the one asked at the last moment before the save too.
TEST(RunSafety, AStopAtAnyPauseWritesNothing) {
    TempDir dir;
    std::string many = "M";
    for (int i = 0; i < 120000; ++i) many += "|stk setcode=1 code=" + std::to_string(100000 + i);
    const auto source = dir.write("source.xml", testing::poolFile(Tdx, children(Tdx, many)));
    ASSERT_GT(std::filesystem::file_size(source), std::uintmax_t{4} << 20);
    const std::string before = testing::poolFile(Tdx, children(Tdx, "L|a|b"));
    for (MergeOperation op : kOperations) {
        const auto target = dir.write("target.xml", before);
        int asked = 0;
        MergeOptions options;
        options.pause = [] {};
        options.stop = [&] { return ++asked == 1; };
        MergeOutcome outcome;
        EXPECT_FALSE(mergeRows(Tdx, requestRow(target, Tdx), requestRow(source, Tdx), op, &outcome,
                               options));
        EXPECT_EQ(outcome.failure, MergeFailure::Stopped);
        EXPECT_EQ(readBytes(target), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

}  // namespace
}  // namespace cobranth
