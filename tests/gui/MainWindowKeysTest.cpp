// The keyboard as a new user meets it: Esc, Tab and Enter after and during a
// run, Ctrl+Z and its tooltip. Keys go through the system's input queue
// (SendInput), so they reach whatever really has the focus.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui/GuiWindow.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace cobranth::testing {
namespace {

class KeyboardTest : public MainWindowWithFiles {
protected:
    KeyboardTest() {
        dropBoth();
        clickListLine(gui[ControlId::SourceList], 0);
        clickListLine(gui[ControlId::TargetList], 0);
        bringToFront(gui.window.hwnd());
    }
    HWND execute() const { return gui[ControlId::ExecuteButton]; }
};

TEST_F(KeyboardTest, EscapeAfterExecuteClosesTheWindow) {
    click(execute());
    ASSERT_NE(readBytes(target).find("600036"), std::string::npos) << "the run was carried out";
    // The button was disabled during the run; it has the focus again.
    EXPECT_EQ(GetFocus(), execute());
    HWND w = gui.window.hwnd();
    sendKeys({VK_ESCAPE});
    pumpFor();
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(KeyboardTest, TabMovesOnAfterExecute) {
    click(execute());
    ASSERT_EQ(GetFocus(), execute());
    sendKeys({VK_TAB});
    pumpFor();
    // The headings are no tab stops: the source list is next.
    EXPECT_EQ(GetFocus(), gui[ControlId::SourceList]);
    sendKeys({VK_SHIFT, VK_TAB});
    pumpFor();
    EXPECT_EQ(GetFocus(), execute());
}

TEST_F(KeyboardTest, EnterOnAFocusedButtonPressesIt) {
    SetFocus(execute());
    pumpFor(20);
    sendKeys({VK_RETURN});
    pumpFor();
    EXPECT_NE(readBytes(target).find("600036"), std::string::npos) << "the run was carried out";
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 2 支股票");
    EXPECT_EQ(GetFocus(), execute());

    // On another button it presses that one: 清空.
    SetFocus(gui[ControlId::ClearButton]);
    pumpFor(20);
    sendKeys({VK_RETURN});
    pumpFor();
    EXPECT_EQ(listLines(gui[ControlId::SourceList]).size(), 0u);
}

// Two runs taken back one after the other and done again, through the keys;
// the file holds exactly each state's bytes.
TEST_F(KeyboardTest, CtrlZTwiceThenCtrlYAndCtrlShiftZ) {
    std::string before = readBytes(target);
    click(execute());  // overwrite 目标一 with 短线
    std::string afterFirst = readBytes(target);
    ASSERT_NE(afterFirst, before);
    SendMessageW(gui[ControlId::OperationCombo], CB_SETCURSEL, 1, 0);  // 追加
    clickListLine(gui[ControlId::SourceList], 1);                      // 观察
    click(execute());
    std::string afterSecond = readBytes(target);
    ASSERT_NE(afterSecond, afterFirst);
    bringToFront(gui.window.hwnd());

    sendKeys({VK_CONTROL, 'Z'});
    pumpFor();
    EXPECT_EQ(readBytes(target), afterFirst);
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) ==
                u"已撤销：target.xml 的“目标一”恢复为 2 支（还可撤销 1 次）");
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 2 支股票");

    // From a list, too.
    SetFocus(gui[ControlId::SourceList]);
    pumpFor(20);
    sendKeys({VK_CONTROL, 'Z'});
    pumpFor();
    EXPECT_EQ(readBytes(target), before);
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 3 支股票");
    sendKeys({VK_CONTROL, 'Z'});
    pumpFor();
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"没有可撤销的执行");

    sendKeys({VK_CONTROL, 'Y'});
    pumpFor();
    EXPECT_EQ(readBytes(target), afterFirst);
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"已重做：target.xml 的“目标一”为 2 支");
    sendKeys({VK_CONTROL, VK_SHIFT, 'Z'});
    pumpFor();
    EXPECT_EQ(readBytes(target), afterSecond);
    sendKeys({VK_CONTROL, 'Y'});
    pumpFor();
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"没有可重做的执行");
    EXPECT_EQ(readBytes(target), afterSecond);

    // Z alone is no command.
    gui.window.controls().messageLabel.setText(u"消息");
    sendKeys({'Z'});
    pumpFor();
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"消息");
}

TEST(MainWindowTooltip, ExecuteTellsOfCtrlZWhenTheMouseRestsOnIt) {
    Gui gui;
    HWND tip = gui.tooltip();
    ASSERT_NE(tip, nullptr);
    HWND execute = gui[ControlId::ExecuteButton];
    // The button's, and the three labels' that may cut their text.
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 4);
    wchar_t text[80] = {};
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = gui.window.hwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(execute);
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    EXPECT_TRUE(u16(text) == u"Ctrl+Z 撤销，Ctrl+Y 重做");

    // The mouse comes to rest on the button: the tip shows.
    bringToFront(gui.window.hwnd());
    RECT r{};
    GetWindowRect(execute, &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SetCursorPos(centre.x, centre.y);
    ScreenToClient(execute, &centre);
    // One move, then rest: every move starts the tip's wait again.
    SendMessageW(execute, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
    for (int k = 0; k < 40 && !IsWindowVisible(tip); ++k) pumpFor(50);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_TRUE(textOf(tip) == u"Ctrl+Z 撤销，Ctrl+Y 重做");

    // It belongs to the window, also after the window went on top and back.
    click(gui[ControlId::TopmostBox]);
    EXPECT_TRUE(gui.window.isTopmost());
    click(gui[ControlId::TopmostBox]);
    EXPECT_FALSE(gui.window.isTopmost());
    EXPECT_EQ(GetWindow(tip, GW_OWNER), gui.window.hwnd());
}

// The tip over 执行 with a pool selected on each side: "计算中" when it first
// shows, then, once the window has run the dry run it posted, what 执行 would do.
TEST_F(KeyboardTest, ExecuteTipPreviewsTheRun) {
    const std::string before = readBytes(target);
    auto tipText = [&] {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = gui.tooltip();
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(execute());
        info.hdr.code = TTN_GETDISPINFOW;
        info.uFlags = TTF_IDISHWND;
        SendMessageW(gui.window.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? u16(info.lpszText) : std::u16string();
    };
    EXPECT_TRUE(tipText() == u"执行后的结果：计算中\nCtrl+Z 撤销，Ctrl+Y 重做");
    pumpFor();
    EXPECT_TRUE(tipText() ==
                u"执行后：目标池由 3 支变为 2 支（新增 2，移除 3）\nCtrl+Z 撤销，Ctrl+Y 重做");
    EXPECT_EQ(readBytes(target), before);
    // The run does what it said.
    click(execute());
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) ==
                u"执行完成：目标池由 3 支变为 2 支（新增 2，移除 3）");
}

// The open dialog of `owner`, once it shows (null after a few seconds).
HWND openDialogOf(HWND owner) {
    for (int k = 0; k < 500; ++k) {
        HWND dialog = nullptr;
        while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
            if (GetWindow(dialog, GW_OWNER) == owner && IsWindowVisible(dialog)) return dialog;
        }
        Sleep(10);
    }
    return nullptr;
}

// The file types an open dialog offers, as its type box lists them.
std::vector<std::u16string> fileTypesOf(HWND dialog) {
    std::vector<std::u16string> types;
    HWND box = GetDlgItem(dialog, 0x470);  // cmb1, the file type box
    const LRESULT count = box ? SendMessageW(box, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT k = 0; k < count; ++k) {
        wchar_t text[256] = {};
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text));
        types.push_back(u16(text));
    }
    return types;
}

// Ctrl+O opens the system's dialog for the list that had the focus last; a
// double-click on an empty list does it for that list. What is chosen there
// is opened as a drop.
TEST_F(KeyboardTest, CtrlOAndADoubleClickOpenTheSystemsDialog) {
    HWND w = gui.window.hwnd();
    std::vector<std::u16string> types;
    std::thread user([&] {
        HWND dialog = openDialogOf(w);
        if (!dialog) return;
        types = fileTypesOf(dialog);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SetFocus(gui[ControlId::TargetList]);
    pumpFor(20);
    sendKeys({VK_CONTROL, 'O'});
    pumpFor(200);
    user.join();
    EXPECT_TRUE(types == std::vector<std::u16string>(
                             {u"状态池文件 (*.xml)", u"自选股板块 (*.blk)", u"所有文件 (*.*)"}));
    // Cancelled: the list is as it was.
    EXPECT_EQ(listLines(gui[ControlId::TargetList]).size(), 3u);

    click(gui[ControlId::ClearButton]);
    types.clear();
    std::thread again([&] {
        HWND dialog = openDialogOf(w);
        if (!dialog) return;
        types = fileTypesOf(dialog);
        // The file name box: cmb13 in the explorer style, edt1 in the old one.
        const std::wstring name = source.wstring();
        if (!SetDlgItemTextW(dialog, 0x47c, name.c_str()))
            SetDlgItemTextW(dialog, 0x480, name.c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    HWND list = gui[ControlId::SourceList];
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    pumpFor(200);
    again.join();
    EXPECT_TRUE(types == std::vector<std::u16string>({u"状态池文件 (*.xml)",
                                                     u"代码列表 (*.blk;*.txt;*.csv)",
                                                     u"所有文件 (*.*)"}));
    // The file chosen, opened as a drop on that list.
    EXPECT_TRUE(gui.text(ControlId::SourceFileLabel) == pathText(source));
    EXPECT_EQ(listLines(list).size(), 3u);
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"来源文件OK");
}

// A run long enough for a key to arrive while it works.
class LongRunTest : public ::testing::Test {
protected:
    LongRunTest() {
        std::vector<std::string> codes;
        for (int k = 0; k < kMembers; ++k) codes.push_back(std::to_string(100000 + k));
        source = dir.write("long-source.xml", tdxFile({{"1", u"大池", codes}}));
        target = dir.write("long-target.xml", tdxFile({{"2", u"目标", {"000001"}}}));
        dropFiles(gui[ControlId::SourceList], {source});
        dropFiles(gui[ControlId::TargetList], {target});
        clickListLine(gui[ControlId::SourceList], 0);
        clickListLine(gui[ControlId::TargetList], 0);
        bringToFront(gui.window.hwnd());
    }
    static constexpr int kMembers = 60000;
    TempDir dir;
    Gui gui;
    std::filesystem::path source, target;
};

TEST_F(LongRunTest, EscapeDuringARunClosesTheWindowWhenTheRunReturns) {
    HWND w = gui.window.hwnd();
    HWND execute = gui[ControlId::ExecuteButton];
    // Pressed once the run is at work (its button disabled), as a user would.
    std::atomic<bool> pressed{false};
    std::thread user([&] {
        for (int k = 0; k < 2000 && IsWindowEnabled(execute); ++k) Sleep(1);
        if (IsWindow(execute) && !IsWindowEnabled(execute)) {
            sendKeys({VK_ESCAPE});
            pressed = true;
        }
    });
    ULONGLONG started = GetTickCount64();
    SendMessageW(execute, BM_CLICK, 0, 0);  // returns when the run does
    ULONGLONG took = GetTickCount64() - started;
    user.join();
    ASSERT_TRUE(pressed) << "the run ended before the key was sent (" << took << " ms)";
    // Closed by the run's end, not by a later pump.
    EXPECT_FALSE(IsWindow(w)) << "run took " << took << " ms";
    EXPECT_EQ(gui.window.hwnd(), nullptr);
    // And the run was carried out to its save first.
    EXPECT_NE(readBytes(target).find("159999"), std::string::npos);
}

}  // namespace
}  // namespace cobranth::testing
