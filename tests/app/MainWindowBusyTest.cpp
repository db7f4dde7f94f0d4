// Events that arrive while a load or a merge lets pending events run.
#include <filesystem>
#include <iterator>

#include "WindowFixture.h"
#include "pool/countPoolMembers.h"
#include "pool/loadPoolCatalogue.h"

namespace cobranth::testing {
namespace {

constexpr const char* kWorks[] = {"SourceDrop", "TargetDrop", "Refresh", "Swap", "Execute"};
constexpr const char* kCommands[] = {"SourceDrop", "TargetDrop", "Clear", "Swap",
                                     "Refresh",    "Execute",    "Undo",  "Redo"};
constexpr int kCommandCount = static_cast<int>(std::size(kCommands));

// Both sides loaded, a line selected on each, and a third file to drop.
class BusyTest : public WindowTest {
protected:
    BusyTest() {
        source = poolFile("s.xml", tdxFile("S", {1, 2, 3}));
        target = poolFile("t.xml", tdxFile("T", {4, 5, 6}));
        other = poolFile("o.xml", tdxFile("O", {7}));
        intruder = poolFile("i.xml", tdxFile("I", {1, 1}));
        handlers.onSourceDrop(source);
        handlers.onTargetDrop(target);
        userSelectsSource(1);
        userSelectsTarget(2);
    }

    // Work whose pauses let other events in, as named in kWorks.
    void runWork(int work) {
        switch (work) {
            case 0:
                return handlers.onSourceDrop(other);
            case 1:
                return handlers.onTargetDrop(other);
            case 2:
                return handlers.refreshLists();
            case 3:
                return handlers.onSwap();
            case 4:
                return handlers.onExecute();
        }
    }
    // Every command that could change a list, a catalogue or a file (kCommands).
    void runCommand(int command) {
        switch (command) {
            case 0:
                return handlers.onSourceDrop(intruder);
            case 1:
                return handlers.onTargetDrop(intruder);
            case 2:
                return handlers.onClear();
            case 3:
                return handlers.onSwap();
            case 4:
                return handlers.refreshLists();
            case 5:
                return handlers.onExecute();
            case 6:
                return handlers.onUndo();
            case 7:
                return handlers.onRedo();
        }
    }

    std::u16string source, target, other, intruder;
};

class BusyRefusal : public BusyTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(BusyRefusal, CommandDuringAPauseChangesNothing) {
    auto [work, command] = GetParam();
    bool arrived = false;
    {
        AtFirstPause pause(pauses, [&, command = command] {
            arrived = true;
            EXPECT_TRUE(model.busy());
            std::u16string message = c.messageLabel.text();
            std::string before = state();
            std::string sourceBytes = readBytes(dir.file("s.xml"));
            std::string targetBytes = readBytes(dir.file("t.xml"));
            runCommand(command);
            // Refused, and said so: not silently thrown away.
            EXPECT_EQ(c.messageLabel.text(), u"正在处理，请稍候再试");
            c.messageLabel.setText(message);
            EXPECT_EQ(state(), before);
            EXPECT_EQ(readBytes(dir.file("s.xml")), sourceBytes);
            EXPECT_EQ(readBytes(dir.file("t.xml")), targetBytes);
        });
        runWork(work);
    }
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(model.busy());
    EXPECT_TRUE(c.executeButton.isEnabled());
    EXPECT_TRUE(c.refreshButton.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(EveryPair, BusyRefusal,
                         ::testing::Combine(::testing::Range(0, 5),
                                            ::testing::Range(0, kCommandCount)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(kCommands[std::get<1>(info.param)]) + "During" +
                                    kWorks[std::get<0>(info.param)];
                         });

TEST_F(BusyTest, WorkFinishesAsIfNothingHadArrived) {
    // A drop of another file during a load must not leave lines of two files.
    {
        AtFirstPause pause(pauses, [&] { handlers.onSourceDrop(target); });
        handlers.onSourceDrop(other);
    }
    EXPECT_EQ(c.sourceFileLabel.text(), other);
    EXPECT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(catalogues.source.rowCount(), 1u);
    EXPECT_EQ(c.messageLabel.text(), u"来源文件OK");

    // And a second Execute inside the first does not merge twice.
    userSelectsSource(0);
    c.operationCombo.setSelectedIndex(1);  // append: a second run would add again
    {
        AtFirstPause pause(pauses, [&] { handlers.onExecute(); });
        handlers.onExecute();
    }
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 13 支股票");  // 6 of its own and 7 appended, once
}

TEST_F(BusyTest, ButtonsShowTheirWorkDuringAPause) {
    {
        AtFirstPause pause(pauses, [&] {
            EXPECT_FALSE(c.refreshButton.isEnabled());
            EXPECT_EQ(c.executeButton.text(), u"执行");
        });
        handlers.refreshLists();
        EXPECT_GT(pause.pauses(), 0);
    }
    EXPECT_TRUE(c.refreshButton.isEnabled());
    userSelectsSource(0);
    userSelectsTarget(0);
    {
        AtFirstPause pause(pauses, [&] {
            EXPECT_EQ(c.executeButton.text(), u"执行中...");
            EXPECT_FALSE(c.executeButton.isEnabled());
            EXPECT_TRUE(c.refreshButton.isEnabled());
        });
        handlers.onExecute();
        EXPECT_GT(pause.pauses(), 0);
    }
    EXPECT_EQ(c.executeButton.text(), u"执行");
    EXPECT_TRUE(c.executeButton.isEnabled());
}

TEST_F(BusyTest, SelectionsAndBoxesStayUsableDuringAPause) {
    AtFirstPause pause(pauses, [&] {
        // The target side is not being loaded; its user selection still counts.
        userSelectsTarget(0);
        EXPECT_EQ(c.targetCountLabel.text(), u"共有 4 支股票");
        userClicksSync();
        EXPECT_EQ(c.messageLabel.text(), u"两表 格式和数量 相同时使用");
        userClicksTopmost();
        EXPECT_TRUE(w.window.topmost);
    });
    handlers.onSourceDrop(other);
    EXPECT_EQ(c.messageLabel.text(), u"来源文件OK");
}

class BusyClose : public BusyTest, public ::testing::WithParamInterface<int> {};

TEST_P(BusyClose, CloseWaitsForTheWorkAndNothingRunsAfterIt) {
    std::string atClose;
    w.window.onClose = [&] { atClose = state(); };
    {
        AtFirstPause pause(pauses, [&] {
            EXPECT_FALSE(handlers.onCloseRequested());
            EXPECT_EQ(w.window.closed, 0);
            // Open until the work returns, but taking no other input: a
            // selection no longer counts.
            c.targetCountLabel.setText(u"数量");
            userSelectsTarget(0);
            EXPECT_EQ(c.targetCountLabel.text(), u"数量");
        });
        runWork(GetParam());
    }
    EXPECT_EQ(w.window.closed, 1);
    EXPECT_FALSE(model.busy());
    // The work was done before the close, and nothing touched the controls after.
    EXPECT_EQ(c.executeButton.text(), u"执行");
    EXPECT_TRUE(c.executeButton.isEnabled());
    EXPECT_TRUE(c.refreshButton.isEnabled());
    EXPECT_EQ(state(), atClose);

    std::string targetBytes = readBytes(dir.file("t.xml"));
    int sourceLine = c.sourceList.selectedIndex();
    int targetLine = c.targetList.selectedIndex();
    for (int command = 0; command < kCommandCount; ++command) runCommand(command);
    userSelectsSource(0);
    userSelectsTarget(1);
    userClicksSync();
    userClicksTopmost();
    handlers.onCreated();
    // Undo what the controls themselves did on those clicks.
    c.sourceList.setSelectedIndex(sourceLine);
    c.targetList.setSelectedIndex(targetLine);
    c.syncBox.setChecked(false);
    c.topmostBox.setChecked(false);
    EXPECT_EQ(state(), atClose);
    EXPECT_EQ(w.window.closed, 1);
    EXPECT_EQ(w.window.attachOrder.size(), 2u);
    EXPECT_EQ(readBytes(dir.file("t.xml")), targetBytes);
}

INSTANTIATE_TEST_SUITE_P(EveryWork, BusyClose, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kWorks[info.param]);
                         });

// Esc or the close box during a long load: the load lets the rest of the
// file go at its next pause, leaves that side empty, and the window closes
// without waiting for every line.
TEST_F(BusyTest, CloseDuringALoadEndsItAtItsNextPause) {
    std::u16string big = poolFile("big.xml", tdxFile("B", std::initializer_list<int>{
                                                               1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    int closedAtPause = -1;
    w.window.onClose = [&] { closedAtPause = pauses.count; };
    {
        AtFirstPause pause(pauses, [&] { EXPECT_FALSE(handlers.onCloseRequested()); });
        handlers.onTargetDrop(big);
        EXPECT_EQ(pause.pauses(), 1);
    }
    EXPECT_EQ(w.window.closed, 1);
    EXPECT_EQ(closedAtPause, 1);
    EXPECT_EQ(c.targetList.count(), 0);
    EXPECT_EQ(catalogues.target.rowCount(), 0u);
    // The other side and the files are as they were.
    EXPECT_EQ(c.sourceList.count(), 3);

    // A command line's second file is not opened after a close in the first.
    FakeMainWindow other;
    Catalogues otherCatalogues;
    ScriptedPause otherPauses;
    WindowModel otherModel;
    MainWindowHandlers otherHandlers(other.controls, otherCatalogues, otherModel,
                                     Pause([&] { otherPauses(); }));
    otherHandlers.onCreated();
    otherPauses.next = [&] { otherHandlers.onCloseRequested(); };
    otherHandlers.onFilesFromCommandLine({big, target});
    EXPECT_EQ(other.window.closed, 1);
    EXPECT_EQ(other.controls.targetFileLabel.text(), u"目标文件");
    EXPECT_EQ(other.controls.targetList.count(), 0);
}

TEST_F(BusyTest, CloseWithNothingRunningIsImmediate) {
    EXPECT_TRUE(handlers.onCloseRequested());
    EXPECT_EQ(w.window.closed, 0);  // the window closes itself on true
}

// At every pause of a load, the side's list and catalogue describe the same
// pools: k lines, k rows, line k showing row k.
TEST_F(WindowTest, ListAndCatalogueAreInStepAtEveryPause) {
    int pausesSeen = 0;
    int outOfStep = 0;
    std::function<void()> probe = [&] {
        ++pausesSeen;
        const FakeList& list = w.fakes.list(ControlId::TargetList);
        const PoolCatalogue& rows = catalogues.target;
        if (list.count() != static_cast<int>(rows.rowCount()) || rows.rowCount() == 0 ||
            list.lines.back() != poolDisplayLine(rows.row(rows.rowCount()).poolId,
                                                 rows.row(rows.rowCount()).caption))
            ++outOfStep;
        pauses.next = probe;  // again at the next pause
    };
    pauses.next = probe;
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {1, 2, 3, 4})));
    pauses.next = nullptr;
    EXPECT_EQ(pausesSeen, 4);
    EXPECT_EQ(outOfStep, 0);
}

}  // namespace
}  // namespace cobranth::testing
