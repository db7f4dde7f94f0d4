// What the message label says when a run is not carried out: every reason the
// core can report, and the ones real files produce through the handlers.
#include <filesystem>

#include "WindowFixture.h"
#include "app/FailureMessages.h"

namespace cobranth::testing {
namespace {

MergeOutcome report(MergeFailure failure, XmlStatus status = XmlStatus::Ok, std::size_t line = 0,
                   std::string encoding = {}, std::string systemText = {}) {
    MergeOutcome r;
    r.failure = failure;
    r.error.status = status;
    r.error.line = line;
    r.error.encoding = std::move(encoding);
    r.error.systemText = std::move(systemText);
    return r;
}

// The outcome comes in by value, so the change is made to a copy, and the call can wrap report()
// inside a table row.
MergeOutcome withBackup(MergeOutcome report, const char* backup) {
    report.error.otherFile = backup;
    return report;
}

// The level count is what tells the two TooLarge saves apart: left at its default the text is
// 目标文件过大, with 100000 it becomes the longer one about nesting and the 2 GB limit.
MergeOutcome nestedDeep(MergeOutcome report, std::size_t levels) {
    report.error.nestingLevels = levels;
    return report;
}

// Calls executeFailedMessage directly, with no window. The failure picks the side and the status
// picks the cause, so one status can read two ways: AccessDenied is 没有读取权限 under SourceUnreadable
// but 没有写入权限 under SaveFailed.
TEST(ExecuteFailedMessage, NamesTheReasonOfEveryFailure) {
    using F = MergeFailure;
    using S = XmlStatus;
    // The reason holds just the part that varies; the loop puts the common prefix before it.
    struct Case {
        MergeOutcome report;
        std::u16string reason;
    };
    // Rows that differ only in systemText expect the same text: WriteFailed reads 目标文件写入出错 with or
    // without it. The system's own words must not leak into the label.
    const Case cases[] = {
        {report(F::SourceMissing), u"来源文件不存在"},
        {report(F::TargetMissing), u"目标文件不存在"},
        {report(F::SourceUnreadable, S::BadMarkup, 12), u"来源文件不是有效的 XML（第 12 行）"},
        {report(F::TargetUnreadable, S::MismatchedTag, 3), u"目标文件不是有效的 XML（第 3 行）"},
        {report(F::TargetUnreadable, S::Unterminated, 7), u"目标文件不是有效的 XML（第 7 行）"},
        {report(F::SourceUnreadable, S::UnclosedTag, 1), u"来源文件不是有效的 XML（第 1 行）"},
        {report(F::SourceUnreadable, S::ContentAfterRoot, 9), u"来源文件不是有效的 XML（第 9 行）"},
        {report(F::TargetUnreadable, S::BadEncoding, 2), u"目标文件不是有效的 XML（第 2 行）"},
        {report(F::TargetUnreadable, S::NoRoot, 0), u"目标文件不是有效的 XML"},
        {report(F::SourceUnreadable, S::UnsupportedEncoding, 1, "x-klingon"),
         u"来源文件编码 x-klingon 无法识别"},
        {report(F::TargetUnreadable, S::FileNotFound), u"目标文件不存在"},
        // A file that exists but cannot be read at all.
        {report(F::SourceUnreadable, S::ReadFailed, 0, {}, "I/O error"), u"来源文件读取出错"},
        {report(F::TargetUnreadable, S::NotAFile), u"目标文件不是普通文件"},
        {report(F::SourceUnreadable, S::AccessDenied), u"来源文件没有读取权限"},
        {report(F::TargetUnreadable, S::Busy), u"目标文件被其他程序占用"},
        {report(F::SourceUnreadable, S::TooLarge), u"来源文件过大"},
        {report(F::TargetUnreadable, S::OutOfMemory), u"内存不足"},
        {report(F::SourcePoolMissing), u"来源池已变动，请刷新"},
        {report(F::SourcePoolChanged), u"来源池已变动，请刷新"},
        {report(F::TargetPoolMissing), u"目标池已变动，请刷新"},
        {report(F::TargetPoolChanged), u"目标池已变动，请刷新"},
        {report(F::WrongFormat), u"类型已改变，请刷新"},
        {report(F::TargetChanged, S::Changed), u"目标文件在执行中被其他程序改动"},
        {report(F::SaveFailed, S::Busy), u"目标文件被其他程序占用"},
        {report(F::SaveFailed, S::ReadOnly), u"目标文件是只读文件"},
        {report(F::SaveFailed, S::DiskFull), u"目标文件所在磁盘空间不足"},
        {report(F::SaveFailed, S::AccessDenied), u"目标文件没有写入权限"},
        {report(F::SaveFailed, S::WriteFailed, 0, {}, "设备未就绪。\r\n"), u"目标文件写入出错"},
        {report(F::SaveFailed, S::TooLarge, 0, {}, "File too large"), u"目标文件过大"},
        {report(F::SaveFailed, S::WriteFailed), u"目标文件写入出错"},
        {report(F::SaveFailed, S::TooLarge), u"目标文件过大"},
        // Too large only in its saved form, one tab a level: the file itself is small.
        {nestedDeep(report(F::SaveFailed, S::TooLarge), 100000),
         u"目标文件保存后会超过 2 GB：嵌套 100000 层，每层一个制表符"},
        {report(F::SaveFailed, S::OutOfMemory), u"内存不足"},
        {report(F::OutOfMemory), u"内存不足"},
        {report(F::SaveFailed, S::HardLinked), u"目标文件有多个硬链接"},
        {withBackup(report(F::TargetMissing, S::BackupRemains), "pool.xml.cobranth-0a1b2c3d.bak"),
         u"目标文件不存在，但留有备份：pool.xml.cobranth-0a1b2c3d.bak"},
    };
    for (const Case& k : cases) {
        // Names the row in a failure report, since the EXPECT below has the same line number for
        // the whole table.
        SCOPED_TRACE(text::utf16ToUtf8(k.reason));
        std::u16string message = executeFailedMessage(k.report).text;
        EXPECT_EQ(message, u"执行失败，目标文件未改动：" + k.reason);
    }
}

// Both pools listed, one selected on each side: then something happens to the
// files before 执行.
class ExecuteFailureTest : public WindowTest {
protected:
    // The two paths are member initializers, so the files are set up before this body drops them.
    // Index 1 is the second pool on each side: 2 members in the source, 4 in the target.
    ExecuteFailureTest() {
        handlers.onSourceDrop(source);
        handlers.onTargetDrop(target);
        userSelectsSource(1);
        userSelectsTarget(1);
    }
    // Runs 执行 and checks the target file kept every byte.
    std::u16string executeExpectingNoChange() {
        // A missing target gets a marker in place of its bytes. Missing before and after then
        // compares equal, while a run that created the file would fail the check.
        std::string before = std::filesystem::exists(dir.file("t.xml"))
                                 ? readBytes(dir.file("t.xml"))
                                 : std::string("(missing)");
        handlers.onExecute();
        std::string after = std::filesystem::exists(dir.file("t.xml"))
                                ? readBytes(dir.file("t.xml"))
                                : std::string("(missing)");
        EXPECT_EQ(after, before);
        // A failed run must give the button back: its caption restored and clickable again.
        EXPECT_EQ(c.executeButton.text(), u"执行");
        EXPECT_TRUE(c.executeButton.isEnabled());
        // The message is handed back unchecked, so that each caller can compare it with the reason
        // it provoked.
        return c.messageLabel.text();
    }

    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {3, 4}));
};

// The steps share one window. The lists and selections stay as the constructor made them while the
// files change underneath, so each run meets a file that no longer matches its listing.
TEST_F(ExecuteFailureTest, FilesGoneOrBrokenSinceTheyWereListed) {
    std::filesystem::remove(dir.file("s.xml"));
    EXPECT_EQ(executeExpectingNoChange(), u"执行失败，目标文件未改动：来源文件不存在");

    writeBytes(dir.file("s.xml"), "<root>\r\n<cells>\r\n</root>\r\n");
    EXPECT_EQ(executeExpectingNoChange(),
              u"执行失败，目标文件未改动：来源文件不是有效的 XML（第 3 行）");

    // The source is made whole again first, so the target is the only file left that can be the
    // reason.
    writeBytes(dir.file("s.xml"), tdxFile("S", {1, 2}));
    writeBytes(dir.file("t.xml"), "<root><a></b></root>");
    EXPECT_EQ(executeExpectingNoChange(),
              u"执行失败，目标文件未改动：目标文件不是有效的 XML（第 1 行）");

    // The name is expected back exactly as the declaration spells it, and without a line number.
    writeBytes(dir.file("t.xml"), "<?xml version=\"1.0\" encoding=\"x-klingon\"?>\r\n<root/>\r\n");
    EXPECT_EQ(executeExpectingNoChange(), u"执行失败，目标文件未改动：目标文件编码 x-klingon 无法识别");
}

TEST_F(ExecuteFailureTest, PoolsNoLongerWhereTheyWereListed) {
    // One pool is left where two were listed, so the selected second one no longer exists.
    writeBytes(dir.file("t.xml"), tdxFile("T", {3}));
    EXPECT_EQ(executeExpectingNoChange(), u"执行失败，目标文件未改动：目标池已变动，请刷新");

    // Restores the target, so that the missing second pool of the source is the only mismatch.
    writeBytes(dir.file("t.xml"), tdxFile("T", {3, 4}));
    writeBytes(dir.file("s.xml"), tdxFile("S", {1}));
    EXPECT_EQ(executeExpectingNoChange(), u"执行失败，目标文件未改动：来源池已变动，请刷新");

    // Another pool at the same place (another caption): rewritten by the
    // trading program since.
    writeBytes(dir.file("s.xml"), tdxFile("S", {1, 2}));
    // Only the caption changes: both strings have the same length and the member counts stay 3 and
    // 4. Should the caption not be found, replace throws std::out_of_range, so the test cannot
    // pass on an unaltered file.
    std::string rewritten = tdxFile("T", {3, 4});
    const std::string listed = "text=\"pool2\"";
    rewritten.replace(rewritten.find(listed), listed.size(), "text=\"other\"");
    writeBytes(dir.file("t.xml"), rewritten);
    EXPECT_EQ(executeExpectingNoChange(), u"执行失败，目标文件未改动：目标池已变动，请刷新");
}

TEST_F(ExecuteFailureTest, FormatChangedSinceTheListsWereLoaded) {
    // Sets the combo without reloading, which leaves lists read in one format under a selection of
    // the other.
    c.formatCombo.setSelectedIndex(1);  // 大智慧, over lists read as 通达信
    EXPECT_EQ(executeExpectingNoChange(), u"执行失败，目标文件未改动：类型已改变，请刷新");
    // A Refresh reads them again in the format now selected.
    handlers.refreshLists();
    // The file holds 通达信 pools, so reading it as 大智慧 lists none.
    EXPECT_EQ(c.sourceList.count(), 0);
}

// One phrase per cause, whichever path met it: a file held by another program
// reads the same on a read, a save, a drop and an undo.
TEST(FileFailureText, OnePhrasePerCauseOnEveryPath) {
    struct Case {
        FileFailure failure;
        std::u16string onRead, onWrite;
    };
    // The action, not the kind, chooses between 读取出错 and 写入出错: ReadFailed and WriteFailed expect
    // the same pair. AccessDenied is the other kind whose wording depends on the action.
    const Case cases[] = {
        {FileFailure::NotFound, u"目标文件不存在", u"目标文件不存在"},
        {FileFailure::NotAFile, u"目标文件不是普通文件", u"目标文件不是普通文件"},
        {FileFailure::TooLarge, u"目标文件过大", u"目标文件过大"},
        {FileFailure::OutOfMemory, u"内存不足", u"内存不足"},
        {FileFailure::ReadFailed, u"目标文件读取出错", u"目标文件写入出错"},
        {FileFailure::ReadOnly, u"目标文件是只读文件", u"目标文件是只读文件"},
        {FileFailure::AccessDenied, u"目标文件没有读取权限", u"目标文件没有写入权限"},
        {FileFailure::Busy, u"目标文件被其他程序占用", u"目标文件被其他程序占用"},
        {FileFailure::DiskFull, u"目标文件所在磁盘空间不足", u"目标文件所在磁盘空间不足"},
        {FileFailure::HardLinked, u"目标文件有多个硬链接", u"目标文件有多个硬链接"},
        {FileFailure::WriteFailed, u"目标文件读取出错", u"目标文件写入出错"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(text::utf16ToUtf8(k.onWrite));
        EXPECT_EQ(fileFailureText(Side::Target, k.failure, FileAction::Read), k.onRead);
        EXPECT_EQ(fileFailureText(Side::Target, k.failure, FileAction::Write), k.onWrite);
    }

    // A document's error says it as the file layer's kind says it, whatever its status.
    XmlError busyRead;
    // The status alone would read as 读取出错. The file failure set next is more exact and must win,
    // giving 被其他程序占用.
    busyRead.status = XmlStatus::ReadFailed;
    busyRead.fileFailure = FileFailure::Busy;
    busyRead.systemText = "Sharing violation.\r\n";
    WindowMessage opened = openFailedMessage(Side::Source, busyRead);
    EXPECT_EQ(opened.text, u"来源文件无法读取：被其他程序占用");
    // The system's text goes to the detail, with its trailing line break cut off.
    EXPECT_EQ(opened.detail, u"Sharing violation.");
    MergeOutcome run;
    run.failure = MergeFailure::SourceUnreadable;
    // The same error now passes through the run's message: the cause is unchanged, but it follows
    // the run's prefix and the side instead of 无法读取.
    run.error = busyRead;
    EXPECT_EQ(executeFailedMessage(run).text, u"执行失败，目标文件未改动：来源文件被其他程序占用");
    EXPECT_EQ(executeFailedMessage(run).detail, u"Sharing violation.");
}

TEST(OpenFailedMessage, NamesTheSideAndTheCause) {
    struct Case {
        Side side;
        XmlStatus status;
        std::size_t line;
        std::string encoding;
        std::u16string text;
    };
    // A missing file and an unknown encoding are whole phrases of their own; the other causes here
    // follow 无法读取：.
    const Case cases[] = {
        {Side::Source, XmlStatus::FileNotFound, 0, {}, u"来源文件不存在"},
        {Side::Target, XmlStatus::MismatchedTag, 4, {}, u"目标文件无法读取：不是有效的 XML（第 4 行）"},
        {Side::Target, XmlStatus::NoRoot, 0, {}, u"目标文件无法读取：不是有效的 XML"},
        {Side::Source, XmlStatus::UnsupportedEncoding, 1, "x-klingon", u"来源文件编码 x-klingon 无法识别"},
        {Side::Target, XmlStatus::UnsupportedEncoding, 1, "x-klingon", u"目标文件编码 x-klingon 无法识别"},
        {Side::Source, XmlStatus::OutOfMemory, 0, {}, u"来源文件无法读取：内存不足"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(text::utf16ToUtf8(k.text));
        XmlError error;
        error.status = k.status;
        error.line = k.line;
        error.encoding = k.encoding;
        WindowMessage message = openFailedMessage(k.side, error);
        EXPECT_EQ(message.text, k.text);
    }
}

// Does not use executeExpectingNoChange, because the target's bytes do change here, by the other
// program's hand.
TEST_F(ExecuteFailureTest, TargetSavedByAnotherProgramDuringTheRun) {
    {
        // The callback writes at the run's first pause, so the file changes after onExecute has
        // begun. The inner scope ends the hook before the checks.
        AtFirstPause pause(pauses, [&] { writeBytes(dir.file("t.xml"), tdxFile("T", {5, 6, 7})); });
        handlers.onExecute();
        // Without a pause the write would never have happened, and the test would prove nothing.
        EXPECT_GT(pause.pauses(), 0);
    }
    EXPECT_EQ(c.messageLabel.text(), u"执行失败，目标文件未改动：目标文件在执行中被其他程序改动");
    // The other program's version must survive, neither merged into nor put back to the earlier
    // content.
    EXPECT_EQ(readBytes(dir.file("t.xml")), tdxFile("T", {5, 6, 7}));
}

TEST_F(ExecuteFailureTest, ReadOnlyTarget) {
    namespace fs = std::filesystem;
    fs::permissions(dir.file("t.xml"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(executeExpectingNoChange(), u"执行失败，目标文件未改动：目标文件是只读文件");
    // Gives write permission back so that the following run can succeed.
    fs::permissions(dir.file("t.xml"), fs::perms::owner_write, fs::perm_options::add);

    // The next run that works says so, in place of the failure.
    handlers.onExecute();
    // The source's 2 stocks replace the target's 4 and share no key with them: 4 + 2 - 4 = 2.
    EXPECT_EQ(c.messageLabel.text(), u"执行完成：目标池由 4 支变为 2 支（新增 2，移除 4）");
}

}  // namespace
}  // namespace cobranth::testing

namespace cobranth::testing {
namespace {

// The window's success text for a pool with repeats on both sides: the
// numbers cobranth-cli merge --json gives for the same files (before,
// after, added, removed, repeats_before, repeats_after).
TEST_F(WindowTest, TheSuccessTextCountsAsTheToolDoes) {
    const PoolFormat tdx = PoolFormat::TdxStatePool;
    // Three rows but two distinct stocks on each side, with 600000 in common; the target repeats
    // 600000 and the source repeats 300750.
    const std::string target = "stk setcode=1 code=600000|stk setcode=1 code=600000|"
                               "stk setcode=0 code=000001";
    const std::string source = "stk setcode=0 code=300750|stk setcode=0 code=300750|"
                               "stk setcode=1 code=600000";
    // Before and after count rows, while added and removed count distinct stocks, so the drop in
    // repeats closes the sum: append gives 3 + 1 - 0 - 1 = 3 and the last operation 3 + 0 - 1 - 1
    // = 1. Repeats are mentioned only when their number changes; overwrite goes from one to one
    // and says nothing.
    const struct {
        int operationIndex;
        const char16_t* said;
    } cases[] = {
        {0, u"执行完成：目标池由 3 支变为 3 支（新增 1，移除 1）"},
        {1, u"执行完成：目标池由 3 支变为 3 支（新增 1，移除 0，重复 1→0 行）"},
        {2, u"执行完成：目标池由 3 支变为 2 支（新增 0，移除 1）"},
        {3, u"执行完成：目标池由 3 支变为 1 支（新增 0，移除 1，重复 1→0 行）"},
    };
    // The loop variable hides the fixture's c, which is why the body reaches the controls through
    // w.
    for (const auto& c : cases) {
        // Both files are written afresh for each operation, since the previous run changed the
        // target. The qualified poolFile builds the content; the fixture's method of the same name
        // takes it with a file name.
        handlers.onSourceDrop(poolFile("s.xml", testing::poolFile(tdx, children(tdx, source))));
        handlers.onTargetDrop(poolFile("t.xml", testing::poolFile(tdx, children(tdx, target))));
        w.controls.operationCombo.setSelectedIndex(c.operationIndex);
        userSelectsSource(0);
        userSelectsTarget(0);
        handlers.onExecute();
        EXPECT_EQ(w.controls.messageLabel.text(), c.said);
    }
}

}  // namespace
}  // namespace cobranth::testing
