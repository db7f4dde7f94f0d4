// What the real window says after each command, through real drops, clicks
// and keys: a run's success, files that went or changed under the lists,
// several files dropped at once, 同步 after a drop, a long text on its one
// line, and Esc during a long load.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui/GuiWindow.h"
#include "text/Utf.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace cobranth::testing {
namespace {

class OutcomesTest : public MainWindowWithFiles {
protected:
    OutcomesTest() {
        dropBoth();
        clickListLine(gui[ControlId::SourceList], 0);
        clickListLine(gui[ControlId::TargetList], 0);
    }
    std::u16string message() const { return gui.text(ControlId::MessageLabel); }
};

TEST_F(OutcomesTest, ASuccessfulRunSaysWhatItDid) {
    c.messageLabel.setText(u"目标文件OK");
    click(gui[ControlId::ExecuteButton]);
    // 短线 (2 stocks) over 目标一 (3 others).
    EXPECT_TRUE(message() == u"执行完成：目标池由 3 支变为 2 支（新增 2，移除 3）");
    click(gui[ControlId::ExecuteButton]);
    EXPECT_TRUE(message() == u"执行完成：目标池由 2 支变为 2 支（新增 0，移除 0）");
}

TEST_F(OutcomesTest, RefreshAfterTheTargetWasDeletedEmptiesItsSide) {
    std::filesystem::remove(target);
    click(gui[ControlId::RefreshButton]);
    EXPECT_TRUE(message() == u"目标文件不存在");
    EXPECT_EQ(listLines(gui[ControlId::TargetList]).size(), 0u);
    EXPECT_EQ(listLines(gui[ControlId::SourceList]).size(), 3u);

    writeBytes(target, tdxFile({{"7", u"目标一", {}}}));
    click(gui[ControlId::RefreshButton]);
    EXPECT_TRUE(message() == u"已刷新");
    EXPECT_EQ(listLines(gui[ControlId::TargetList]).size(), 1u);
}

// Another program moved the pools: the line "目标二" now names 目标三's place.
TEST_F(OutcomesTest, APoolMovedSinceItWasListedHasNoCount) {
    writeBytes(target, tdxFile({{"7", u"目标一", {"000001", "000002", "000003"}},
                                {"9", u"目标三", {"300750"}},
                                {"8", u"目标二", {"600000"}}}));
    clickListLine(gui[ControlId::TargetList], 1);
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 ? 支股票");
    EXPECT_TRUE(message() == u"目标池已变动，请刷新");
    click(gui[ControlId::RefreshButton]);
    EXPECT_TRUE(message() == u"已刷新");
    clickListLine(gui[ControlId::TargetList], 2);
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 1 支股票");
}

TEST_F(OutcomesTest, TwoFilesDroppedTogetherOpenTheFirst) {
    auto other = dir.write("other.xml", tdxFile({{"5", u"甲", {}}, {"6", u"乙", {}}}));
    dropFiles(gui[ControlId::TargetList], {other, source});
    EXPECT_TRUE(message() == u"目标文件OK（只打开了第一个文件）");
    EXPECT_TRUE(gui.text(ControlId::TargetFileLabel) == pathText(other));
    EXPECT_EQ(listLines(gui[ControlId::TargetList]).size(), 2u);
}

TEST_F(OutcomesTest, SyncTurnsOffWhenADropLeavesListsOfOtherLengths) {
    click(gui[ControlId::SyncBox]);
    ASSERT_EQ(SendMessageW(gui[ControlId::SyncBox], BM_GETCHECK, 0, 0), BST_CHECKED);
    auto two = dir.write("two.xml", tdxFile({{"5", u"甲", {}}, {"6", u"乙", {"000001"}}}));
    dropFiles(gui[ControlId::TargetList], {two});
    EXPECT_EQ(SendMessageW(gui[ControlId::SyncBox], BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(message() == u"两表 格式和数量 相同时使用");
    // Line 3 of the source no longer picks a line of the target.
    clickListLine(gui[ControlId::SourceList], 2);
    EXPECT_EQ(SendMessageW(gui[ControlId::TargetList], LB_GETCURSEL, 0, 0), LB_ERR);
}

// A text wider than its label stays on one line, cut; the tooltip has it whole.
TEST_F(OutcomesTest, ALongMessageIsCutOnOneLineAndWholeInTheTooltip) {
    HWND label = gui[ControlId::MessageLabel];
    LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
    EXPECT_TRUE(style & SS_ENDELLIPSIS);
    EXPECT_TRUE(style & SS_NOTIFY);
    EXPECT_TRUE(GetWindowLongPtrW(gui[ControlId::SourceFileLabel], GWL_STYLE) & SS_NOTIFY);

    std::u16string longText = u"执行失败，目标文件未改动：";
    for (int k = 0; k < 12; ++k) longText += u"一个很长很长的原因";
    c.messageLabel.setText(longText);
    c.messageLabel.setDetail(u"系统的话");
    pumpFor(20);
    // Drawn on the first line only: nothing below its middle.
    std::vector<bool> rows = paintedRows(label);
    int lastPainted = -1;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        if (rows[static_cast<std::size_t>(y)]) lastPainted = y;
    }
    EXPECT_GE(lastPainted, 0);
    TEXTMETRICW metrics{};
    {
        HDC dc = GetDC(label);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
    }
    EXPECT_LT(lastPainted, metrics.tmHeight + 1);

    // What the tooltip asks for when it shows over the label.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = gui.tooltip();
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(label);
    info.hdr.code = TTN_GETDISPINFOW;
    info.uFlags = TTF_IDISHWND;
    SendMessageW(gui.window.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_TRUE(u16(info.lpszText) == longText + u"\r\n系统的话");

    // A text that fits needs no tooltip.
    c.messageLabel.setText(u"目标文件OK");
    c.messageLabel.setDetail(u"");
    SendMessageW(gui.window.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(u16(info.lpszText).empty());
}

// A file another program holds without sharing reads the same on every code
// page; the system's own words are only in the tooltip.
TEST_F(OutcomesTest, AFileHeldByAnotherProgramSaysSoInChinese) {
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    dropFiles(gui[ControlId::TargetList], {target});
    std::u16string shown = message();
    click(gui[ControlId::RefreshButton]);
    std::u16string refreshed = message();
    CloseHandle(held);
    EXPECT_TRUE(shown == u"目标文件无法读取：被其他程序占用") << text::utf16ToUtf8(shown);
    EXPECT_TRUE(refreshed == u"目标文件无法读取：被其他程序占用") << text::utf16ToUtf8(refreshed);
    EXPECT_EQ(listLines(gui[ControlId::TargetList]).size(), 0u);
}

TEST(MainWindowStart, TheSourceListHasTheFocus) {
    Gui gui;
    bringToFront(gui.window.hwnd());
    EXPECT_EQ(GetFocus(), gui[ControlId::SourceList]);
    sendKeys({VK_TAB});
    pumpFor(20);
    EXPECT_EQ(GetFocus(), gui[ControlId::TargetList]);
}

// Esc while a long file is being listed: the load ends at its next pause and
// the window closes at once, without waiting for the rest of the lines.
TEST(MainWindowLongLoad, EscapeEndsALoadOf5000Pools) {
    TempDir dir;
    std::vector<Pool> pools;
    for (int k = 1; k <= 5000; ++k) pools.push_back({std::to_string(k), u"池", {"600000"}});
    auto big = dir.write("big.xml", tdxFile(pools));
    auto target = dir.write("t.xml", tdxFile({{"1", u"目标", {"000001"}}}));
    std::string targetBefore = readBytes(target);

    Gui gui;
    HWND w = gui.window.hwnd();
    HWND list = gui[ControlId::SourceList];
    bringToFront(w);
    std::atomic<ULONGLONG> pressedAt{0};
    std::thread user([&] {
        // Once some lines are in (the load lets messages in at its pauses).
        for (int k = 0; k < 20000; ++k) {
            DWORD_PTR count = 0;
            if (SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 50, &count) &&
                count > 0 && count != static_cast<DWORD_PTR>(LB_ERR))
                break;
            if (!IsWindow(list)) return;
            Sleep(1);
        }
        sendKeys({VK_ESCAPE});
        pressedAt = GetTickCount64();
    });
    dropFiles(list, {big});  // returns when the load does
    ULONGLONG returned = GetTickCount64();
    user.join();
    ASSERT_NE(pressedAt.load(), 0u);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_LT(returned - pressedAt.load(), 1000u);
    EXPECT_EQ(readBytes(target), targetBefore);
}

}  // namespace
}  // namespace cobranth::testing
