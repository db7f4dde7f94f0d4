// mergePools as a whole: the checks before a run, unreadable files, the same
// file on both sides, stale pool paths, failing saves, the saved form, and
// where the run lets pending events run.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "RequestRows.h"
#include "merge/mergePools.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>

#include <csignal>
#endif

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::children;
using testing::poolFile;
using testing::poolPath;
using testing::readBytes;
using testing::TempDir;

// The two formats differ in what these tests may expect of a pool's first child. In the Tdx pools
// here "L" or "M" stands in front as a leading element, which an overwrite and an append keep and
// an intersection drops. The Dzh pools have none.
constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// Write the file before calling this. requestRow loads the catalogue from disk at once, so the row
// describes the pool as the file has it at that moment, and a file written later would no longer
// match it.
PoolRow row(const fs::path& file, PoolFormat format, int pool = 1) {
    return testing::requestRow(file, format, pool);
}

// Counts the pauses of a run.
struct PauseCounter {
    // The callback holds a pointer to this counter, so the counter must stay in place and outlive
    // the run that uses the options. Nothing resets the count: a test that wants the pauses of a
    // single run makes a new counter for it.
    MergeOptions options() {
        MergeOptions o;
        o.pause = [this] { ++pauses; };
        return o;
    }
    int pauses = 0;
};

// Each text breaks well-formed XML in its own way: no bytes at all, text without markup, a closing
// tag that does not match the open one, a root never closed, and two roots side by side. The last
// one matters because each of its elements is complete in itself.
const char* const kNotXml[] = {"", "plain text", "<root><a></root>", "<root>", "<a/><b/>"};

// A backup an earlier version's save left in place of the target holds the
// user's pools: the run names it and writes nothing, restores nothing.
TEST(MergePools, TargetMissingWithABackupOfOursNamesTheBackup) {
    TempDir dir;
    const fs::path target = dir.file("pool.xml");
    const std::string backup = "pool.xml.cobranth-0a1b2c3d.bak";
    const std::string backupBytes = poolFile(Tdx, children(Tdx, "L|a"));
    dir.write(backup, backupBytes);
    // Only the source and the backup are written, never pool.xml itself. The target's row
    // therefore carries the two paths and no pool data, and the run has to stop at the missing
    // file before it compares any pool.
    const fs::path source = dir.write("source.xml", poolFile(Tdx, children(Tdx, "L|b")));
    MergeOutcome report;
    EXPECT_FALSE(mergeRows(Tdx, row(target, Tdx), row(source, Tdx), MergeOperation::Append,
                            &report));
    EXPECT_EQ(report.failure, MergeFailure::TargetMissing);
    EXPECT_EQ(report.error.status, XmlStatus::BackupRemains);
    // The backup is named without its folder, so it equals the plain name given to dir.write.
    EXPECT_EQ(report.error.otherFile, backup);
    EXPECT_NE(report.reason.find("target file not found; a backup of it remains: " + backup),
              std::string::npos)
        << report.reason;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(readBytes(dir.file(backup)), backupBytes);
}

// A file whose document type declares an entity it uses is refused on either
// side: saved, the reference would be left undefined; copied, carried into
// the target.
TEST(MergePools, AnEntityTheDocumentTypeDeclaresIsRefusedOnEitherSide) {
    for (bool onTarget : {true, false}) {
        SCOPED_TRACE(onTarget ? "target" : "source");
        TempDir dir;
        std::string withEntity = poolFile(Tdx, children(Tdx, "L|stk setcode=1 code=&co;"));
        // A document type has to stand after the XML declaration and before the root. The 2 steps
        // over the characters of "?>", so the insertion starts right behind the declaration. This
        // relies on poolFile starting its text with one; without it the position would be
        // meaningless.
        withEntity.insert(withEntity.find("?>") + 2,
                          "\r\n<!DOCTYPE root [<!ENTITY co \"600000\">]>");
        const std::string plain = poolFile(Tdx, children(Tdx, "L|a"));
        const fs::path target = dir.write("target.xml", onTarget ? withEntity : plain);
        const fs::path source = dir.write("source.xml", onTarget ? plain : withEntity);
        MergeOutcome report;
        EXPECT_FALSE(mergeRows(Tdx, row(target, Tdx), row(source, Tdx), MergeOperation::Append,
                                &report));
        // The failure tells which side was refused and the status below tells why, so a caller
        // needs both. The same entity gives a different failure on each side but the same status.
        EXPECT_EQ(report.failure,
                  onTarget ? MergeFailure::TargetUnreadable : MergeFailure::SourceUnreadable);
        EXPECT_EQ(report.error.status, XmlStatus::UnsupportedEntity) << report.reason;
        EXPECT_EQ(readBytes(target), onTarget ? withEntity : plain);
    }
}

TEST(MergePools, TargetMissingFailsBeforeTheSourceIsLookedAt) {
    TempDir dir;
    // The source would fail as unreadable if it were opened.
    const fs::path source = dir.write("source.xml", "not xml");
    // The count shows how early the run stops: with the target missing it must end before the
    // first pause, so no event handler of the caller gets to run.
    PauseCounter pause;
    MergeOutcome report;
    EXPECT_FALSE(mergeRows(Tdx, row(dir.file("missing.xml"), Tdx), row(source, Tdx),
                            MergeOperation::Overwrite, &report, pause.options()));
    EXPECT_EQ(report.failure, MergeFailure::TargetMissing);
    EXPECT_NE(report.reason.find("missing.xml"), std::string::npos) << report.reason;
    EXPECT_FALSE(fs::exists(dir.file("missing.xml")));
    EXPECT_EQ(pause.pauses, 0);
}

TEST(MergePools, SourceMissingLeavesTargetUntouched) {
    TempDir dir;
    // These bytes are deliberately not in the form a save produces: there is a comment, no
    // declaration and a bare line feed at the end. A run that saved the file without changing any
    // member would still alter them, so the comparison below catches any write.
    const std::string before =
        "<!-- kept --><root><head><note/><cells><pool type=\"8\"><stk "
        "setcode=\"1\" code=\"2\"/></pool></cells></head></root>\n";
    const fs::path target = dir.write("target.xml", before);
    for (MergeOperation op : {MergeOperation::Overwrite, MergeOperation::Append,
                              MergeOperation::Intersection, MergeOperation::Difference}) {
        MergeOutcome report;
        EXPECT_FALSE(
            mergeRows(Tdx, row(target, Tdx), row(dir.file("gone.xml"), Tdx), op, &report));
        EXPECT_EQ(report.failure, MergeFailure::SourceMissing);
        EXPECT_NE(report.reason.find("gone.xml"), std::string::npos) << report.reason;
        EXPECT_EQ(readBytes(target), before);
    }
}

TEST(MergePools, UnparseableTargetIsNotWritten) {
    TempDir dir;
    const fs::path source = dir.write("source.xml", poolFile(Tdx, children(Tdx, "a|b")));
    for (const char* bytes : kNotXml) {
        SCOPED_TRACE(bytes);
        const fs::path target = dir.write("target.xml", bytes);
        // Overwrite needs none of the target's old members, yet it still needs the document around
        // the pool. A target that does not parse therefore stops it just as it stops an append.
        for (MergeOperation op : {MergeOperation::Overwrite, MergeOperation::Append}) {
            MergeOutcome report;
            EXPECT_FALSE(mergeRows(Tdx, row(target, Tdx), row(source, Tdx), op, &report));
            EXPECT_EQ(report.failure, MergeFailure::TargetUnreadable);
            EXPECT_NE(report.reason.find("target.xml"), std::string::npos) << report.reason;
            EXPECT_EQ(readBytes(target), bytes);
        }
    }
}

TEST(MergePools, UnparseableSourceCannotEmptyTheTarget) {
    TempDir dir;
    const std::string before = poolFile(Dzh, children(Dzh, "a|b"));
    const fs::path target = dir.write("target.xml", before);
    for (const char* bytes : kNotXml) {
        SCOPED_TRACE(bytes);
        const fs::path source = dir.write("source.xml", bytes);
        // Overwrite puts the source's members in place of the target's. If a source that failed to
        // parse passed for a pool without members, the target would be emptied, so the failure has
        // to come before any change.
        for (MergeOperation op : {MergeOperation::Overwrite, MergeOperation::Intersection}) {
            MergeOutcome report;
            EXPECT_FALSE(mergeRows(Dzh, row(target, Dzh), row(source, Dzh), op, &report));
            EXPECT_EQ(report.failure, MergeFailure::SourceUnreadable);
            EXPECT_NE(report.reason.find("source.xml"), std::string::npos) << report.reason;
            EXPECT_EQ(readBytes(target), before);
        }
    }
}

TEST(MergePools, FolderInPlaceOfAFileIsUnreadable) {
    TempDir dir;
    const fs::path folder = dir.file("folder.xml");
    // The path exists, so the run must not report it as missing; the failure shows only when it is
    // read as a file.
    fs::create_directory(folder);
    const std::string before = poolFile(Tdx, children(Tdx, "L|a"));
    const fs::path target = dir.write("target.xml", before);
    MergeOutcome report;
    EXPECT_FALSE(
        mergeRows(Tdx, row(folder, Tdx), row(target, Tdx), MergeOperation::Append, &report));
    EXPECT_EQ(report.failure, MergeFailure::TargetUnreadable);
    // The same report can be used again because mergeRows assigns the whole outcome each time, so
    // nothing of the first run is left in it.
    EXPECT_FALSE(
        mergeRows(Tdx, row(target, Tdx), row(folder, Tdx), MergeOperation::Overwrite, &report));
    EXPECT_EQ(report.failure, MergeFailure::SourceUnreadable);
    EXPECT_EQ(readBytes(target), before);
}

// The same file and pool on both sides: the source is read as it was before the run.
struct SelfCase {
    const char* name;
    PoolFormat format;
    MergeOperation operation;
    // Both texts use the notation of children(): members separated by "|", a bare word for a
    // ready-made member, or an element name followed by its attributes. An empty text is a pool
    // without children.
    const char* pool;
    const char* expected;
};

class SamePool : public ::testing::TestWithParam<SelfCase> {};

TEST_P(SamePool, SourceReadAsBeforeTheRun) {
    const SelfCase& c = GetParam();
    TempDir dir;
    // A second pool in the same file. The whole file is compared afterwards, so a run that touched
    // this pool or lost it would fail the test.
    const auto other = children(c.format, "e");
    const fs::path file =
        dir.write("pools.xml", poolFile(c.format, children(c.format, c.pool), other));
    ASSERT_TRUE(mergeRows(c.format, row(file, c.format), row(file, c.format), c.operation));
    EXPECT_EQ(readBytes(file), poolFile(c.format, children(c.format, c.expected), other));
}

// "a2" has the key of "a", and "b2" that of "b". Appending "L|a|b|a2" to itself first doubles the
// list, then drops each member whose key came earlier, the old "a2" included, which leaves
// "L|a|b". An intersection removes no repeats: the key of "a2" is in the source, so it stays. A
// difference finds each key in the source and leaves the pool empty.
INSTANTIATE_TEST_SUITE_P(
    Merge, SamePool,
    ::testing::Values(
        // Copied back as "stk", the listed attributes first; the leading element kept.
        SelfCase{"TdxOverwrite", Tdx, MergeOperation::Overwrite,
                 "L|a|item code=9 setcode=1 extra=z|a2",
                 "L|a|stk setcode=1 code=9 indate= intime= inprice= income= now= rise= "
                 "volume= extra=z|a2"},
        SelfCase{"TdxAppend", Tdx, MergeOperation::Append, "L|a|b|a2", "L|a|b"},
        SelfCase{"TdxIntersection", Tdx, MergeOperation::Intersection, "L|a|b|a2", "a|b|a2"},
        SelfCase{"TdxDifference", Tdx, MergeOperation::Difference, "L|a|b|a2", ""},
        SelfCase{"DzhOverwrite", Dzh, MergeOperation::Overwrite, "x label=1 maxrate=&#50;|a",
                 "stk p= t= label=1 maxrate=&#50;|a"},
        SelfCase{"DzhAppend", Dzh, MergeOperation::Append, "a|b|b2", "a|b"},
        SelfCase{"DzhIntersection", Dzh, MergeOperation::Intersection, "x label=1|a",
                 "x label=1|a"},
        SelfCase{"DzhDifference", Dzh, MergeOperation::Difference, "x label=1|a", ""}),
    [](const ::testing::TestParamInfo<SelfCase>& info) { return std::string(info.param.name); });

// Restores the working folder on the way out.
class WorkingFolder {
public:
    // The old folder is stored before the switch, since the initializer runs ahead of the body.
    // The working folder belongs to the whole process, so relative paths used anywhere during this
    // object's life resolve against the new one.
    explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    // The overload with an error code does not throw. An exception leaving a destructor would end
    // the whole test program.
    ~WorkingFolder() {
        std::error_code ec;
        fs::current_path(previous_, ec);
    }

private:
    fs::path previous_;
};

TEST(MergePools, SameFileNamedTwoWaysOverwritesWithItsOwnMembers) {
    TempDir dir;
    const fs::path file = dir.write("pools.xml", poolFile(Tdx, children(Tdx, "L|a|b")));
    // Declared after dir and so destroyed before it: the process has left the folder by the time
    // dir itself goes.
    WorkingFolder here(dir.path());
    // One side is a relative name, the other an absolute path, so comparing the two texts would
    // not show that they are one file. An overwrite that cleared the pool and then read its
    // members from the same file would end up with none.
    ASSERT_TRUE(mergeRows(Tdx, row("pools.xml", Tdx), row(fs::absolute(file), Tdx),
                           MergeOperation::Overwrite));
    EXPECT_EQ(readBytes(file), poolFile(Tdx, children(Tdx, "L|a|b")));
#ifdef _WIN32
    // Only Windows file names ignore letter case.
    ASSERT_TRUE(mergeRows(Tdx, row("POOLS.XML", Tdx), row(file, Tdx), MergeOperation::Overwrite));
    EXPECT_EQ(readBytes(file), poolFile(Tdx, children(Tdx, "L|a|b")));
#endif
}

// The first run appends "c|b2" to "a|b": "c" is new, "b2" repeats the key of "b" and is dropped,
// giving "a|b|c", while the source pool in the same file keeps its "b2". The second run goes the
// other way with rows made from the rewritten file, so pool 2 receives "a|b|c", the result of the
// first.
TEST(MergePools, SameFileOtherPoolReadAsBeforeTheRun) {
    for (PoolFormat format : {Tdx, Dzh}) {
        TempDir dir;
        const fs::path file = dir.write(
            "pools.xml", poolFile(format, children(format, "a|b"), children(format, "c|b2")));
        ASSERT_TRUE(
            mergeRows(format, row(file, format, 1), row(file, format, 2), MergeOperation::Append));
        EXPECT_EQ(readBytes(file),
                  poolFile(format, children(format, "a|b|c"), children(format, "c|b2")));
        ASSERT_TRUE(mergeRows(format, row(file, format, 2), row(file, format, 1),
                               MergeOperation::Overwrite));
        EXPECT_EQ(readBytes(file),
                  poolFile(format, children(format, "a|b|c"), children(format, "a|b|c")));
    }
}

TEST(MergePools, PoolNoLongerInItsFileStopsTheRun) {
    TempDir dir;
    const std::string before = poolFile(Tdx, children(Tdx, "L|a"), children(Tdx, "b"));
    const fs::path target = dir.write("target.xml", before);
    const fs::path source = dir.write("source.xml", poolFile(Tdx, children(Tdx, "M|c")));
    // The row is filled from the file as it stands and only its path is then replaced. It looks
    // like a row listed earlier whose pool has since gone from that place.
    PoolRow staleTarget = row(target, Tdx);
    staleTarget.poolPath = "@1/@1/@2/@9";
    PoolRow staleSource = row(source, Tdx);
    staleSource.poolPath = "@1/@5/@1";
    for (MergeOperation op : {MergeOperation::Overwrite, MergeOperation::Append,
                              MergeOperation::Intersection, MergeOperation::Difference}) {
        MergeOutcome report;
        EXPECT_FALSE(mergeRows(Tdx, staleTarget, row(source, Tdx), op, &report));
        EXPECT_EQ(report.failure, MergeFailure::TargetPoolMissing);
        EXPECT_EQ(readBytes(target), before);
        // Above all an overwrite from a vanished source pool must not empty the target.
        EXPECT_FALSE(mergeRows(Tdx, row(target, Tdx), staleSource, op, &report));
        EXPECT_EQ(report.failure, MergeFailure::SourcePoolMissing);
        EXPECT_NE(report.reason.find("@1/@5/@1"), std::string::npos) << report.reason;
        EXPECT_EQ(readBytes(target), before);
    }
}

// With both sides wrong, every operation names the same failure: the files
// are read first, the target's before the source's, then the pools are
// checked, the target's first.
TEST(MergePools, BothSidesWrongReportTheSameFailureInEveryOperation) {
    TempDir dir;
    const std::string pools = poolFile(Tdx, children(Tdx, "L|a"), children(Tdx, "b"));
    const fs::path target = dir.write("target.xml", pools);
    const fs::path source = dir.write("source.xml", poolFile(Tdx, children(Tdx, "M|a|c")));
    const fs::path broken = dir.write("broken.xml", "<root><a></root>");
    PoolRow staleTarget = row(target, Tdx);
    staleTarget.poolPath = "@1/@1/@2/@9";
    PoolRow staleSource = row(source, Tdx);
    staleSource.poolPath = "@1/@5/@1";
    // The third case settles the order. The target's pool is gone and the source does not parse,
    // and the source is named: both files are read before either pool is looked up. Checking the
    // target completely before opening the source would report TargetPoolMissing instead.
    const struct {
        const char* what;
        PoolRow target, source;
        MergeFailure failure;
    } cases[] = {
        {"both unreadable", row(broken, Tdx), row(broken, Tdx), MergeFailure::TargetUnreadable},
        {"target unreadable, source pool gone", row(broken, Tdx), staleSource,
         MergeFailure::TargetUnreadable},
        {"target pool gone, source unreadable", staleTarget, row(broken, Tdx),
         MergeFailure::SourceUnreadable},
        {"both pools gone", staleTarget, staleSource, MergeFailure::TargetPoolMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (MergeOperation op : {MergeOperation::Overwrite, MergeOperation::Append,
                                  MergeOperation::Intersection, MergeOperation::Difference}) {
            SCOPED_TRACE(static_cast<int>(op));
            MergeOutcome report;
            EXPECT_FALSE(mergeRows(Tdx, c.target, c.source, op, &report));
            EXPECT_EQ(report.failure, c.failure) << report.reason;
            EXPECT_EQ(readBytes(target), pools);
        }
    }
}

TEST(MergePools, RunThatChangesNothingRewritesInSavedForm) {
    TempDir dir;
    // No declaration, comments, other spacing and line ends: all gone after the run.
    const fs::path target = dir.write(
        "target.xml",
        "<!-- head -->\n<root>\n  <!-- inner -->\n  <cells>\n    <pool id=\"1\" type=\"200\" "
        "text=\"\xD7\xB4\xCC\xAC\xB3\xD8\">\n      <stk p=\"1\" t=\"2\" label=\"600001\" />\n"
        "    </pool>\n  </cells>\n</root>\n<!-- tail -->\n");
    const fs::path source = dir.write("source.xml", poolFile(Dzh, {}));
    // The source pool is empty, and an intersection with an empty source leaves the target's
    // members alone instead of removing them. The run still counts as carried out and saves the
    // file.
    ASSERT_TRUE(mergeRows(Dzh, row(target, Dzh), row(source, Dzh), MergeOperation::Intersection));
    // The saved form has a declaration, CR LF line ends, one tab for each level, no space before
    // "/>" and no line end after the root. The caption's bytes come through unchanged although the
    // input declared no encoding.
    EXPECT_EQ(readBytes(target),
              "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root>\r\n\t<cells>\r\n"
              "\t\t<pool id=\"1\" type=\"200\" text=\"\xD7\xB4\xCC\xAC\xB3\xD8\">\r\n"
              "\t\t\t<stk p=\"1\" t=\"2\" label=\"600001\"/>\r\n\t\t</pool>\r\n\t</cells>\r\n"
              "</root>");
}

TEST(MergePools, TextAndChildrenOfSourceMembersAreNotCopied) {
    TempDir dir;
    const fs::path target = dir.write("target.xml", poolFile(Dzh, {}));
    const fs::path source =
        dir.write("source.xml",
                  "<root><cells><pool type=\"200\"><item label=\"7\" p=\"1\">text<sub label=\"8\"/>"
                  "</item></pool></cells></root>");
    // The "item" arrives as "stk" with p and t ahead of label, and with an empty t because the
    // source has none. The label has to be the member's own 7, not the 8 of the element inside it.
    ASSERT_TRUE(mergeRows(Dzh, row(target, Dzh), row(source, Dzh), MergeOperation::Overwrite));
    EXPECT_EQ(readBytes(target), poolFile(Dzh, children(Dzh, "stk p=1 t= label=7")));
}

#ifndef _WIN32
// The tests run as root, whom no permission stops: a file size limit below the
// saved form makes the writing of the temporary file fail instead.
class FileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, whose default action ends the process. Once the signal
    // is ignored, the write returns an error that the save can report. Only the soft limit is
    // lowered; the hard one keeps its value, so the destructor may raise the soft limit again
    // without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the handler, so no write can meet the low limit while the
    // signal's default action is in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};
#endif

TEST(MergePools, FailedSaveLeavesTargetUnchanged) {
    TempDir dir;
    const std::string before = poolFile(Tdx, children(Tdx, "L|a"));
    const fs::path target = dir.write("target.xml", before);
    const fs::path source = dir.write("source.xml", poolFile(Tdx, children(Tdx, "M|c")));
    MergeOutcome report;
    {
#ifdef _WIN32
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
#else
        // The limit holds for all files the process writes, not only the target, so it lives just
        // for this block and is lifted before the checks. Reading is not affected, which lets the
        // rows and both files load as usual.
        FileSizeLimit limit(64);
#endif
        EXPECT_FALSE(mergeRows(Tdx, row(target, Tdx), row(source, Tdx), MergeOperation::Overwrite,
                                &report));
#ifdef _WIN32
        // Windows does not delete a read-only file, so the attribute has to come off before the
        // folder can be cleared.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    }
    EXPECT_EQ(report.failure, MergeFailure::SaveFailed);
    EXPECT_NE(report.reason.find("target.xml"), std::string::npos) << report.reason;
    EXPECT_EQ(readBytes(target), before);
    // The two entries are target.xml and source.xml; a third would be what the failed save left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "no temporary file left behind";
}

// Pauses: one per copied source child, one per key read, nowhere else.
TEST(MergePools, PausesOncePerCopiedMemberAndKeyRead) {
    // In the second case the append makes three copies, giving 3 + 3 = 6 children, then reads the
    // key of each but the first: 3 + 5 = 8 pauses. Intersection and difference copy nothing and
    // read the key of each child on both sides, the leading element included, so "a|b" against
    // "M|c|d|e" gives 2 + 4. With an empty source the intersection reads no key, yet mergeRows
    // still returns true.
    struct {
        MergeOperation operation;
        const char* target;
        const char* source;
        int pauses;
    } const cases[] = {
        {MergeOperation::Overwrite, "L|a|b", "M|c|d", 3},       // three copies
        {MergeOperation::Append, "L|a|b", "M|b2|e", 3 + 5},     // three copies, five keys after
        {MergeOperation::Append, "L", "", 0},                   // one child: no key read
        {MergeOperation::Intersection, "L|a|b", "M|c", 3 + 2},  // keys on both sides
        {MergeOperation::Difference, "a|b", "M|c|d|e", 2 + 4},
        {MergeOperation::Intersection, "a|b", "", 0},  // not carried out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " <- " + c.source);
        TempDir dir;
        const fs::path target = dir.write("target.xml", poolFile(Tdx, children(Tdx, c.target)));
        const fs::path source = dir.write("source.xml", poolFile(Tdx, children(Tdx, c.source)));
        PauseCounter pause;
        ASSERT_TRUE(mergeRows(Tdx, row(target, Tdx), row(source, Tdx), c.operation, nullptr,
                               pause.options()));
        EXPECT_EQ(pause.pauses, c.pauses);
    }
}

// A pause may run a handler that changes the caller's rows; the run keeps its own paths.
TEST(MergePools, RunWorksOnItsOwnCopyOfTheRows) {
    TempDir dir;
    PoolRow target = row(dir.write("target.xml", poolFile(Dzh, children(Dzh, "a"))), Dzh);
    // Taken before the run, because the first pause overwrites target.filePath and the check at
    // the end still has to find the real file.
    const fs::path targetFile = target.filePath;
    PoolRow source = row(dir.write("source.xml", poolFile(Dzh, children(Dzh, "b|c"))), Dzh);
    MergeOptions spoiler;
    // The handler changes the caller's row, which mergeRows has already copied into its request.
    // Appending "b|c" copies two members, so the handler does run before the save.
    spoiler.pause = [&target] {
        target.filePath = "elsewhere.xml";
        target.poolPath = "@9";
    };
    EXPECT_TRUE(mergeRows(Dzh, target, source, MergeOperation::Append, nullptr, spoiler));
    EXPECT_EQ(readBytes(targetFile), poolFile(Dzh, children(Dzh, "a|b|c")));
}

TEST(MergePools, UnknownOperationChangesNoPool) {
    TempDir dir;
    const std::string before = poolFile(Tdx, children(Tdx, "L|a"));
    const fs::path target = dir.write("target.xml", before);
    const fs::path source = dir.write("source.xml", poolFile(Tdx, children(Tdx, "M|c")));
    // The value 7 matches none of the four operations, and the run still reports success. The
    // bytes can be compared directly because poolFile already writes the saved form, so they agree
    // whether or not the file was saved again.
    EXPECT_TRUE(
        mergeRows(Tdx, row(target, Tdx), row(source, Tdx), static_cast<MergeOperation>(7)));
    EXPECT_EQ(readBytes(target), before);
}

}  // namespace
}  // namespace cobranth
