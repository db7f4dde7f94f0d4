// What the window shows of work in progress, the 执行 button's preview, and
// opening a file without the mouse; commands that arrive at every pause.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "app/MessageText.h"

namespace cobranth::testing {
namespace {

constexpr PoolFormat kTdx = PoolFormat::TdxStatePool;
constexpr char16_t kKeys[] = u"Ctrl+Z 撤销，Ctrl+Y 重做";

// Both sides listed: source pools of 1, 2, 3 members, target pools of 4, 5.
class WorkTest : public WindowTest {
protected:
    WorkTest() {
        handlers.onSourceDrop(source);
        handlers.onTargetDrop(target);
    }
    void selectBoth(int sourceLine, int targetLine) {
        userSelectsSource(sourceLine);
        userSelectsTarget(targetLine);
    }
    // Runs `probe` at every pause of the next work, with its pause's number.
    void atEveryPause(std::function<void(int)> probe) {
        every_ = std::move(probe);
        seen_ = 0;
        step_ = [this] {
            every_(++seen_);
            pauses.next = step_;
        };
        pauses.next = step_;
    }
    int stopProbing() {
        pauses.next = nullptr;
        return seen_;
    }
    std::string targetBytes() { return readBytes(dir.file("t.xml")); }

    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2, 3}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {4, 5}));

private:
    std::function<void(int)> every_;
    std::function<void()> step_;
    int seen_ = 0;
};

// A load says which file it reads, and how many of its pools are listed.
TEST_F(WorkTest, ALoadSaysWhatItReadsAndEndsWithItsOutcome) {
    struct Case {
        Side side;
        std::vector<std::u16string> atPauses;
        const char16_t* outcome;
    };
    const Case cases[] = {
        {Side::Source,
         {u"正在读取来源文件…（33%）", u"正在读取来源文件…（66%）", u"正在读取来源文件…（99%）"},
         u"来源文件OK"},
        {Side::Target, {u"正在读取目标文件…（50%）", u"正在读取目标文件…（99%）"}, u"目标文件OK"},
    };
    for (const Case& k : cases) {
        std::vector<std::u16string> said;
        atEveryPause([&](int) { said.push_back(c.messageLabel.text()); });
        w.window.progress.clear();
        if (k.side == Side::Source)
            handlers.onSourceDrop(source);
        else
            handlers.onTargetDrop(target);
        stopProbing();
        EXPECT_EQ(said, k.atPauses);
        EXPECT_EQ(c.messageLabel.text(), k.outcome);
        ASSERT_EQ(w.window.progress.size(), k.atPauses.size() + 1);
        EXPECT_LT(w.window.progress.back(), 0.0);
    }
}

// A file large enough that its parse pauses: the parse shows as the first
// part of the load's percentage, which only grows.
TEST_F(WorkTest, ALargeFilesParseShowsHowFarTheLoadIs) {
    const std::u16string large = poolFile("large.xml", tdxFile("L", {80000, 80000}));
    ASSERT_GT(std::filesystem::file_size(dir.file("large.xml")), std::uintmax_t{4} << 20);
    std::vector<std::u16string> said;
    atEveryPause([&](int) { said.push_back(c.messageLabel.text()); });
    handlers.onTargetDrop(large);
    stopProbing();
    ASSERT_GE(said.size(), 3u);  // at least one in the parse, then one a pool
    int last = -1;
    for (const std::u16string& text : said) {
        const auto open = text.find(u"（"), close = text.find(u"%）");
        ASSERT_EQ(text.rfind(u"正在读取目标文件…（", 0), 0u) << text::utf16ToUtf8(text);
        const int percent = std::stoi(text::utf16ToUtf8(text.substr(open + 1, close - open - 1)));
        EXPECT_GE(percent, last);
        EXPECT_LT(percent, 100);
        last = percent;
    }
    EXPECT_EQ(c.messageLabel.text(), u"目标文件OK");
}

TEST_F(WorkTest, ARunSaysHowFarItIsHereAndOnTheTaskbar) {
    selectBoth(2, 1);
    w.window.progress.clear();
    std::vector<int> percents;
    atEveryPause([&](int) {
        const std::u16string text = c.messageLabel.text();
        const std::u16string head = u"正在执行…（";
        ASSERT_EQ(text.rfind(head, 0), 0u) << text::utf16ToUtf8(text);
        ASSERT_EQ(text.substr(text.size() - 2), u"%）");
        percents.push_back(std::stoi(text::utf16ToUtf8(
            text.substr(head.size(), text.size() - head.size() - 2))));
    });
    handlers.onExecute();
    ASSERT_GT(stopProbing(), 2);
    // It goes forward, never back, and never says 100 before the end.
    for (std::size_t k = 1; k < percents.size(); ++k) EXPECT_GE(percents[k], percents[k - 1]);
    EXPECT_GT(percents.back(), 0);
    EXPECT_LT(percents.back(), 100);
    EXPECT_EQ(c.messageLabel.text().rfind(u"执行完成：", 0), 0u);
    // The taskbar button: fractions up to below 1, then no progress.
    const std::vector<double>& shown = w.window.progress;
    ASSERT_GE(shown.size(), 2u);
    for (std::size_t k = 0; k + 1 < shown.size(); ++k) {
        EXPECT_GE(shown[k], 0.0);
        EXPECT_LT(shown[k], 1.0);
    }
    EXPECT_LT(shown.back(), 0.0);
}

TEST_F(WorkTest, AWordSaidDuringTheWorkIsNotOverwrittenByItsProgress) {
    selectBoth(2, 1);
    std::vector<std::u16string> said;
    atEveryPause([&](int k) {
        if (k == 1) handlers.onClear();
        said.push_back(c.messageLabel.text());
    });
    handlers.onExecute();
    stopProbing();
    for (const std::u16string& text : said) EXPECT_EQ(text, u"正在处理，请稍候再试");
}

TEST_F(WorkTest, CloseDuringARunSaysItWaitsAndTakesNothingElse) {
    selectBoth(2, 1);
    const std::string before = targetBytes();
    int closedAt = -1;
    w.window.onClose = [&] { closedAt = 1; };
    atEveryPause([&](int k) {
        if (k == 1) {
            EXPECT_FALSE(handlers.onCloseRequested());
            EXPECT_FALSE(handlers.sessionMayEnd());
        }
        EXPECT_EQ(c.messageLabel.text(), u"正在执行…，完成后关闭");
        // No command, no selection, no box.
        c.sourceCountLabel.setText(u"数量");
        userSelectsSource(0);
        handlers.onUndo();
        userClicksTopmost();
        EXPECT_EQ(c.sourceCountLabel.text(), u"数量");
        EXPECT_FALSE(w.window.topmost);
        c.topmostBox.setChecked(false);
        EXPECT_EQ(c.messageLabel.text(), u"正在执行…，完成后关闭");
    });
    handlers.onExecute();
    EXPECT_GT(stopProbing(), 1);
    // Written to the end, then closed.
    EXPECT_NE(targetBytes(), before);
    EXPECT_EQ(closedAt, 1);
    EXPECT_EQ(w.window.closed, 1);
    EXPECT_TRUE(handlers.sessionMayEnd());
}

// A command at any pause of a load or a run is refused and said so, and the
// work ends as it would have: the same lists and the same file.
TEST_F(WorkTest, ACommandAtAnyPauseIsRefused) {
    const std::u16string intruder = poolFile("i.xml", tdxFile("I", {1, 1}));
    const std::function<void()> commands[] = {
        [&] { handlers.onSourceDrop(intruder); }, [&] { handlers.onTargetDrop(intruder); },
        [&] { handlers.onClear(); },              [&] { handlers.onSwap(); },
        [&] { handlers.refreshLists(); },         [&] { handlers.onExecute(); },
        [&] { handlers.onUndo(); },               [&] { handlers.onRedo(); },
        [&] { handlers.onOpenKey(); },
    };
    w.window.fileChosen = intruder;
    // The work undisturbed, for comparison.
    selectBoth(2, 1);
    c.operationCombo.setSelectedIndex(1);  // append: a second run would show
    handlers.onExecute();
    const std::string ranOnce = targetBytes();
    handlers.onUndo();
    const std::string original = targetBytes();

    int pausesOfARun = 0;
    atEveryPause([&](int k) { pausesOfARun = k; });
    handlers.onExecute();
    stopProbing();
    handlers.onUndo();
    ASSERT_GT(pausesOfARun, 2);

    for (std::size_t command = 0; command < std::size(commands); ++command) {
        for (int at = 1; at <= pausesOfARun; ++at) {
            SCOPED_TRACE("command " + std::to_string(command) + " at pause " +
                         std::to_string(at));
            atEveryPause([&](int k) {
                if (k != at) return;
                commands[command]();
                EXPECT_EQ(c.messageLabel.text(), u"正在处理，请稍候再试");
            });
            handlers.onExecute();
            stopProbing();
            EXPECT_EQ(targetBytes(), ranOnce);
            handlers.onUndo();
            ASSERT_EQ(targetBytes(), original);
        }
        // And at every pause of a load of the target.
        for (int at = 1; at <= 2; ++at) {
            atEveryPause([&](int k) {
                if (k == at) commands[command]();
            });
            handlers.onTargetDrop(target);
            stopProbing();
            EXPECT_EQ(c.targetList.count(), 2);
            EXPECT_EQ(catalogues.target.rowCount(), 2u);
            EXPECT_EQ(c.messageLabel.text(), u"目标文件OK");
            selectBoth(2, 1);
        }
    }
    EXPECT_TRUE(w.window.dialogs.empty());
}

// The 执行 button's tip: what the run would do, from a dry run of the same
// request, in the run's own words.
TEST_F(WorkTest, ThePreviewSaysWhatTheRunWillDo) {
    EXPECT_EQ(handlers.executeTooltip(), kKeys);
    EXPECT_FALSE(handlers.previewNeeded());
    struct Case {
        int operation;  // index in the combo
        const char16_t* change;
    };
    const Case cases[] = {
        {0, u"目标池由 5 支变为 3 支（新增 3，移除 5）"},
        {1, u"目标池由 5 支变为 8 支（新增 3，移除 0）"},
        {2, u"目标池由 5 支变为 0 支（新增 0，移除 5）"},
        {3, u"目标池由 5 支变为 5 支（新增 0，移除 0）"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(text::utf16ToUtf8(k.change));
        c.operationCombo.setSelectedIndex(k.operation);
        selectBoth(2, 1);
        EXPECT_TRUE(handlers.previewNeeded());
        EXPECT_EQ(handlers.executeTooltip(), concat({u"执行后的结果：计算中\n", kKeys}));
        const std::string before = targetBytes();
        const std::u16string said = c.messageLabel.text();
        handlers.runPreview();
        EXPECT_FALSE(handlers.previewNeeded());
        EXPECT_EQ(handlers.executeTooltip(), concat({u"执行后：", k.change, u"\n", kKeys}));
        // Nothing written, no file beside it, nothing said.
        EXPECT_EQ(targetBytes(), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")),
                                std::filesystem::directory_iterator{}),
                  2);
        EXPECT_EQ(c.messageLabel.text(), said);
        // The run then does just that.
        handlers.onExecute();
        EXPECT_EQ(c.messageLabel.text(), concat({u"执行完成：", k.change}));
        handlers.onUndo();
    }
}

TEST_F(WorkTest, ThePreviewCountsRepeatedLines) {
    poolFile("r.xml", testing::poolFile(kTdx, children(kTdx, "L|a|a|b")));
    poolFile("ab.xml", testing::poolFile(kTdx, children(kTdx, "L|a|b")));
    handlers.onTargetDrop(dir.file("r.xml").u16string());
    handlers.onSourceDrop(dir.file("ab.xml").u16string());
    selectBoth(0, 0);
    handlers.runPreview();
    EXPECT_EQ(handlers.executeTooltip(),
              concat({u"执行后：目标池由 3 支变为 2 支（新增 0，移除 0，重复 1→0 行）\n", kKeys}));
}

TEST_F(WorkTest, ThePreviewIsComputedAgainWhenWhatItDependsOnChanged) {
    const std::function<void()> changes[] = {
        [&] { userSelectsSource(0); },
        [&] { userSelectsTarget(0); },
        [&] { c.operationCombo.setSelectedIndex(1); },
        [&] { c.formatCombo.setSelectedIndex(1); },
        [&] { writeBytes(dir.file("s.xml"), tdxFile("S", {1, 2, 3, 4, 5, 6, 7})); },
        [&] { handlers.refreshLists(); },
    };
    for (const auto& change : changes) {
        writeBytes(dir.file("s.xml"), tdxFile("S", {1, 2, 3}));
        c.formatCombo.setSelectedIndex(0);
        c.operationCombo.setSelectedIndex(0);
        handlers.refreshLists();
        selectBoth(2, 1);
        handlers.runPreview();
        ASSERT_FALSE(handlers.previewNeeded());
        change();
        EXPECT_TRUE(handlers.previewNeeded() || c.sourceList.selectedIndex() < 0);
    }
}

TEST_F(WorkTest, APreviewThatFailsSaysWhatTheRunWouldSay) {
    selectBoth(2, 1);
    std::filesystem::remove(dir.file("s.xml"));
    handlers.runPreview();
    EXPECT_EQ(handlers.executeTooltip(),
              concat({u"执行失败，目标文件未改动：来源文件不存在\n", kKeys}));
    handlers.onExecute();
    EXPECT_EQ(c.messageLabel.text(), u"执行失败，目标文件未改动：来源文件不存在");
}

// A preview is no work: a command in its pause runs, and ends the preview
// there; it is computed again next time.
TEST_F(WorkTest, ACommandDuringAPreviewRunsAndEndsIt) {
    const std::function<void()> commands[] = {
        [&] { handlers.onExecute(); },
        [&] { handlers.refreshLists(); },
        [&] { handlers.onClear(); },
        [&] { handlers.onUndo(); },
    };
    for (const auto& command : commands) {
        handlers.refreshLists();
        selectBoth(2, 1);
        const std::string before = targetBytes();
        bool done = false;
        int pausesAfter = 0;
        atEveryPause([&](int k) {
            if (k == 1) {
                command();
                EXPECT_NE(c.messageLabel.text(), u"正在处理，请稍候再试");
                done = true;
            } else if (done) {
                ++pausesAfter;
            }
        });
        handlers.runPreview();
        stopProbing();
        // Ended as the pause that ran the command returned.
        EXPECT_EQ(pausesAfter, 0);
        EXPECT_TRUE(handlers.previewNeeded() || c.sourceList.selectedIndex() < 0 ||
                    c.targetList.selectedIndex() < 0);
        if (c.sourceList.selectedIndex() >= 0 && c.targetList.selectedIndex() >= 0) {
            EXPECT_EQ(handlers.executeTooltip(), concat({u"执行后的结果：计算中\n", kKeys}));
        }
        // An undo of what a command wrote, so each starts from the same file.
        if (targetBytes() != before) handlers.onUndo();
        ASSERT_EQ(targetBytes(), before);
    }
}

TEST_F(WorkTest, CloseDuringAPreviewIsImmediateAndEndsIt) {
    selectBoth(2, 1);
    bool closeAllowed = false;
    int pausesAfter = 0;
    atEveryPause([&](int k) {
        if (k == 1)
            closeAllowed = handlers.onCloseRequested();
        else
            ++pausesAfter;
    });
    handlers.runPreview();
    stopProbing();
    EXPECT_TRUE(closeAllowed);
    EXPECT_EQ(pausesAfter, 0);
}

TEST_F(WorkTest, NoPreviewDuringWork) {
    selectBoth(2, 1);
    int previewPauses = -1;
    atEveryPause([&](int k) {
        if (k != 1) return;
        const int before = pauses.count;
        handlers.runPreview();
        previewPauses = pauses.count - before;
        EXPECT_TRUE(handlers.previewNeeded());
    });
    handlers.onExecute();
    stopProbing();
    EXPECT_EQ(previewPauses, 0);
}

// Ctrl+O and a double-click on an empty list: the system's open dialog, and
// the file chosen taken as a drop on that list.
TEST_F(WindowTest, OpenWithoutTheMouse) {
    const std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    const std::u16string target = poolFile("t.xml", tdxFile("T", {3}));
    const std::vector<FileFilter> sourceTypes{{u"状态池文件 (*.xml)", u"*.xml"},
                                              {u"代码列表 (*.blk;*.txt;*.csv)", u"*.blk;*.txt;*.csv"},
                                              {u"所有文件 (*.*)", u"*.*"}};
    const std::vector<FileFilter> targetTypes{{u"状态池文件 (*.xml)", u"*.xml"},
                                              {u"自选股板块 (*.blk)", u"*.blk"},
                                              {u"所有文件 (*.*)", u"*.*"}};
    auto same = [](const std::vector<FileFilter>& a, const std::vector<FileFilter>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].name != b[k].name || a[k].patterns != b[k].patterns) return false;
        return true;
    };

    // At start Ctrl+O is for the source list.
    w.window.fileChosen = source;
    handlers.onOpenKey();
    ASSERT_EQ(w.window.dialogs.size(), 1u);
    EXPECT_TRUE(same(w.window.dialogs[0], sourceTypes));
    EXPECT_EQ(c.sourceFileLabel.text(), source);
    EXPECT_EQ(c.sourceList.count(), 2);
    EXPECT_EQ(c.messageLabel.text(), u"来源文件OK");

    // Then for the list that last had the focus.
    handlers.onListFocused(Side::Target);
    w.window.fileChosen = target;
    handlers.onOpenKey();
    ASSERT_EQ(w.window.dialogs.size(), 2u);
    EXPECT_TRUE(same(w.window.dialogs[1], targetTypes));
    EXPECT_EQ(c.targetList.count(), 1);

    // A refused name is refused as its drop is.
    w.window.fileChosen = dir.file("a.doc").u16string();
    handlers.onOpenKey();
    EXPECT_EQ(c.messageLabel.text(), u"目标文件不正确");
    EXPECT_EQ(c.targetList.count(), 1);

    // Cancelled: nothing changes.
    w.window.fileChosen.clear();
    const std::string before = state();
    handlers.onOpenKey();
    EXPECT_EQ(state(), before);

    // A double-click opens only on a list with no lines.
    handlers.onListDoubleClicked(Side::Source);
    EXPECT_EQ(w.window.dialogs.size(), 4u);
    handlers.onClear();
    w.window.fileChosen = target;
    handlers.onListDoubleClicked(Side::Source);
    ASSERT_EQ(w.window.dialogs.size(), 5u);
    EXPECT_TRUE(same(w.window.dialogs[4], sourceTypes));
    EXPECT_EQ(c.sourceFileLabel.text(), target);
    EXPECT_EQ(c.sourceList.count(), 1);
}

}  // namespace
}  // namespace cobranth::testing
