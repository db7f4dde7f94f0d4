// Ctrl+Z and Ctrl+Y over the session's runs of 执行: a strict stack, each step
// writing only while its file holds exactly what the step it reverses wrote.
#include <filesystem>

#include "WindowFixture.h"

namespace cobranth::testing {
namespace {

// Both sides listed, a line selected on each, and one 执行 carried out.
class UndoTest : public WindowTest {
protected:
    UndoTest() {
        handlers.onSourceDrop(source);
        handlers.onTargetDrop(target);
        userSelectsSource(1);  // 2 members
        userSelectsTarget(2);  // 5 members, overwritten
        handlers.onExecute();
        EXPECT_EQ(c.targetCountLabel.text(), countText(2));
        afterRun = readBytes(dir.file("t.xml"));
        EXPECT_NE(afterRun, beforeRun);
    }
    // A second run: append source line 0 (1 member) into the same pool.
    void appendRun() {
        c.operationCombo.setSelectedIndex(1);
        userSelectsSource(0);
        handlers.onExecute();
        ASSERT_EQ(c.targetCountLabel.text(), countText(3));
        afterSecondRun = readBytes(dir.file("t.xml"));
    }
    std::string targetBytes() { return readBytes(dir.file("t.xml")); }

    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {3, 4, 5}));
    std::u16string other = poolFile("o.xml", tdxFile("O", {6}));
    std::string beforeRun = readBytes(dir.file("t.xml"));
    std::string afterRun, afterSecondRun;
};

TEST_F(UndoTest, UndoAndRedoTheRun) {
    c.targetCountLabel.setText(u"数量");
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), beforeRun);
    EXPECT_EQ(c.messageLabel.text(), u"已撤销：t.xml 的“pool3”恢复为 5 支（还可撤销 0 次）");
    EXPECT_EQ(c.targetCountLabel.text(), countText(5));
    EXPECT_EQ(c.targetList.selectedIndex(), 2);

    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"没有可撤销的执行");
    EXPECT_EQ(targetBytes(), beforeRun);

    handlers.onRedo();
    EXPECT_EQ(targetBytes(), afterRun);
    EXPECT_EQ(c.messageLabel.text(), u"已重做：t.xml 的“pool3”为 2 支");
    EXPECT_EQ(c.targetCountLabel.text(), countText(2));
    handlers.onRedo();
    EXPECT_EQ(c.messageLabel.text(), u"没有可重做的执行");
    EXPECT_EQ(targetBytes(), afterRun);

    // Round again: the redo's bytes came from the undo's read, exactly.
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), beforeRun);
    handlers.onRedo();
    EXPECT_EQ(targetBytes(), afterRun);
}

TEST_F(UndoTest, TwoRunsTakenBackNewestFirstAndDoneAgain) {
    appendRun();
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), afterRun);
    EXPECT_EQ(c.messageLabel.text(), u"已撤销：t.xml 的“pool3”恢复为 2 支（还可撤销 1 次）");
    EXPECT_EQ(c.targetCountLabel.text(), countText(2));
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), beforeRun);
    EXPECT_EQ(c.messageLabel.text(), u"已撤销：t.xml 的“pool3”恢复为 5 支（还可撤销 0 次）");
    handlers.onRedo();
    EXPECT_EQ(targetBytes(), afterRun);
    handlers.onRedo();
    EXPECT_EQ(targetBytes(), afterSecondRun);
    EXPECT_EQ(c.messageLabel.text(), u"已重做：t.xml 的“pool3”为 3 支");
}

TEST_F(UndoTest, ANewRunEndsTheRedos) {
    handlers.onUndo();
    ASSERT_EQ(targetBytes(), beforeRun);
    userSelectsSource(0);
    handlers.onExecute();
    std::string newRun = targetBytes();
    handlers.onRedo();
    EXPECT_EQ(c.messageLabel.text(), u"没有可重做的执行");
    EXPECT_EQ(targetBytes(), newRun);
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), beforeRun);
}

TEST_F(UndoTest, WithSyncTheSourceSideFollowsAsAfterExecute) {
    handlers.onSourceDrop(poolFile("s3.xml", tdxFile("S", {1, 2, 7})));
    userClicksSync();
    ASSERT_TRUE(c.syncBox.isChecked());
    userSelectsSource(2);  // 7 members into target line 2, which had 2
    handlers.onExecute();
    ASSERT_EQ(c.targetCountLabel.text(), countText(7));
    userSelectsSource(0);  // sync: target line 0 too
    ASSERT_EQ(c.targetList.selectedIndex(), 0);
    c.sourceCountLabel.setText(u"数量");
    c.targetCountLabel.setText(u"数量");

    handlers.onUndo();
    EXPECT_EQ(targetBytes(), afterRun);
    // Target line 0 is shown, and mirrored to the source as 执行's end does.
    EXPECT_EQ(c.targetCountLabel.text(), countText(3));
    EXPECT_EQ(c.sourceList.selectedIndex(), 0);
    EXPECT_EQ(c.sourceCountLabel.text(), countText(1));
}

// A file changed since: nothing written; pressed again right after, the step
// is given up and the next press goes on to the older run.
TEST_F(UndoTest, AFileChangedSinceIsNotTouchedAndTheStepCanBeGivenUp) {
    appendRun();
    std::string changed = tdxFile("T", {3, 4, 9});
    writeBytes(dir.file("t.xml"), changed);
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"无法撤销：t.xml 已被改动（再按 Ctrl+Z 放弃这一步）");
    EXPECT_EQ(targetBytes(), changed);

    // Anything in between and the next press checks again.
    userSelectsTarget(2);
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"无法撤销：t.xml 已被改动（再按 Ctrl+Z 放弃这一步）");
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"已放弃这一步撤销（还可撤销 1 次）");
    EXPECT_EQ(targetBytes(), changed);

    // The older run wrote afterRun: with that back, it is taken back.
    writeBytes(dir.file("t.xml"), afterRun);
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), beforeRun);
    EXPECT_EQ(c.messageLabel.text(), u"已撤销：t.xml 的“pool3”恢复为 5 支（还可撤销 0 次）");
}

TEST_F(UndoTest, RedoOfAFileChangedSinceIsRefusedToo) {
    handlers.onUndo();
    std::string changed = tdxFile("T", {1});
    writeBytes(dir.file("t.xml"), changed);
    handlers.onRedo();
    EXPECT_EQ(c.messageLabel.text(), u"无法重做：t.xml 已被改动（再按 Ctrl+Y 放弃这一步）");
    EXPECT_EQ(targetBytes(), changed);
    handlers.onRedo();
    EXPECT_EQ(c.messageLabel.text(), u"已放弃这一步重做（还可重做 0 次）");
    handlers.onRedo();
    EXPECT_EQ(c.messageLabel.text(), u"没有可重做的执行");
}

TEST_F(UndoTest, AFileThatWentIsNotMadeAgain) {
    std::filesystem::remove(dir.file("t.xml"));
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"无法撤销：t.xml 已不存在（再按 Ctrl+Z 放弃这一步）");
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.xml")));
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"已放弃这一步撤销（还可撤销 0 次）");
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.xml")));
}

// The second press looks at the file again: back as the step left it, the
// step is taken as usual, for a file that went and one that changed alike.
TEST_F(UndoTest, TheSecondPressTakesTheStepWhenTheFileFitsAgain) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char16_t* refusal;
    };
    const Case cases[] = {
        {"gone", [&] { std::filesystem::remove(dir.file("t.xml")); },
         u"无法撤销：t.xml 已不存在（再按 Ctrl+Z 放弃这一步）"},
        {"changed", [&] { writeBytes(dir.file("t.xml"), tdxFile("X", {1})); },
         u"无法撤销：t.xml 已被改动（再按 Ctrl+Z 放弃这一步）"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.spoil();
        handlers.onUndo();
        EXPECT_EQ(c.messageLabel.text(), k.refusal);
        writeBytes(dir.file("t.xml"), afterRun);
        handlers.onUndo();
        EXPECT_EQ(readBytes(dir.file("t.xml")), beforeRun);
        // Redo likewise.
        k.spoil();
        handlers.onRedo();
        std::u16string redoRefusal = k.refusal;
        redoRefusal.replace(2, 2, u"重做");
        redoRefusal.replace(redoRefusal.find(u"Ctrl+Z"), 6, u"Ctrl+Y");
        EXPECT_EQ(c.messageLabel.text(), redoRefusal);
        writeBytes(dir.file("t.xml"), beforeRun);
        handlers.onRedo();
        EXPECT_EQ(readBytes(dir.file("t.xml")), afterRun);
    }
}

TEST_F(UndoTest, AFailedWriteLosesNothingAndCanBeTriedAgain) {
    namespace fs = std::filesystem;
    fs::permissions(dir.file("t.xml"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"撤销失败，目标文件未改动：目标文件是只读文件");
    EXPECT_EQ(targetBytes(), afterRun);

    fs::permissions(dir.file("t.xml"), fs::perms::owner_write, fs::perm_options::add);
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), beforeRun);
}

TEST(UndoWithoutARun, SaysThereIsNothingToUndoOrRedo) {
    FakeMainWindow w;
    Catalogues catalogues;
    WindowModel model;
    MainWindowHandlers handlers(w.controls, catalogues, model);
    handlers.onCreated();
    handlers.onUndo();
    EXPECT_EQ(w.controls.messageLabel.text(), u"没有可撤销的执行");
    handlers.onRedo();
    EXPECT_EQ(w.controls.messageLabel.text(), u"没有可重做的执行");
}

// The list is about files: none of these takes a step away.
TEST_F(UndoTest, AfterClearTheCountLabelShowsWhatTheStepLeft) {
    // 清空 keeps the count label with the run's figure; the undo makes it
    // untrue, and no line is listed to read it again from.
    handlers.onClear();
    ASSERT_EQ(c.targetCountLabel.text(), countText(2));
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), beforeRun);
    EXPECT_EQ(c.targetCountLabel.text(), countText(5));
    handlers.onRedo();
    EXPECT_EQ(targetBytes(), afterRun);
    EXPECT_EQ(c.targetCountLabel.text(), countText(2));
}

TEST_F(UndoTest, FailedRunsClearDropsSwapAndRefreshKeepTheSteps) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"clear", [&] { handlers.onClear(); }},
        {"drop on the source list", [&] { handlers.onSourceDrop(other); }},
        {"drop on the target list", [&] { handlers.onTargetDrop(other); }},
        {"swap", [&] { handlers.onSwap(); }},
        {"refresh", [&] { handlers.refreshLists(); }},
        {"execute that fails",
         [&] {
             std::filesystem::remove(dir.file("s.xml"));
             handlers.onExecute();
             writeBytes(dir.file("s.xml"), tdxFile("S", {1, 2}));
         }},
        {"execute into a read-only target",
         [&] {
             namespace fs = std::filesystem;
             fs::permissions(dir.file("t.xml"),
                             fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write,
                             fs::perm_options::remove);
             handlers.onExecute();
             fs::permissions(dir.file("t.xml"), fs::perms::owner_write, fs::perm_options::add);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        handlers.onSourceDrop(source);
        handlers.onTargetDrop(target);
        writeBytes(dir.file("t.xml"), beforeRun);
        userSelectsSource(1);
        userSelectsTarget(2);
        handlers.onExecute();
        ASSERT_EQ(targetBytes(), afterRun);

        k.act();
        ASSERT_EQ(targetBytes(), afterRun);
        handlers.onUndo();
        EXPECT_EQ(targetBytes(), beforeRun);
        EXPECT_EQ(c.messageLabel.text().rfind(u"已撤销：t.xml", 0), 0u);
    }
}

TEST_F(UndoTest, RefusedWhileBusyAndStillThereAfterARefresh) {
    {
        AtFirstPause pause(pauses, [&] {
            handlers.onUndo();
            EXPECT_EQ(c.messageLabel.text(), u"正在处理，请稍候再试");
            EXPECT_EQ(targetBytes(), afterRun);
        });
        handlers.refreshLists();
        EXPECT_GT(pause.pauses(), 0);
    }
    EXPECT_EQ(targetBytes(), afterRun);
    userSelectsTarget(2);
    handlers.onUndo();
    EXPECT_EQ(targetBytes(), beforeRun);
}

// The kept bytes stay under the limit: the oldest steps go first, and a run
// whose own bytes are over it is carried out without a way back.
class UndoLimitTest : public ::testing::Test {
protected:
    void start(std::size_t limit) {
        handlers.reset();
        model = WindowModel{};
        handlers =
            std::make_unique<MainWindowHandlers>(w.controls, catalogues, model, Pause{}, limit);
        handlers->onCreated();
        handlers->onSourceDrop(dir.write("s.xml", tdxFile("S", {1, 2, 3})).u16string());
        handlers->onTargetDrop(dir.write("t.xml", tdxFile("T", {4})).u16string());
        w.fakes.list(ControlId::TargetList).userSelects(0);
        handlers->onTargetSelected();
        w.controls.operationCombo.setSelectedIndex(1);  // append: each run grows the file
    }
    void appendSourceLine(int line) {
        w.fakes.list(ControlId::SourceList).userSelects(line);
        handlers->onSourceSelected();
        handlers->onExecute();
    }
    std::u16string message() { return w.controls.messageLabel.text(); }

    TempDir dir;
    FakeMainWindow w;
    Catalogues catalogues;
    WindowModel model;
    std::unique_ptr<MainWindowHandlers> handlers;
};

TEST_F(UndoLimitTest, OldestStepsGoFirst) {
    // The file's size after each of three runs, without a limit to speak of.
    std::vector<std::size_t> sizes;
    start(kUndoByteLimit);
    sizes.push_back(readBytes(dir.file("t.xml")).size());
    for (int line : {0, 1, 2}) {
        appendSourceLine(line);
        sizes.push_back(readBytes(dir.file("t.xml")).size());
    }
    // Steps keep the bytes before their run: two fit, three do not, and after
    // one undo the step of the first run's bytes and the redo of the last do.
    std::size_t limit = sizes[1] + sizes[3];
    ASSERT_GE(limit, sizes[1] + sizes[2]);
    ASSERT_LT(limit, sizes[0] + sizes[1] + sizes[2]);

    start(limit);
    appendSourceLine(0);
    std::string afterFirst = readBytes(dir.file("t.xml"));
    appendSourceLine(1);
    EXPECT_EQ(message(), u"执行完成：目标池由 5 支变为 7 支（新增 2，移除 0）");
    appendSourceLine(2);
    EXPECT_EQ(message(),
              u"执行完成：目标池由 7 支变为 10 支（新增 3，移除 0）；最早的 1 步撤销已释放");
    handlers->onUndo();
    handlers->onUndo();
    EXPECT_EQ(message(), u"已撤销：t.xml 的“pool1”恢复为 5 支（还可撤销 0 次）");
    EXPECT_EQ(readBytes(dir.file("t.xml")), afterFirst);
    handlers->onUndo();
    EXPECT_EQ(message(), u"没有可撤销的执行");
}

TEST_F(UndoLimitTest, ARunOverTheLimitCannotBeTakenBack) {
    start(16);
    appendSourceLine(0);
    EXPECT_EQ(message(),
              u"执行完成：目标池由 4 支变为 5 支（新增 1，移除 0）（此次执行无法撤销：文件过大）");
    handlers->onUndo();
    EXPECT_EQ(message(), u"没有可撤销的执行");
}

}  // namespace
}  // namespace cobranth::testing
