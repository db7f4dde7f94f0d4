// Selection with and without sync, the two check boxes, Swap and Execute.
#include <filesystem>

#include "WindowFixture.h"
#include "pool/countPoolMembers.h"

namespace cobranth::testing {
namespace {

// Drives the main window's handlers over in-memory controls and real pool files in a temporary
// folder, then checks labels, selections, catalogues and file bytes. A test drops a file on each
// side, selects lines through the fixture's userSelects and userClicks helpers, which change the
// fake control first and then call its handler, and finally fires sync, swap or execute. List
// lines count from 0 with -1 for no selection, while catalogue rows count from 1. Distinct member
// counts per pool let a count label tell which pool was read.
class SelectionTest : public WindowTest {
protected:
    // Source pools of 1, 2, 3 members; target pools of 4, 5, 6, 7, 8.
    void loadBoth() {
        // Source line k holds k + 1 members and target line k holds k + 4, so the two ranges never
        // overlap. With 3 lines against 5 the lists do not pair, so tests that need sync on load
        // their own files instead.
        source = poolFile("s.xml", tdxFile("S", {1, 2, 3}));
        target = poolFile("t.xml", tdxFile("T", {4, 5, 6, 7, 8}));
        handlers.onSourceDrop(source);
        handlers.onTargetDrop(target);
    }
    std::u16string source, target;
};

TEST_F(SelectionTest, SelectionShowsThatSidesCountOnly) {
    loadBoth();
    userSelectsSource(1);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 2 支股票");
    EXPECT_EQ(c.targetList.selectedIndex(), -1);
    // The target label still has its start text: selecting on one side must not fill in a count on
    // the other while sync is off.
    EXPECT_EQ(c.targetCountLabel.text(), u"数量");
    userSelectsTarget(4);
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 8 支股票");
    EXPECT_EQ(c.sourceList.selectedIndex(), 1);
}

TEST_F(SelectionTest, SyncClickSaysItsRuleEveryTimeAndStaysOnOnlyForEqualLists) {
    struct Case {
        std::initializer_list<int> sourcePools, targetPools;
        bool staysOn;
    };
    // Equal line counts are needed but not enough: two empty lists are equal at 0 lines, yet the
    // box does not stay on. Member counts play no part, as 1, 1, 1 pairs with 2, 2, 2.
    const Case cases[] = {
        {{1, 1, 1}, {2, 2, 2}, true},
        {{1, 1, 1}, {2, 2}, false},
        {{}, {}, false},
        {{}, {1}, false},
    };
    for (const Case& lists : cases) {
        handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", lists.sourcePools)));
        handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", lists.targetPools)));
        SCOPED_TRACE(std::to_string(c.sourceList.count()) + " and " +
                     std::to_string(c.targetList.count()) + " lines");
        // The box is set by hand because the previous round and the case before it must not decide
        // which way this click toggles it.
        c.syncBox.setChecked(false);
        userClicksSync();
        EXPECT_EQ(c.messageLabel.text(), u"两表 格式和数量 相同时使用");
        EXPECT_EQ(c.syncBox.isChecked(), lists.staysOn);
        // Turning it off is answered the same way.
        c.syncBox.setChecked(true);
        // Without this reset the rule left by the first click would satisfy the check below even
        // if the second click said nothing.
        c.messageLabel.setText(u"消息");
        userClicksSync();
        EXPECT_EQ(c.messageLabel.text(), u"两表 格式和数量 相同时使用");
        EXPECT_FALSE(c.syncBox.isChecked());
    }
}

TEST_F(SelectionTest, SyncClickMovesNoSelection) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {3, 4})));
    userSelectsSource(1);
    userClicksSync();
    // A box that had switched itself off would also leave the target unselected, so the checks
    // below mean something only while sync is on.
    ASSERT_TRUE(c.syncBox.isChecked());
    EXPECT_EQ(c.targetList.selectedIndex(), -1);
    EXPECT_EQ(c.targetCountLabel.text(), u"数量");
}

TEST_F(SelectionTest, SyncMirrorsBothWays) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2, 3})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {4, 5, 6})));
    userClicksSync();
    ASSERT_TRUE(c.syncBox.isChecked());

    userSelectsSource(2);
    EXPECT_EQ(c.targetList.selectedIndex(), 2);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 3 支股票");
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 6 支股票");

    userSelectsTarget(0);
    EXPECT_EQ(c.sourceList.selectedIndex(), 0);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 1 支股票");
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 4 支股票");
}

// Lists that no longer pair line by line would pair pools the user did not
// pair: 同步 turns itself off, and says why unless a failure must be said.
TEST_F(SelectionTest, SyncTurnsOffWhenTheListsNoLongerPair) {
    // Each call writes and loads both two-line files again, undoing what the step before did to
    // them. The click toggles the box, so it must be off on entry; a step that left sync on would
    // fail the assertion here. The message is reset so that later text comes from the step under
    // test.
    auto syncOn = [&] {
        handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2})));
        handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {3, 4})));
        userClicksSync();
        ASSERT_TRUE(c.syncBox.isChecked());
        c.messageLabel.setText(u"消息");
    };
    syncOn();
    handlers.onTargetDrop(poolFile("t3.xml", tdxFile("U", {4, 5, 6})));
    EXPECT_FALSE(c.syncBox.isChecked());
    EXPECT_EQ(c.messageLabel.text(), u"两表 格式和数量 相同时使用");
    // The box being off is not enough; a selection must also have stopped moving the other list.
    userSelectsSource(1);
    EXPECT_EQ(c.targetList.selectedIndex(), -1);

    syncOn();
    handlers.onTargetDrop(poolFile("none.xml", tdxFile("T", {})));
    EXPECT_FALSE(c.syncBox.isChecked());

    syncOn();
    // This name was never written to the folder, so the drop fails on a path that does not exist.
    handlers.onSourceDrop(dir.file("gone.xml").u16string());
    EXPECT_FALSE(c.syncBox.isChecked());
    EXPECT_EQ(c.messageLabel.text(), u"来源文件不存在");  // the failure wins

    syncOn();
    handlers.onClear();
    EXPECT_FALSE(c.syncBox.isChecked());
    EXPECT_EQ(c.messageLabel.text(), u"两表 格式和数量 相同时使用");

    syncOn();
    // Only the disk changes here. The window still lists two target lines until refreshLists reads
    // the file again and finds one against the source's two.
    writeBytes(dir.file("t.xml"), tdxFile("T", {3}));
    handlers.refreshLists();
    EXPECT_FALSE(c.syncBox.isChecked());

    // Lists that still pair keep it on.
    syncOn();
    // A different file name and tag do not matter, since two lines still face two lines. The
    // drop's own success message stands because sync had nothing to say.
    handlers.onTargetDrop(poolFile("t2.xml", tdxFile("V", {7, 8})));
    EXPECT_TRUE(c.syncBox.isChecked());
    EXPECT_EQ(c.messageLabel.text(), u"目标文件OK");
}

TEST_F(SelectionTest, OnTopFollowsTheBox) {
    userClicksTopmost();
    EXPECT_TRUE(w.window.topmost);
    userClicksTopmost();
    EXPECT_FALSE(w.window.topmost);
    EXPECT_EQ(c.messageLabel.text(), u"消息");
}

TEST_F(SelectionTest, SwapExchangesFilesAndSelections) {
    loadBoth();
    userSelectsSource(2);
    userSelectsTarget(4);

    handlers.onSwap();
    EXPECT_EQ(c.sourceFileLabel.text(), target);
    EXPECT_EQ(c.targetFileLabel.text(), source);
    EXPECT_EQ(c.sourceList.count(), 5);
    EXPECT_EQ(c.targetList.count(), 3);
    EXPECT_EQ(catalogues.source.rowCount(), 5u);
    EXPECT_EQ(catalogues.target.rowCount(), 3u);
    EXPECT_EQ(c.sourceList.selectedIndex(), 4);
    EXPECT_EQ(c.targetList.selectedIndex(), 2);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 8 支股票");
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 3 支股票");
    // The loads' progress went; what was said before stands.
    EXPECT_EQ(c.messageLabel.text(), u"目标文件OK");
    EXPECT_TRUE(c.refreshButton.isEnabled());
}

TEST_F(SelectionTest, SwapSetsSelectionsUnderTheContract) {
    loadBoth();
    userSelectsSource(2);
    userSelectsTarget(3);
    // The old source file shrinks before the swap reloads it as the target.
    writeBytes(dir.file("s.xml"), tdxFile("S", {9}));

    handlers.onSwap();
    EXPECT_EQ(c.sourceList.selectedIndex(), 3);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 7 支股票");
    EXPECT_EQ(c.targetList.count(), 1);
    EXPECT_EQ(c.targetList.selectedIndex(), 0);  // line 2 asked for, the last line given
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 9 支股票");

    // After a Refresh only the target gets a selection; the swapped-in target
    // side then has none, and its count label keeps its text.
    handlers.refreshLists();
    userSelectsTarget(0);
    ASSERT_EQ(c.targetCountLabel.text(), u"共有 9 支股票");
    handlers.onSwap();
    EXPECT_EQ(c.sourceList.selectedIndex(), 0);
    // This 9 was read from the shrunken file now on the source side. The equal figure on the
    // target label below is only the text left from before the swap.
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 9 支股票");
    EXPECT_EQ(c.targetList.selectedIndex(), -1);
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 9 支股票");
}

TEST_F(SelectionTest, SwapWithSyncOnMirrorsAfterwards) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2, 3})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {4, 5, 6})));
    userSelectsSource(0);
    userSelectsTarget(2);
    // Sync comes on after both selections are made, since the click itself moves none; this is how
    // the lists can start out on different lines, 0 and 2.
    userClicksSync();
    ASSERT_TRUE(c.syncBox.isChecked());

    handlers.onSwap();
    // Source gets 2 and mirrors it; the target then mirrors its 2 back.
    EXPECT_EQ(c.sourceList.selectedIndex(), 2);
    EXPECT_EQ(c.targetList.selectedIndex(), 2);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 6 支股票");
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 3 支股票");
}

TEST_F(SelectionTest, SwapWithoutBothFilesDoesNothing) {
    std::string initial = state();
    handlers.onSwap();
    EXPECT_EQ(state(), initial);

    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1})));
    std::string sourceOnly = state();
    handlers.onSwap();
    EXPECT_EQ(state(), sourceOnly);

    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {1})));
    handlers.onClear();
    std::string cleared = state();
    handlers.onSwap();
    EXPECT_EQ(state(), cleared);
}

// A file that went since its drop: the labels are exchanged all the same, and
// the side that now names it is emptied with its reason, as 刷新 does.
TEST_F(SelectionTest, SwapAfterAFileWentExchangesAndSaysWhy) {
    const std::u16string gone = poolFile("gone.xml", tdxFile("S", {1, 2}));
    const std::u16string kept = poolFile("t.xml", tdxFile("T", {3}));
    handlers.onSourceDrop(gone);
    handlers.onTargetDrop(kept);
    userSelectsSource(1);
    std::filesystem::remove(dir.file("gone.xml"));

    handlers.onSwap();
    EXPECT_EQ(c.sourceFileLabel.text(), kept);
    EXPECT_EQ(c.targetFileLabel.text(), gone);
    EXPECT_EQ(c.messageLabel.text(), u"目标文件不存在");
    EXPECT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(catalogues.source.rowCount(), 1u);
    EXPECT_EQ(c.targetList.count(), 0);
    EXPECT_EQ(catalogues.target.rowCount(), 0u);

    // And back: the side that names it now says so.
    handlers.onSwap();
    EXPECT_EQ(c.sourceFileLabel.text(), gone);
    EXPECT_EQ(c.messageLabel.text(), u"来源文件不存在");
    EXPECT_EQ(c.sourceList.count(), 0);
    EXPECT_EQ(c.targetList.count(), 1);
}

TEST_F(SelectionTest, ExecuteWithoutTwoSelectionsAsksForThem) {
    loadBoth();
    std::string sourceBytes = readBytes(dir.file("s.xml"));
    std::string targetBytes = readBytes(dir.file("t.xml"));
    struct Case {
        int source, target;
    };
    for (Case selected : {Case{-1, -1}, Case{1, -1}, Case{-1, 2}}) {
        SCOPED_TRACE(std::to_string(selected.source) + ", " + std::to_string(selected.target));
        userSelectsSource(selected.source);
        userSelectsTarget(selected.target);
        c.messageLabel.setText(u"消息");
        std::string before = state();

        handlers.onExecute();
        EXPECT_EQ(c.messageLabel.text(), u"请 选中 两个表对应项！");
        c.messageLabel.setText(u"消息");
        EXPECT_EQ(state(), before);
        EXPECT_EQ(c.executeButton.text(), u"执行");
        EXPECT_TRUE(c.executeButton.isEnabled());
    }
    EXPECT_EQ(readBytes(dir.file("s.xml")), sourceBytes);
    EXPECT_EQ(readBytes(dir.file("t.xml")), targetBytes);
}

TEST_F(SelectionTest, ExecuteMergesTheSelectedRowsIntoTheTarget) {
    loadBoth();
    std::string sourceBytes = readBytes(dir.file("s.xml"));
    userSelectsSource(1);  // row 2: S2.1, S2.2
    userSelectsTarget(3);  // row 4: T4.1 .. T4.7
    c.messageLabel.setText(u"消息");

    handlers.onExecute();  // overwrite, 通达信
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 2 支股票");
    EXPECT_EQ(c.executeButton.text(), u"执行");
    EXPECT_TRUE(c.executeButton.isEnabled());
    // Source and target codes share no stock, so all 7 old members count as removed and both new
    // ones as added: 7 - 7 + 2 = 2.
    EXPECT_EQ(c.messageLabel.text(), u"执行完成：目标池由 7 支变为 2 支（新增 2，移除 7）");

    // The source file is only read; the target's row 4 got the source's row 2.
    EXPECT_EQ(readBytes(dir.file("s.xml")), sourceBytes);
    std::string merged = readBytes(dir.file("t.xml"));
    EXPECT_NE(merged.find("code=\"S2.1\""), std::string::npos);
    EXPECT_NE(merged.find("code=\"S2.2\""), std::string::npos);
    EXPECT_EQ(merged.find("code=\"S1.1\""), std::string::npos);
    EXPECT_EQ(merged.find("code=\"T4.1\""), std::string::npos);
    // Only the fourth pool changes, from 7 to 2; the neighbours keep their counts, which shows
    // that the merge stayed within the selected row.
    const int expected[] = {4, 5, 6, 2, 8};
    for (std::size_t k = 1; k <= 5; ++k) {
        EXPECT_EQ(countPoolMembers(PoolFormat::TdxStatePool, dir.file("t.xml"),
                                   catalogues.target.row(k).poolPath),
                  expected[k - 1])
            << "target pool " << k;
    }
    // Neither list is reloaded after a run.
    EXPECT_EQ(c.sourceList.selectedIndex(), 1);
    EXPECT_EQ(c.targetList.selectedIndex(), 3);
}

TEST_F(SelectionTest, ExecutePassesTheOperationAndFormatSelectedAtTheClick) {
    handlers.onSourceDrop(poolFile("s.xml", dzhFile("S", {3})));
    handlers.onTargetDrop(poolFile("t.xml", dzhFile("T", {2})));
    // Loaded as 通达信 these lists are empty; as 大智慧 after a Refresh.
    c.formatCombo.setSelectedIndex(1);
    handlers.refreshLists();
    userSelectsSource(0);
    userSelectsTarget(0);
    c.operationCombo.setSelectedIndex(1);  // append

    handlers.onExecute();
    // Appending gives 2 + 3 = 5, where an overwrite would have left 3, so the figure proves which
    // operation was passed on.
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 5 支股票");
    std::string merged = readBytes(dir.file("t.xml"));
    EXPECT_NE(merged.find("label=\"T1.1\""), std::string::npos);
    EXPECT_NE(merged.find("label=\"S1.3\""), std::string::npos);
}

TEST_F(SelectionTest, ExecuteWithSyncMovesTheSourceToTheTargetLine) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2, 3})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {4, 5, 6})));
    userSelectsSource(0);
    userSelectsTarget(2);
    userClicksSync();
    ASSERT_TRUE(c.syncBox.isChecked());

    handlers.onExecute();
    EXPECT_EQ(c.targetCountLabel.text(),
              u"共有 1 支股票");  // target row 3 overwritten by source row 1
    EXPECT_EQ(c.sourceList.selectedIndex(), 2);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 3 支股票");
}

TEST_F(SelectionTest, ExecuteOnAVanishedTargetRestoresTheButtonAndSaysWhy) {
    loadBoth();
    userSelectsSource(0);
    userSelectsTarget(0);
    std::filesystem::remove(dir.file("t.xml"));
    c.messageLabel.setText(u"消息");

    handlers.onExecute();
    // With no file left to count, the label shows a question mark instead of keeping an old
    // figure.
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 ? 支股票");
    EXPECT_EQ(c.executeButton.text(), u"执行");
    EXPECT_TRUE(c.executeButton.isEnabled());
    // Not carried out, and said so: an unchanged count is no merge.
    EXPECT_EQ(c.messageLabel.text(), u"执行失败，目标文件未改动：目标文件不存在");
    // A failed run must not create the target file anew.
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.xml")));
}

// X counts stocks whose key was not in the pool, Y stocks of the pool whose
// key is gone: an overwrite with the same stocks changes none.
TEST_F(SelectionTest, ExecuteSaysWhatTheRunDidByStock) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {2, 3})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {4})));
    userSelectsSource(1);
    userSelectsTarget(0);
    struct Case {
        int operation;  // index in the operation combo
        std::u16string text;
    };
    // The order matters, as each run starts from the file the previous one left: 4 + 3 = 7, then 7
    // again, 7 - 4 = 3, 3 again, and 3 - 3 = 0.
    const Case cases[] = {
        {1, u"执行完成：目标池由 4 支变为 7 支（新增 3，移除 0）"},  // append
        {1, u"执行完成：目标池由 7 支变为 7 支（新增 0，移除 0）"},  // again: all there
        {0, u"执行完成：目标池由 7 支变为 3 支（新增 0，移除 4）"},  // overwrite
        {0, u"执行完成：目标池由 3 支变为 3 支（新增 0，移除 0）"},  // the same stocks
        {3, u"执行完成：目标池由 3 支变为 0 支（新增 0，移除 3）"},  // difference
    };
    for (const Case& k : cases) {
        c.operationCombo.setSelectedIndex(k.operation);
        // Starting from a failure text shows that each successful run writes its own message, even
        // when it changes no stock.
        c.messageLabel.setText(u"执行失败，目标文件未改动：来源文件不存在");
        handlers.onExecute();
        EXPECT_EQ(c.messageLabel.text(), k.text);
    }
}

}  // namespace
}  // namespace cobranth::testing
