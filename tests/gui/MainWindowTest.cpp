// The real window, built in-process and driven as a user would: layout at 96
// and 144 DPI, combos, the selection contract, drops of real pool files,
// clicks, on-top, Execute and Esc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/win32/Dpi.h"
#include "app/win32/MainWindowWin32.h"
#include "gui/GuiTestSupport.h"
#include "support/TestFiles.h"

namespace cobranth::testing {
namespace {

using win32::Ctl;

// One test window, without a WM_QUIT when it goes.
struct Gui {
    Catalogues catalogues;
    win32::MainWindow window{catalogues, win32::MainWindow::Options{false}};

    Gui() {
        bool created = window.create(SW_SHOWNORMAL);
        EXPECT_TRUE(created) << "the window could not be created (no X display?)";
        pumpFor();
    }
    HWND operator[](Ctl id) const { return window.control(id); }
    std::u16string text(Ctl id) const { return textOf(window.control(id)); }
};

// Sets COBRANTH_DPI for the windows built while it lives.
class DpiOverride {
public:
    explicit DpiOverride(const wchar_t* dpi) { SetEnvironmentVariableW(L"COBRANTH_DPI", dpi); }
    ~DpiOverride() { SetEnvironmentVariableW(L"COBRANTH_DPI", nullptr); }
};

struct Expected {
    Ctl id;
    const wchar_t* className;
    std::u16string text;
    int left, top, width, height;
};

// The layout as the user sees it, written out independently of the window code.
const std::vector<Expected>& expectedLayout() {
    static const std::vector<Expected> table = {
        {Ctl::标签3, L"Static",
         u"  拖动文件到相应列表打开注意文件格式，\r\n  不自动检查！    \r\n  追加和交集，\r\n"
         u"  存储方式以目标文件序列为主。",
         26, 24, 238, 52},
        {Ctl::按钮3, L"Button", u"刷新", 24, 81, 60, 32},
        {Ctl::按钮2, L"Button", u"清空", 87, 81, 60, 32},
        {Ctl::选择框2, L"Button", u"窗口置顶", 200, 86, 80, 24},
        {Ctl::标签1, L"Static", u"类型", 338, 22, 80, 24},
        {Ctl::组合框1, L"ComboBox", u"通达信状态池_转移", 426, 24, 152, 20},
        {Ctl::标签7, L"Static", u"操作方式", 365, 48, 53, 24},
        {Ctl::组合框操作, L"ComboBox", u"覆盖", 426, 51, 152, 24},
        {Ctl::按钮1, L"Button", u"执行", 426, 81, 152, 32},
        {Ctl::合并点击1, L"Static", u" 来源", 23, 119, 248, 16},
        {Ctl::合并点击3, L"Static", u"交集|差集->条件池 ", 147, 119, 124, 16},
        {Ctl::合并点击2, L"Static", u" 目标", 330, 119, 248, 16},
        {Ctl::列表框来源, L"ListBox", u"", 23, 139, 248, 260},
        {Ctl::列表框目标, L"ListBox", u"", 330, 139, 248, 260},
        {Ctl::按钮4, L"Button", u"交换", 276, 248, 48, 32},
        {Ctl::选择框1, L"Button", u"同步", 277, 380, 48, 24},
        {Ctl::标签4, L"Static", u"数量", 55, 403, 184, 16},
        {Ctl::标签5, L"Static", u"数量", 363, 403, 184, 16},
        {Ctl::标签10, L"Static", u"来源文件", 23, 424, 560, 24},
        {Ctl::标签11, L"Static", u"目标文件", 23, 449, 560, 24},
        {Ctl::标签2, L"Static", u"消息", 23, 475, 560, 24},
    };
    return table;
}

bool isCombo(Ctl id) { return id == Ctl::组合框1 || id == Ctl::组合框操作; }

void expectLayoutAt(const Gui& gui, UINT dpi) {
    auto s = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    for (const Expected& e : expectedLayout()) {
        HWND h = gui[e.id];
        SCOPED_TRACE(static_cast<int>(e.id));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(_wcsicmp(classOf(h).c_str(), e.className), 0) << classOf(h).size();
        EXPECT_TRUE(textOf(h) == e.text);
        RECT r = rectInParent(h);
        EXPECT_EQ(r.left, s(e.left));
        EXPECT_EQ(r.top, s(e.top));
        EXPECT_EQ(r.right - r.left, s(e.width));
        if (isCombo(e.id)) {
            // A closed drop-down list is as tall as its font makes it.
            EXPECT_GT(r.bottom - r.top, s(12));
            EXPECT_LT(r.bottom - r.top, s(40));
        } else {
            EXPECT_EQ(r.bottom - r.top, s(e.height));
        }
    }
    // All four lines of the instructions are visible.
    HWND instructions = gui[Ctl::标签3];
    auto font = reinterpret_cast<HFONT>(SendMessageW(instructions, WM_GETFONT, 0, 0));
    EXPECT_LE(win32::fontLineHeight(font) * 4, s(52));
}

void expectOuterSizeCentred(HWND window, UINT dpi) {
    RECT r{};
    GetWindowRect(window, &r);
    int w = MulDiv(608, static_cast<int>(dpi), 96), h = MulDiv(545, static_cast<int>(dpi), 96);
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom - r.top, h);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (work.right - work.left >= w && work.bottom - work.top >= h) {
        EXPECT_NEAR(r.left - work.left, work.right - r.right, 1);
        EXPECT_NEAR(r.top - work.top, work.bottom - r.bottom, 1);
    }
}

int fontHeight(HWND control) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (!font || !GetObjectW(font, sizeof(lf), &lf)) return 0;
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

TEST(MainWindowLayout, ControlsWindowAndFontAt96Dpi) {
    DpiOverride dpi(L"96");
    Gui gui;
    HWND w = gui.window.hwnd();
    EXPECT_TRUE(textOf(w) == u"Cobranth");
    LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    expectOuterSizeCentred(w, 96);
    expectLayoutAt(gui, 96);

    for (const Expected& e : expectedLayout()) {
        SCOPED_TRACE(static_cast<int>(e.id));
        // The message font, never the old system font (which WM_GETFONT gives as null).
        EXPECT_GT(fontHeight(gui[e.id]), 0);
    }
    LONG_PTR list = GetWindowLongPtrW(gui[Ctl::列表框来源], GWL_STYLE);
    // (WS_VSCROLL comes and goes with the scroll bar.)
    const LONG_PTR listBits = LBS_NOTIFY | WS_BORDER | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT;
    EXPECT_EQ(list & listBits, listBits);
    EXPECT_EQ(list & LBS_SORT & ~LBS_NOTIFY, 0);
    EXPECT_EQ(GetWindowLongPtrW(gui[Ctl::选择框1], GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(GetWindowLongPtrW(gui[Ctl::按钮1], GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(GetWindowLongPtrW(gui[Ctl::组合框1], GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_NE(GetWindowLongPtrW(gui[Ctl::标签3], GWL_STYLE) & SS_NOPREFIX, 0);
    // Both lists take files from the shell.
    EXPECT_NE(GetWindowLongPtrW(gui[Ctl::列表框来源], GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_NE(GetWindowLongPtrW(gui[Ctl::列表框目标], GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST(MainWindowLayout, ScaledInProportionAt144Dpi) {
    int height96 = 0;
    {
        DpiOverride dpi(L"96");
        Gui gui;
        height96 = fontHeight(gui[Ctl::标签2]);
    }
    DpiOverride dpi(L"144");
    Gui gui;
    EXPECT_EQ(gui.window.dpi(), 144u);
    expectOuterSizeCentred(gui.window.hwnd(), 144);
    expectLayoutAt(gui, 144);
    EXPECT_NEAR(fontHeight(gui[Ctl::标签2]), height96 * 3 / 2, 1);
}

TEST(MainWindowLayout, DpiChangeMovesToSuggestedRectAndRescales) {
    Gui gui;
    HWND w = gui.window.hwnd();
    int height96 = fontHeight(gui[Ctl::标签2]);
    UINT before = gui.window.dpi();
    ASSERT_EQ(before, 96u) << "the display is expected at 96 DPI";
    RECT suggested{40, 30, 40 + MulDiv(608, 120, 96), 30 + MulDiv(545, 120, 96)};
    SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    pumpFor();
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, MulDiv(608, 120, 96));
    EXPECT_EQ(r.bottom - r.top, MulDiv(545, 120, 96));
    expectLayoutAt(gui, 120);
    EXPECT_GT(fontHeight(gui[Ctl::标签2]), height96);
}

TEST(MainWindowCombos, ItemsCarryTheirValues) {
    Gui gui;
    struct Item {
        Ctl combo;
        int index;
        std::u16string text;
        int value;
    };
    const Item items[] = {
        {Ctl::组合框1, 0, u"通达信状态池_转移", 1}, {Ctl::组合框1, 1, u"大智慧状态池_转移", 2},
        {Ctl::组合框操作, 0, u"覆盖", 1},           {Ctl::组合框操作, 1, u"追加", 2},
        {Ctl::组合框操作, 2, u"交集", 3},           {Ctl::组合框操作, 3, u"差集", 4},
    };
    EXPECT_EQ(SendMessageW(gui[Ctl::组合框1], CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(gui[Ctl::组合框操作], CB_GETCOUNT, 0, 0), 4);
    for (const Item& item : items) {
        SCOPED_TRACE(item.value);
        HWND combo = gui[item.combo];
        wchar_t buffer[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, item.index, reinterpret_cast<LPARAM>(buffer));
        EXPECT_TRUE(u16(buffer) == item.text);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, item.index, 0), item.value);
    }
    // The window-created handling picked item 0 of each.
    MainWindowControls& c = gui.window.controls();
    EXPECT_EQ(c.组合框1.selectedValue(), 1);
    EXPECT_EQ(c.组合框操作.selectedValue(), 1);
    c.组合框操作.setSelectedIndex(3);
    EXPECT_EQ(c.组合框操作.selectedValue(), 4);
    c.组合框操作.setSelectedIndex(-1);
    EXPECT_EQ(c.组合框操作.selectedValue(), -1);
}

// ---- pool files ----------------------------------------------------------------

struct Pool {
    std::string id;
    std::u16string caption;
    std::vector<std::string> codes;
};

std::string tdxFile(const std::vector<Pool>& pools) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root><a><cells>";
    for (const Pool& p : pools) {
        xml += "<p id=\"" + p.id + "\" type=\"8\" text=\"" + gbk(p.caption) + "\">";
        for (const std::string& code : p.codes) {
            xml += "<stk setcode=\"0\" code=\"" + code +
                   "\" indate=\"20240102\" intime=\"0930\" inprice=\"10.5\" income=\"0\" "
                   "now=\"11\" rise=\"1\" volume=\"100\"/>";
        }
        xml += "</p>";
    }
    // A pool of another kind, never listed.
    xml += "<p id=\"99\" type=\"1\" text=\"other\"/></cells></a></root>\r\n";
    return xml;
}

std::string dzhFile(const std::vector<Pool>& pools) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root><cells>";
    for (const Pool& p : pools) {
        xml += "<p id=\"" + p.id + "\" type=\"200\" text=\"" + gbk(p.caption) + "\">";
        for (const std::string& label : p.codes) {
            xml += "<stk p=\"\" t=\"\" label=\"" + label + "\"/>";
        }
        xml += "</p>";
    }
    xml += "</cells></root>\r\n";
    return xml;
}

std::u16string line(const std::string& id, const std::u16string& caption) {
    return u"ID：" + std::u16string(id.begin(), id.end()) + u"\t状态池 " + caption;
}

std::u16string pathText(const std::filesystem::path& p) { return u16(p.wstring()); }

class MainWindowWithFiles : public ::testing::Test {
protected:
    TempDir dir;
    Gui gui;
    MainWindowControls& c = gui.window.controls();

    std::filesystem::path source =
        dir.write("来源池.xml", tdxFile({{"1", u"短线", {"600000", "600036"}},
                                         {"2", u"观察", {"000001"}},
                                         {"3", u"长线", {}}}));
    std::filesystem::path target =
        dir.write("target.xml", tdxFile({{"7", u"目标一", {"000001", "000002", "000003"}},
                                         {"8", u"目标二", {}},
                                         {"9", u"目标三", {"300750"}}}));

    void dropBoth() {
        dropFiles(gui[Ctl::列表框来源], {source});
        dropFiles(gui[Ctl::列表框目标], {target});
    }
};

TEST_F(MainWindowWithFiles, DropsLoadTheirSideAndRejectOthers) {
    dropFiles(gui[Ctl::列表框来源], {source});
    EXPECT_TRUE(gui.text(Ctl::标签10) == pathText(source));
    EXPECT_TRUE(gui.text(Ctl::标签2) == u"来源文件OK");
    EXPECT_THAT(listLines(gui[Ctl::列表框来源]),
                ::testing::ElementsAre(line("1", u"短线"), line("2", u"观察"), line("3", u"长线")));
    EXPECT_EQ(c.列表框来源.selectedIndex(), -1);
    EXPECT_TRUE(gui.text(Ctl::标签11) == u"目标文件");

    dropFiles(gui[Ctl::列表框目标], {target});
    EXPECT_TRUE(gui.text(Ctl::标签11) == pathText(target));
    EXPECT_TRUE(gui.text(Ctl::标签2) == u"目标文件OK");
    EXPECT_EQ(listLines(gui[Ctl::列表框目标]).size(), 3u);

    // Several items at once arrive as one text with CR LF after each path,
    // which is never an xml name; neither is a .bak file.
    auto bak = dir.write("pool.xml.bak", tdxFile({{"5", u"x", {}}}));
    struct Rejected {
        Ctl list;
        std::vector<std::filesystem::path> paths;
        std::u16string message;
    };
    const Rejected rejected[] = {
        {Ctl::列表框来源, {target, source}, u"来源文件不正确"},
        {Ctl::列表框目标, {bak}, u"目标文件不正确"},
        {Ctl::列表框目标, {source, target}, u"目标文件不正确"},
    };
    for (const Rejected& r : rejected) {
        dropFiles(gui[r.list], r.paths);
        EXPECT_TRUE(gui.text(Ctl::标签2) == r.message);
    }
    EXPECT_TRUE(gui.text(Ctl::标签10) == pathText(source));
    EXPECT_TRUE(gui.text(Ctl::标签11) == pathText(target));
    EXPECT_EQ(listLines(gui[Ctl::列表框目标]).size(), 3u);
}

TEST_F(MainWindowWithFiles, ListSelectionFollowsTheContractSilently) {
    dropBoth();
    struct Case {
        int requested, selected;
    };
    const Case cases[] = {{0, 0}, {2, 2}, {3, 2}, {100, 2}, {-1, -1}, {-7, -1}, {1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.requested);
        c.列表框来源.setSelectedIndex(k.requested);
        EXPECT_EQ(SendMessageW(gui[Ctl::列表框来源], LB_GETCURSEL, 0, 0), k.selected);
        EXPECT_EQ(c.列表框来源.selectedIndex(), k.selected);
    }
    pumpFor();
    // Programmatic selections raised no event: no count was read.
    EXPECT_TRUE(gui.text(Ctl::标签4) == u"数量");

    click(gui[Ctl::按钮2]);  // Clear
    EXPECT_EQ(c.列表框来源.count(), 0);
    c.列表框来源.setSelectedIndex(0);
    EXPECT_EQ(c.列表框来源.selectedIndex(), -1);
    c.列表框来源.setSelectedIndex(5);
    EXPECT_EQ(c.列表框来源.selectedIndex(), -1);
    EXPECT_TRUE(gui.text(Ctl::标签10).empty());
}

TEST_F(MainWindowWithFiles, UserClicksShowCountsAndSyncMirrors) {
    dropBoth();
    clickListLine(gui[Ctl::列表框来源], 0);
    EXPECT_EQ(c.列表框来源.selectedIndex(), 0);
    EXPECT_TRUE(gui.text(Ctl::标签4) == u"共有 2 支股票");
    EXPECT_EQ(c.列表框目标.selectedIndex(), -1);

    click(gui[Ctl::选择框1]);  // both lists have three lines: sync stays on
    EXPECT_EQ(SendMessageW(gui[Ctl::选择框1], BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(gui.text(Ctl::标签2) == u"两表 格式和数量 相同时使用");

    clickListLine(gui[Ctl::列表框目标], 2);
    EXPECT_EQ(c.列表框目标.selectedIndex(), 2);
    EXPECT_EQ(c.列表框来源.selectedIndex(), 2);
    EXPECT_TRUE(gui.text(Ctl::标签5) == u"共有 1 支股票");
    EXPECT_TRUE(gui.text(Ctl::标签4) == u"共有 0 支股票");

    click(gui[Ctl::选择框1]);
    EXPECT_EQ(SendMessageW(gui[Ctl::选择框1], BM_GETCHECK, 0, 0), BST_UNCHECKED);
    clickListLine(gui[Ctl::列表框来源], 1);
    EXPECT_EQ(c.列表框目标.selectedIndex(), 2);
}

TEST_F(MainWindowWithFiles, OnTopFollowsItsBoxWithoutMovingTheWindow) {
    HWND w = gui.window.hwnd();
    RECT before{};
    GetWindowRect(w, &before);
    click(gui[Ctl::选择框2]);
    EXPECT_NE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_TRUE(gui.window.isTopmost());
    click(gui[Ctl::选择框2]);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    RECT after{};
    GetWindowRect(w, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(MainWindowWithFiles, ExecuteOverwritesTheTargetPool) {
    dropBoth();
    clickListLine(gui[Ctl::列表框来源], 0);
    clickListLine(gui[Ctl::列表框目标], 0);
    EXPECT_TRUE(gui.text(Ctl::标签5) == u"共有 3 支股票");
    click(gui[Ctl::按钮1]);
    std::string saved = readBytes(target);
    EXPECT_NE(saved.find("600000"), std::string::npos);
    EXPECT_NE(saved.find("600036"), std::string::npos);
    EXPECT_EQ(saved.find("000002"), std::string::npos);
    EXPECT_NE(saved.find("300750"), std::string::npos) << "other pools stay";
    EXPECT_TRUE(gui.text(Ctl::标签5) == u"共有 2 支股票");
    EXPECT_TRUE(gui.text(Ctl::按钮1) == u"执行");
    EXPECT_NE(IsWindowEnabled(gui[Ctl::按钮1]), FALSE);
}

TEST_F(MainWindowWithFiles, ExecuteWithoutBothSelectionsOnlySaysSo) {
    dropBoth();
    std::string before = readBytes(target);
    clickListLine(gui[Ctl::列表框来源], 1);
    click(gui[Ctl::按钮1]);
    EXPECT_TRUE(gui.text(Ctl::标签2) == u"请 选中 两个表对应项！");
    EXPECT_TRUE(gui.text(Ctl::按钮1) == u"执行");
    EXPECT_EQ(readBytes(target), before);
}

TEST_F(MainWindowWithFiles, SwapExchangesTheSides) {
    dropBoth();
    clickListLine(gui[Ctl::列表框来源], 2);
    clickListLine(gui[Ctl::列表框目标], 0);
    click(gui[Ctl::按钮4]);
    EXPECT_TRUE(gui.text(Ctl::标签10) == pathText(target));
    EXPECT_TRUE(gui.text(Ctl::标签11) == pathText(source));
    EXPECT_EQ(c.列表框来源.selectedIndex(), 0);
    EXPECT_EQ(c.列表框目标.selectedIndex(), 2);
    EXPECT_TRUE(gui.text(Ctl::标签4) == u"共有 3 支股票");
    EXPECT_TRUE(gui.text(Ctl::标签5) == u"共有 0 支股票");
}

TEST(MainWindowDzh, AppendInTheSecondFormat) {
    TempDir dir;
    Gui gui;
    MainWindowControls& c = gui.window.controls();
    auto source = dir.write("dzh-a.xml", dzhFile({{"1", u"自选", {"SH600000", "SZ000001"}}}));
    auto target = dir.write("dzh-b.XML", dzhFile({{"4", u"条件", {"SZ000001", "SH601318"}}}));
    // The user picks 大智慧 and 追加.
    SendMessageW(gui[Ctl::组合框1], CB_SETCURSEL, 1, 0);
    SendMessageW(gui[Ctl::组合框操作], CB_SETCURSEL, 1, 0);
    dropFiles(gui[Ctl::列表框来源], {source});
    dropFiles(gui[Ctl::列表框目标], {target});
    EXPECT_THAT(listLines(gui[Ctl::列表框目标]), ::testing::ElementsAre(line("4", u"条件")));
    clickListLine(gui[Ctl::列表框来源], 0);
    clickListLine(gui[Ctl::列表框目标], 0);
    click(gui[Ctl::按钮1]);
    EXPECT_TRUE(gui.text(Ctl::标签5) == u"共有 3 支股票");
    std::string saved = readBytes(target);
    size_t kept = saved.find("SH601318"), added = saved.find("SH600000");
    ASSERT_NE(kept, std::string::npos);
    ASSERT_NE(added, std::string::npos);
    EXPECT_LT(kept, added) << "existing members first";
    EXPECT_EQ(c.列表框来源.count(), 1);
}

// Esc from a focused control goes through the close path; the window is gone.
TEST(MainWindowClose, EscapeClosesFromAnyControl) {
    for (Ctl focus : {Ctl::列表框来源, Ctl::按钮1, Ctl::组合框操作, Ctl::选择框1}) {
        SCOPED_TRACE(static_cast<int>(focus));
        Gui gui;
        HWND w = gui.window.hwnd();
        SetForegroundWindow(w);
        SetFocus(gui[focus]);
        pumpFor(20);
        PostMessageW(GetFocus() ? GetFocus() : gui[focus], WM_KEYDOWN, VK_ESCAPE, 1);
        pumpFor();
        EXPECT_FALSE(IsWindow(w));
        EXPECT_EQ(gui.window.hwnd(), nullptr);
    }
}

// Tab walks the controls that are tab stops, as in a dialog, and Shift+Tab walks back.
TEST(MainWindowKeyboard, TabMovesTheFocusBetweenControls) {
    Gui gui;
    SetForegroundWindow(gui.window.hwnd());
    SetFocus(gui[Ctl::列表框来源]);
    pumpFor(20);
    std::vector<HWND> visited{GetFocus()};
    for (int k = 0; k < 3; ++k) {
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        pumpFor(20);
        visited.push_back(GetFocus());
    }
    for (HWND h : visited) EXPECT_TRUE(h && IsChild(gui.window.hwnd(), h));
    EXPECT_NE(visited[1], visited[0]);
    EXPECT_NE(visited[2], visited[1]);
    // Every stop reached is a tab stop.
    for (HWND h : visited) {
        HWND control = h;
        if (!(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP)) control = GetParent(h);
        EXPECT_TRUE(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP);
    }
}

TEST(MainWindowClose, CloseButtonPathDestroysTheWindow) {
    Gui gui;
    HWND w = gui.window.hwnd();
    SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    pumpFor();
    EXPECT_FALSE(IsWindow(w));
}

// Takes a WM_QUIT off the queue; true if there was one with `code`.
bool takeQuit(int code) {
    MSG msg{};
    if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    return static_cast<int>(msg.wParam) == code;
}

TEST_F(MainWindowWithFiles, PausesRunPendingEventsAndKeepTheQuit) {
    win32::PendingEventsPause pause;
    dropBoth();
    ASSERT_EQ(c.列表框来源.count(), 3);
    // A click that arrives while a long load is at work runs at its next pause.
    PostMessageW(gui[Ctl::按钮2], BM_CLICK, 0, 0);
    Sleep(10);  // past the pump's short quiet interval
    pause();
    EXPECT_EQ(c.列表框来源.count(), 0);

    // A quit seen while pausing is left for the main loop.
    PostQuitMessage(7);
    Sleep(10);
    pause();
    EXPECT_TRUE(takeQuit(7));
}

TEST(MainWindowClose, TheProgramsWindowEndsTheLoop) {
    Catalogues catalogues;
    win32::MainWindow window(catalogues);  // as Cobranth.exe builds it
    ASSERT_TRUE(window.create(SW_SHOWNORMAL));
    SendMessageW(window.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window.hwnd(), nullptr);
    EXPECT_TRUE(takeQuit(0));
}

// A picture of the window after a load, for a person to look at.
TEST_F(MainWindowWithFiles, Screenshot) {
    dropBoth();
    clickListLine(gui[Ctl::列表框来源], 0);
    clickListLine(gui[Ctl::列表框目标], 1);
    SetForegroundWindow(gui.window.hwnd());
    RedrawWindow(gui.window.hwnd(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(300);
    std::string out = COBRANTH_GUI_OUTPUT;
    if (!out.empty() && out[0] == '/') out = "Z:" + out;
    EXPECT_TRUE(saveScreenshot(gui.window.hwnd(), std::filesystem::u8path(out) / "window.bmp"));
}

}  // namespace
}  // namespace cobranth::testing
