// Ctrl+Z after 执行: the target file gets back its bytes from before the run,
// only while it still holds what the run wrote; one level.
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

    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {3, 4, 5}));
    std::u16string other = poolFile("o.xml", tdxFile("O", {6}));
    std::string beforeRun = readBytes(dir.file("t.xml"));
    std::string afterRun;
};

TEST_F(UndoTest, RestoresTheBytesFromBeforeTheRunOnce) {
    c.targetCountLabel.setText(u"数量");
    handlers.onUndo();
    EXPECT_EQ(readBytes(dir.file("t.xml")), beforeRun);
    EXPECT_EQ(c.messageLabel.text(), u"已撤销上次执行");
    EXPECT_EQ(c.targetCountLabel.text(), countText(5));
    EXPECT_EQ(c.targetList.count(), 3);
    EXPECT_EQ(c.targetList.selectedIndex(), 2);

    // One level: the run is taken back, nothing more.
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"没有可撤销的执行");
    EXPECT_EQ(readBytes(dir.file("t.xml")), beforeRun);
}

TEST_F(UndoTest, WithSyncTheSourceSideFollowsAsAfterExecute) {
    userClicksSync();
    ASSERT_FALSE(c.syncBox.isChecked());  // 2 and 3 lines: sync does not stay on
    // Lists of equal length for sync; the drop ended the first run's chance.
    handlers.onSourceDrop(poolFile("s3.xml", tdxFile("S", {1, 2, 7})));
    userClicksSync();
    ASSERT_TRUE(c.syncBox.isChecked());
    userSelectsSource(2);  // 7 members into target line 2, which had 5
    handlers.onExecute();
    ASSERT_EQ(c.targetCountLabel.text(), countText(7));
    userSelectsSource(0);  // sync: target line 0 too
    ASSERT_EQ(c.targetList.selectedIndex(), 0);
    c.sourceCountLabel.setText(u"数量");
    c.targetCountLabel.setText(u"数量");

    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"已撤销上次执行");
    EXPECT_EQ(readBytes(dir.file("t.xml")), afterRun);
    // Target line 0 is shown, and mirrored to the source as 执行's end does.
    EXPECT_EQ(c.targetCountLabel.text(), countText(3));
    EXPECT_EQ(c.sourceList.selectedIndex(), 0);
    EXPECT_EQ(c.sourceCountLabel.text(), countText(1));
}

TEST_F(UndoTest, AFileChangedSinceTheRunIsNotTouched) {
    std::string changed = tdxFile("T", {3, 4, 9});
    writeBytes(dir.file("t.xml"), changed);
    std::string before = state();
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"无法撤销：目标文件已被改动");
    EXPECT_EQ(readBytes(dir.file("t.xml")), changed);
    c.messageLabel.setText(u"目标文件OK");
    EXPECT_EQ(state(), before);

    // Put back as the run left it, the undo goes through after all.
    writeBytes(dir.file("t.xml"), afterRun);
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"已撤销上次执行");
    EXPECT_EQ(readBytes(dir.file("t.xml")), beforeRun);
}

TEST_F(UndoTest, AFileThatWentIsNotMadeAgain) {
    std::filesystem::remove(dir.file("t.xml"));
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"无法撤销：目标文件已被改动");
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.xml")));
}

TEST_F(UndoTest, AFailedWriteLosesNothingAndCanBeTriedAgain) {
    namespace fs = std::filesystem;
    fs::permissions(dir.file("t.xml"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"撤销失败，目标文件未改动：目标文件只读");
    EXPECT_EQ(readBytes(dir.file("t.xml")), afterRun);

    fs::permissions(dir.file("t.xml"), fs::perms::owner_write, fs::perm_options::add);
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"已撤销上次执行");
    EXPECT_EQ(readBytes(dir.file("t.xml")), beforeRun);
}

TEST(UndoWithoutARun, SaysThereIsNothingToUndo) {
    FakeMainWindow w;
    Catalogues catalogues;
    MainWindowHandlers handlers(w.controls, catalogues);
    handlers.onCreated();
    handlers.onUndo();
    EXPECT_EQ(w.controls.messageLabel.text(), u"没有可撤销的执行");
}

// Each of these ends the chance to undo the run before it.
TEST_F(UndoTest, ExecuteClearDropAndSwapEndTheChance) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"clear", [&] { handlers.onClear(); }},
        {"drop on the source list", [&] { handlers.onSourceDrop(other); }},
        {"drop on the target list", [&] { handlers.onTargetDrop(target); }},
        {"swap", [&] { handlers.onSwap(); }},
        {"execute that fails",
         [&] {
             std::filesystem::remove(dir.file("s.xml"));
             handlers.onExecute();
             writeBytes(dir.file("s.xml"), tdxFile("S", {1, 2}));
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
        ASSERT_EQ(readBytes(dir.file("t.xml")), afterRun);

        k.act();
        std::string bytes = readBytes(dir.file("t.xml"));
        handlers.onUndo();
        EXPECT_EQ(c.messageLabel.text(), u"没有可撤销的执行");
        EXPECT_EQ(readBytes(dir.file("t.xml")), bytes);
    }
}

TEST_F(UndoTest, ASecondRunIsTheOneTakenBack) {
    c.operationCombo.setSelectedIndex(1);  // append the 2 members again: no change but a save
    userSelectsSource(0);                  // append 1 member
    handlers.onExecute();
    ASSERT_EQ(c.targetCountLabel.text(), countText(3));
    handlers.onUndo();
    EXPECT_EQ(readBytes(dir.file("t.xml")), afterRun);
    EXPECT_EQ(c.targetCountLabel.text(), countText(2));
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"没有可撤销的执行");
    EXPECT_EQ(readBytes(dir.file("t.xml")), afterRun);
}

TEST_F(UndoTest, RefusedWhileBusyAndStillThereAfterARefresh) {
    {
        AtFirstPause pause(pauses, [&] {
            handlers.onUndo();
            EXPECT_EQ(c.messageLabel.text(), u"正在处理，请稍候再试");
            EXPECT_EQ(readBytes(dir.file("t.xml")), afterRun);
        });
        handlers.refreshLists();
        EXPECT_GT(pause.pauses(), 0);
    }
    EXPECT_EQ(readBytes(dir.file("t.xml")), afterRun);
    userSelectsTarget(2);
    handlers.onUndo();
    EXPECT_EQ(c.messageLabel.text(), u"已撤销上次执行");
    EXPECT_EQ(readBytes(dir.file("t.xml")), beforeRun);
}

}  // namespace
}  // namespace cobranth::testing
