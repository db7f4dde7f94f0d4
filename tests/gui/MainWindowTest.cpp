// The real window, built in-process and driven as a user would: layout at 96
// and 144 DPI, combos, the selection contract, drops of real pool files,
// clicks, on-top, Execute and Esc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "text/Utf.h"
#include "app/FailureMessages.h"
#include "app/MainWindowHandlers.h"
#include "app/win32/Dpi.h"
#include "app/win32/MainWindow.h"
#include "gui/ExpectedLayout.h"
#include "gui/GuiTestSupport.h"
#include "gui/GuiWindow.h"
#include "support/TestFiles.h"

namespace cobranth::testing {
namespace {

// The List case leaves the switch to share the last return, so a value outside the enum also gets
// an answer. The result is compared without regard to case, as window class names are.
const wchar_t* expectedClass(ExpectedKind kind) {
    switch (kind) {
        case ExpectedKind::Label:
            return L"Static";
        case ExpectedKind::Button:
        case ExpectedKind::CheckBox:
            return L"Button";
        case ExpectedKind::Combo:
            return L"ComboBox";
        case ExpectedKind::List:
            break;
    }
    return L"ListBox";
}

// The control the table names as the layout does; Count when it names none.
ControlId idOfLayoutName(const std::u16string& layoutName) {
    // The first row with an equal name wins. Count serves as "not found", so a caller has to check
    // for it before it indexes the window with the result.
    for (const ControlSpec& row : kControlTable) {
        if (layoutName == row.layoutName) return row.id;
    }
    return ControlId::Count;
}

// The real window against the layout written out by hand (ExpectedLayout.h):
// classes, texts (a combo shows its first item) and rectangles at `dpi`.
void expectLayoutAt(const Gui& gui, UINT dpi) {
    // MulDiv rounds to the nearest pixel, where a plain integer division would cut: 545 units at
    // 144 DPI are 817.5, which gives 818.
    auto s = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    std::vector<HWND> inTabOrder;
    for (const ExpectedControl& e : expectedControls()) {
        SCOPED_TRACE(text::utf16ToUtf8(e.layoutName));
        ControlId id = idOfLayoutName(e.layoutName);
        // A failed ASSERT leaves this function but not the test that called it, so the checks that
        // follow the call still run.
        ASSERT_NE(id, ControlId::Count);
        HWND h = gui[id];
        ASSERT_NE(h, nullptr);
        // Kept in the order of the written-out layout, to be compared below with the order the
        // window itself reports.
        inTabOrder.push_back(h);
        EXPECT_EQ(_wcsicmp(classOf(h).c_str(), expectedClass(e.kind)), 0) << classOf(h).size();
        // The text of a drop-down list is that of its selected item, so this also checks that item
        // 0 is the one picked. at(0) throws if the layout gives a combo no items.
        std::u16string shown = e.kind == ExpectedKind::Combo ? e.items.at(0).first : e.text;
        EXPECT_TRUE(textOf(h) == shown);
        RECT r = rectInParent(h);
        EXPECT_EQ(r.left, s(e.left));
        EXPECT_EQ(r.top, s(e.top));
        EXPECT_EQ(r.right - r.left, s(e.width));
        if (e.kind == ExpectedKind::Combo) {
            // A closed drop-down list is as tall as its font makes it.
            EXPECT_GT(r.bottom - r.top, s(12));
            // Both bounds scale with the DPI: at 144 the closed combo must be taller than 18 and
            // shorter than 60 pixels.
            EXPECT_LT(r.bottom - r.top, s(40));
        } else {
            EXPECT_EQ(r.bottom - r.top, s(e.height));
        }
    }
    // Children in creation order, which is the Tab order.
    std::vector<HWND> children;
    // Walks the direct children from the top of the Z order down. Since whole vectors are
    // compared, a child the layout doesn't list fails the test just as a missing or misplaced one
    // does.
    for (HWND h = GetWindow(gui.window.hwnd(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    EXPECT_EQ(children, inTabOrder);
    // All four lines of the instructions are visible.
    HWND instructions = gui[ControlId::InstructionsLabel];
    auto font = reinterpret_cast<HFONT>(SendMessageW(instructions, WM_GETFONT, 0, 0));
    // At 96 DPI this allows a line height of 13 pixels (4 x 13 = 52). At 144 the room is 78, so 19
    // still fits.
    EXPECT_LE(win32::fontLineHeight(font) * 4, s(52));
}

// Checks the outer rectangle, frame and caption included, not the client area.
void expectOuterSizeCentred(HWND window, UINT dpi) {
    RECT r{};
    GetWindowRect(window, &r);
    int w = MulDiv(kExpectedWindowWidth, static_cast<int>(dpi), 96);
    int h = MulDiv(kExpectedWindowHeight, static_cast<int>(dpi), 96);
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom - r.top, h);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A work area smaller than the window leaves no room to centre it, so only the size counts
    // there. The tolerance of 1 is for an odd remainder: 101 spare pixels split into 50 and 51.
    if (work.right - work.left >= w && work.bottom - work.top >= h) {
        EXPECT_NEAR(r.left - work.left, work.right - r.right, 1);
        EXPECT_NEAR(r.top - work.top, work.bottom - r.bottom, 1);
    }
}

// Gives the font height without its sign: lfHeight is negative for a character height and positive
// for a cell height, so -12 and 12 both give 12. A control with no font set gives 0.
int fontHeight(HWND control) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (!font || !GetObjectW(font, sizeof(lf), &lf)) return 0;
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

TEST(MainWindowLayout, ControlsWindowAndFontAt96Dpi) {
    // Has to come before the Gui, so that the window is already built at this DPI. Being declared
    // first, it also outlives the window.
    DpiOverride dpi(L"96");
    Gui gui;
    HWND w = gui.window.hwnd();
    EXPECT_TRUE(textOf(w) == kExpectedCaption);
    LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    // WS_CAPTION is made of two bits, so the masked value is compared with the whole mask; a test
    // for nonzero would pass with a mere border.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    expectOuterSizeCentred(w, 96);
    expectLayoutAt(gui, 96);

    for (const ControlSpec& row : kControlTable) {
        SCOPED_TRACE(row.role);
        // The message font, never the old system font (which WM_GETFONT gives as null).
        EXPECT_GT(fontHeight(gui[row.id]), 0);
    }
    LONG_PTR list = GetWindowLongPtrW(gui[ControlId::SourceList], GWL_STYLE);
    // (WS_VSCROLL comes and goes with the scroll bar.)
    const LONG_PTR listBits = LBS_NOTIFY | WS_BORDER | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT;
    // Compared with the whole mask, so one missing style is enough to fail.
    EXPECT_EQ(list & listBits, listBits);
    // A sorting list would reorder the pools by text, while the drop test below expects them in
    // the order of the file.
    EXPECT_EQ(list & LBS_SORT & ~LBS_NOTIFY, 0);
    // Button types are numbers in the low bits, not flags, so they are masked out and compared.
    // BS_PUSHBUTTON is 0 and could not be found by a bit test.
    EXPECT_EQ(GetWindowLongPtrW(gui[ControlId::SyncBox], GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(GetWindowLongPtrW(gui[ControlId::ExecuteButton], GWL_STYLE) & BS_TYPEMASK,
              BS_PUSHBUTTON);
    // The combo type sits in the low two bits. CBS_DROPDOWNLIST sets both, so a nonzero test would
    // also accept a combo with an edit field.
    EXPECT_EQ(GetWindowLongPtrW(gui[ControlId::FormatCombo], GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    // Without this style an ampersand in the text would not be drawn but would underline the
    // character after it.
    EXPECT_NE(GetWindowLongPtrW(gui[ControlId::InstructionsLabel], GWL_STYLE) & SS_NOPREFIX, 0);
    // Both lists take files from the shell.
    EXPECT_NE(GetWindowLongPtrW(gui[ControlId::SourceList], GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_NE(GetWindowLongPtrW(gui[ControlId::TargetList], GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST(MainWindowLayout, ScaledInProportionAt144Dpi) {
    int height96 = 0;
    {
        // The inner scope ends the first window and its DPI override before the second pair is
        // made, so the two overrides never overlap.
        DpiOverride dpi(L"96");
        Gui gui;
        height96 = fontHeight(gui[ControlId::MessageLabel]);
    }
    DpiOverride dpi(L"144");
    Gui gui;
    EXPECT_EQ(win32::dpiForWindow(gui.window.hwnd()), 144u);
    expectOuterSizeCentred(gui.window.hwnd(), 144);
    expectLayoutAt(gui, 144);
    // Half as tall again: 12 gives 18. An odd height such as 13 gives 19.5, cut here to 19, hence
    // the tolerance of one pixel.
    EXPECT_NEAR(fontHeight(gui[ControlId::MessageLabel]), height96 * 3 / 2, 1);
}

// Unlike the two tests above, this one sets no override: it starts at the DPI of the display and
// moves the live window to 120.
TEST(MainWindowLayout, DpiChangeMovesToSuggestedRectAndRescales) {
    Gui gui;
    HWND w = gui.window.hwnd();
    int height96 = fontHeight(gui[ControlId::MessageLabel]);
    UINT before = win32::dpiForWindow(gui.window.hwnd());
    // Stops here on a display at another DPI, where the change to 120 would not be the growth by a
    // quarter that the last check relies on.
    ASSERT_EQ(before, 96u) << "the display is expected at 96 DPI";
    // The rectangle Windows would suggest for 120 DPI: 608 units become 760 pixels and 545 become
    // 681, so it runs from (40, 30) to (800, 711).
    RECT suggested{40, 30, 40 + MulDiv(608, 120, 96), 30 + MulDiv(545, 120, 96)};
    // Both words of wParam hold the new DPI. The message is sent, not posted, so the local
    // rectangle is still alive while the window reads it.
    SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    pumpFor();
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, MulDiv(608, 120, 96));
    EXPECT_EQ(r.bottom - r.top, MulDiv(545, 120, 96));
    // Moving the frame is not enough: each child has to be placed and sized anew for 120 DPI as
    // well.
    expectLayoutAt(gui, 120);
    EXPECT_GT(fontHeight(gui[ControlId::MessageLabel]), height96);
}

TEST(MainWindowCombos, ItemsCarryTheirValues) {
    Gui gui;
    int combos = 0;
    for (const ExpectedControl& e : expectedControls()) {
        if (e.kind != ExpectedKind::Combo) continue;
        ++combos;
        SCOPED_TRACE(text::utf16ToUtf8(e.layoutName));
        HWND combo = gui[idOfLayoutName(e.layoutName)];
        // The count is asserted first, so the loop below never asks for an item that isn't there.
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(e.items.size()));
        for (std::size_t k = 0; k < e.items.size(); ++k) {
            // CB_GETLBTEXT takes no buffer size, so an item's text must stay below 64 characters,
            // which leaves room for the closing null.
            wchar_t buffer[64] = {};
            SendMessageW(combo, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(buffer));
            EXPECT_TRUE(u16(buffer) == e.items[k].first);
            // The value travels as item data, apart from the item's position, and selectedValue()
            // is expected to give this number, not the index.
            EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, k, 0), e.items[k].second);
        }
    }
    // Guards the loop above, which would pass without checking anything if the layout listed no
    // combos.
    EXPECT_EQ(combos, 2);
    // The window-created handling picked item 0 of each.
    MainWindowControls& c = gui.window.controls();
    EXPECT_EQ(c.formatCombo.selectedValue(), 1);
    EXPECT_EQ(c.operationCombo.selectedValue(), 1);
    // Index and value differ: the fourth item, at index 3, carries the value 4.
    c.operationCombo.setSelectedIndex(3);
    EXPECT_EQ(c.operationCombo.selectedValue(), 4);
    // An index of -1 clears the selection, and -1 then stands for "no value", so no item may carry
    // it as its own.
    c.operationCombo.setSelectedIndex(-1);
    EXPECT_EQ(c.operationCombo.selectedValue(), -1);
}

TEST_F(MainWindowWithFiles, DropsLoadTheirSideAndRejectOthers) {
    dropFiles(gui[ControlId::SourceList], {source});
    EXPECT_TRUE(gui.text(ControlId::SourceFileLabel) == pathText(source));
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"来源文件OK");
    EXPECT_THAT(listLines(gui[ControlId::SourceList]),
                ::testing::ElementsAre(line("1", u"短线"), line("2", u"观察"), line("3", u"长线")));
    // A load selects nothing, so a run needs a choice by the user first.
    EXPECT_EQ(c.sourceList.selectedIndex(), -1);
    EXPECT_TRUE(gui.text(ControlId::TargetFileLabel) == u"目标文件");

    dropFiles(gui[ControlId::TargetList], {target});
    EXPECT_TRUE(gui.text(ControlId::TargetFileLabel) == pathText(target));
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"目标文件OK");
    EXPECT_EQ(listLines(gui[ControlId::TargetList]).size(), 3u);

    // A .bak file is no xml file.
    auto bak = dir.write("pool.xml.bak", tdxFile({{"5", u"x", {}}}));
    struct Rejected {
        ControlId list;
        std::vector<std::filesystem::path> paths;
        std::u16string message;
    };
    const Rejected rejected[] = {
        {ControlId::SourceList, {bak}, u"来源文件不正确"},
        {ControlId::TargetList, {bak}, u"目标文件不正确"},
    };
    for (const Rejected& r : rejected) {
        dropFiles(gui[r.list], r.paths);
        EXPECT_TRUE(gui.text(ControlId::MessageLabel) == r.message);
    }
    // A refused drop changes the message and nothing else: the paths and lines of the earlier
    // files stay in place.
    EXPECT_TRUE(gui.text(ControlId::SourceFileLabel) == pathText(source));
    EXPECT_TRUE(gui.text(ControlId::TargetFileLabel) == pathText(target));
    EXPECT_EQ(listLines(gui[ControlId::TargetList]).size(), 3u);
}

TEST_F(MainWindowWithFiles, ListSelectionFollowsTheContractSilently) {
    dropBoth();
    struct Case {
        int requested, selected;
    };
    // With three lines the last index is 2: a request past it, 3 or 100, lands on 2, and a
    // negative one, -1 or -7, clears the selection.
    const Case cases[] = {{0, 0}, {2, 2}, {3, 2}, {100, 2}, {-1, -1}, {-7, -1}, {1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.requested);
        c.sourceList.setSelectedIndex(k.requested);
        // Read from the control itself as well as through its wrapper, so the two can't drift
        // apart.
        EXPECT_EQ(SendMessageW(gui[ControlId::SourceList], LB_GETCURSEL, 0, 0), k.selected);
        EXPECT_EQ(c.sourceList.selectedIndex(), k.selected);
    }
    // Lets a notification that might have been posted arrive before the label is checked;
    // otherwise a late one would go unseen.
    pumpFor();
    // Programmatic selections raised no event: no count was read.
    EXPECT_TRUE(gui.text(ControlId::SourceCountLabel) == u"数量");

    click(gui[ControlId::ClearButton]);  // Clear
    EXPECT_EQ(c.sourceList.count(), 0);
    // With no lines there is no last line to fall back to, so even index 0 ends as "nothing
    // selected".
    c.sourceList.setSelectedIndex(0);
    EXPECT_EQ(c.sourceList.selectedIndex(), -1);
    c.sourceList.setSelectedIndex(5);
    EXPECT_EQ(c.sourceList.selectedIndex(), -1);
    // Clear leaves the label empty and does not bring back the caption it had before the first
    // drop.
    EXPECT_TRUE(gui.text(ControlId::SourceFileLabel).empty());
}

TEST_F(MainWindowWithFiles, UserClicksShowCountsAndSyncMirrors) {
    dropBoth();
    clickListLine(gui[ControlId::SourceList], 0);
    EXPECT_EQ(c.sourceList.selectedIndex(), 0);
    EXPECT_TRUE(gui.text(ControlId::SourceCountLabel) == u"共有 2 支股票");
    EXPECT_EQ(c.targetList.selectedIndex(), -1);

    // The message comes up even though the box stays on, so it is a reminder and not a refusal.
    click(gui[ControlId::SyncBox]);  // both lists have three lines: sync stays on
    EXPECT_EQ(SendMessageW(gui[ControlId::SyncBox], BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"两表 格式和数量 相同时使用");

    clickListLine(gui[ControlId::TargetList], 2);
    EXPECT_EQ(c.targetList.selectedIndex(), 2);
    // Mirroring works in both directions: here a click in the target list moves the source
    // selection.
    EXPECT_EQ(c.sourceList.selectedIndex(), 2);
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 1 支股票");
    // A selection set by code raises no event, as the test above shows, so mirroring has to update
    // this side's count itself.
    EXPECT_TRUE(gui.text(ControlId::SourceCountLabel) == u"共有 0 支股票");

    click(gui[ControlId::SyncBox]);
    EXPECT_EQ(SendMessageW(gui[ControlId::SyncBox], BM_GETCHECK, 0, 0), BST_UNCHECKED);
    clickListLine(gui[ControlId::SourceList], 1);
    EXPECT_EQ(c.targetList.selectedIndex(), 2);
}

TEST_F(MainWindowWithFiles, OnTopFollowsItsBoxWithoutMovingTheWindow) {
    HWND w = gui.window.hwnd();
    RECT before{};
    GetWindowRect(w, &before);
    click(gui[ControlId::TopmostBox]);
    EXPECT_NE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // The window's own answer has to agree with the style that Windows reports.
    EXPECT_TRUE(gui.window.isTopmost());
    click(gui[ControlId::TopmostBox]);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    RECT after{};
    GetWindowRect(w, &after);
    // Compared after both switches, so it covers going on top and coming back; a move that the
    // second switch undid would not show here.
    EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(MainWindowWithFiles, ExecuteOverwritesTheTargetPool) {
    dropBoth();
    clickListLine(gui[ControlId::SourceList], 0);
    clickListLine(gui[ControlId::TargetList], 0);
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 3 支股票");
    click(gui[ControlId::ExecuteButton]);
    std::string saved = readBytes(target);
    EXPECT_NE(saved.find("600000"), std::string::npos);
    EXPECT_NE(saved.find("600036"), std::string::npos);
    // 000002 was a member of the overwritten pool, so its absence shows that the old members were
    // replaced and not added to.
    EXPECT_EQ(saved.find("000002"), std::string::npos);
    EXPECT_NE(saved.find("300750"), std::string::npos) << "other pools stay";
    // The count drops from 3 to 2 without a new click, so the run has to read the changed pool
    // again.
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 2 支股票");
    // After the run the button has its caption back and is enabled, ready for the next one.
    EXPECT_TRUE(gui.text(ControlId::ExecuteButton) == u"执行");
    EXPECT_NE(IsWindowEnabled(gui[ControlId::ExecuteButton]), FALSE);
}

TEST_F(MainWindowWithFiles, ExecuteWithoutBothSelectionsOnlySaysSo) {
    dropBoth();
    std::string before = readBytes(target);
    clickListLine(gui[ControlId::SourceList], 1);
    click(gui[ControlId::ExecuteButton]);
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"请 选中 两个表对应项！");
    EXPECT_TRUE(gui.text(ControlId::ExecuteButton) == u"执行");
    // Compared byte for byte, so a rewrite that merely changed the formatting would fail too.
    EXPECT_EQ(readBytes(target), before);
}

// A long path stays on one line with its middle left out, so the file name
// is seen; the text itself, which the handlers read back, stays whole.
TEST_F(MainWindowWithFiles, LongPathsKeepTheirFileNameInView) {
    const std::filesystem::path deep =
        sourceDeepDown("股票 数据 备份 2024 年 第一季度 一个很长的文件夹名字", "深处的来源池.xml");
    // One file goes to both sides, so both path labels get the same long text and the loop can
    // treat them alike.
    dropFiles(gui[ControlId::SourceList], {deep});
    dropFiles(gui[ControlId::TargetList], {deep});

    for (ControlId label : {ControlId::SourceFileLabel, ControlId::TargetFileLabel}) {
        SCOPED_TRACE(controlSpec(label).role);
        HWND h = gui[label];
        EXPECT_NE(GetWindowLongPtrW(h, GWL_STYLE) & SS_PATHELLIPSIS, 0);
        EXPECT_TRUE(textOf(h) == pathText(deep));
        auto font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
        int lineHeight = win32::fontLineHeight(font);
        ASSERT_GT(lineHeight, 0);
        int rightmost = -1;
        std::vector<bool> rows = paintedRows(h, &rightmost);
        // On a label only one line tall, a wrapped second line would be clipped and the check for
        // paint below the first line would prove nothing.
        ASSERT_GT(static_cast<int>(rows.size()), lineHeight) << "room for a second line";
        bool firstLine = false, below = false;
        // Each row adds to one of two flags: with a line height of 16, rows 0 to 15 count as the
        // first line and rows from 16 on as below it.
        for (int y = 0; y < static_cast<int>(rows.size()); ++y)
            (y < lineHeight ? firstLine : below) |= rows[y];
        EXPECT_TRUE(firstLine);
        EXPECT_FALSE(below) << "the path wrapped onto a second line";
        // Fitted to the width: the text ends near the right edge.
        RECT client{};
        GetClientRect(h, &client);
        // The end of the text has to fall in the last tenth of the label: past 450 in one 500
        // pixels wide. A path cut much too short would stop before that.
        EXPECT_GT(rightmost, client.right * 9 / 10);
    }
}

// A pool line wider than its list makes the list scroll sideways, in the
// font of the DPI in force; an emptied list has nothing to scroll.
TEST_F(MainWindowWithFiles, WideLinesScrollSideways) {
    std::u16string caption(60, u'宽');
    auto wide = dir.write("wide.xml", tdxFile({{"1", u"短", {}}, {"2", caption, {}}}));
    dropFiles(gui[ControlId::SourceList], {wide});
    dropFiles(gui[ControlId::TargetList], {target});
    HWND list = gui[ControlId::SourceList];
    RECT client{};
    GetClientRect(list, &client);
    // A list box does not measure its lines. This width is the one the program set, and it is 0
    // until it does.
    LRESULT extent = SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0);
    EXPECT_GT(extent, client.right);
    EXPECT_NE(GetWindowLongPtrW(list, GWL_STYLE) & WS_HSCROLL, 0) << "a horizontal scroll bar";
    // Scrolls to the far right; a position above 0 then shows that the bar really moves the
    // content.
    SendMessageW(list, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    pumpFor(20);
    EXPECT_GT(GetScrollPos(list, SB_HORZ), 0);
    // The short lines of the other list need none.
    HWND other = gui[ControlId::TargetList];
    GetClientRect(other, &client);
    EXPECT_LE(SendMessageW(other, LB_GETHORIZONTALEXTENT, 0, 0), client.right);
    EXPECT_EQ(GetWindowLongPtrW(other, GWL_STYLE) & WS_HSCROLL, 0);

    // 608 x 545 units at 144 DPI are 912 x 818 pixels, the height rounded up from 817.5.
    RECT suggested{40, 30, 40 + MulDiv(608, 144, 96), 30 + MulDiv(545, 144, 96)};
    SendMessageW(gui.window.hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    pumpFor();
    // The width has to be measured again in the larger font. Glyph widths don't grow exactly with
    // the DPI, so a tenth of the old width is allowed: 900 may become 1350 give or take 90.
    EXPECT_NEAR(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), extent * 3 / 2, extent / 10);

    click(gui[ControlId::ClearButton]);
    EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), 0);
    EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & WS_HSCROLL, 0);
}

TEST_F(MainWindowWithFiles, SwapExchangesTheSides) {
    dropBoth();
    // The two sides get different lines with different counts, 0 and 3 stocks, so a swap that left
    // a selection or a count behind would show.
    clickListLine(gui[ControlId::SourceList], 2);
    clickListLine(gui[ControlId::TargetList], 0);
    click(gui[ControlId::SwapButton]);
    EXPECT_TRUE(gui.text(ControlId::SourceFileLabel) == pathText(target));
    EXPECT_TRUE(gui.text(ControlId::TargetFileLabel) == pathText(source));
    EXPECT_EQ(c.sourceList.selectedIndex(), 0);
    EXPECT_EQ(c.targetList.selectedIndex(), 2);
    EXPECT_TRUE(gui.text(ControlId::SourceCountLabel) == u"共有 3 支股票");
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 0 支股票");
}

// Newer versions of the trading program write fourteen attributes on a
// member: 执行 copies every one, the format's nine first, in its order.
TEST(MainWindowExecute, ACopyKeepsEveryAttributeOfANewerFilesMember) {
    TempDir dir;
    Gui gui;
    // The format's nine attributes run from setcode to volume, the newer five from maxrate to
    // idaynum. They already stand in the order in which the copy is written, so the saved file can
    // be compared whole.
    const std::string member =
        "<stk setcode=\"1\" code=\"600000\" indate=\"20260102\" intime=\"0930\" "
        "inprice=\"12.5\" income=\"3\" now=\"13\" rise=\"4\" volume=\"100\" maxrate=\"8.5\" "
        "maxperiod=\"3\" maxtime=\"20260105\" maxprice=\"14\" idaynum=\"2\"/>";
    // Builds a whole file around the given members. The pool's text is written as raw bytes in the
    // declared encoding, so it does not depend on how this source file is encoded.
    auto file = [](const std::string& members) {
        return "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root>\r\n\t<head>\r\n"
               "\t\t<cells>\r\n\t\t\t<pool id=\"1\" type=\"8\" text=\"\xD7\xD4\xD1\xA1\">\r\n"
               "\t\t\t\t<lead/>\r\n\t\t\t\t" +
               members + "\r\n\t\t\t</pool>\r\n\t\t</cells>\r\n\t</head>\r\n</root>";
    };
    auto source = dir.write("newer.xml", file(member));
    auto target = dir.write("target.xml", file("<stk setcode=\"0\" code=\"000001\"/>"));
    dropFiles(gui[ControlId::SourceList], {source});
    dropFiles(gui[ControlId::TargetList], {target});
    clickListLine(gui[ControlId::SourceList], 0);
    clickListLine(gui[ControlId::TargetList], 0);
    click(gui[ControlId::ExecuteButton]);  // 覆盖, 通达信: the combos' first items
    // Source and target differ only in their members, so after an overwrite the target must equal
    // the source in every byte, including tabs and line ends.
    EXPECT_EQ(readBytes(target), file(member));
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 1 支股票");
}

TEST(MainWindowDzh, AppendInTheSecondFormat) {
    TempDir dir;
    Gui gui;
    MainWindowControls& c = gui.window.controls();
    auto source = dir.write("dzh-a.xml", dzhFile({{"1", u"自选", {"SH600000", "SZ000001"}}}));
    // The upper-case extension is part of the test: .XML has to be accepted like .xml.
    auto target = dir.write("dzh-b.XML", dzhFile({{"4", u"条件", {"SZ000001", "SH601318"}}}));
    // The user picks 大智慧 and 追加.
    SendMessageW(gui[ControlId::FormatCombo], CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL sends the parent no selection notice, so these choices take effect only if the
    // combos are read when they are needed.
    SendMessageW(gui[ControlId::OperationCombo], CB_SETCURSEL, 1, 0);
    dropFiles(gui[ControlId::SourceList], {source});
    dropFiles(gui[ControlId::TargetList], {target});
    EXPECT_THAT(listLines(gui[ControlId::TargetList]), ::testing::ElementsAre(line("4", u"条件")));
    clickListLine(gui[ControlId::SourceList], 0);
    clickListLine(gui[ControlId::TargetList], 0);
    click(gui[ControlId::ExecuteButton]);
    // Two members and two more make three, not four, because SZ000001 is in both pools and is kept
    // once.
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 3 支股票");
    std::string saved = readBytes(target);
    // One code was in the target alone and the other in the source alone, so their places in the
    // file show which part comes first.
    size_t kept = saved.find("SH601318"), added = saved.find("SH600000");
    ASSERT_NE(kept, std::string::npos);
    ASSERT_NE(added, std::string::npos);
    EXPECT_LT(kept, added) << "existing members first";
    EXPECT_EQ(c.sourceList.count(), 1);
}

// Esc from a focused control goes through the close path; the window is gone.
TEST(MainWindowClose, EscapeClosesFromAnyControl) {
    for (ControlId focus : {ControlId::SourceList, ControlId::ExecuteButton,
                            ControlId::OperationCombo, ControlId::SyncBox}) {
        SCOPED_TRACE(static_cast<int>(focus));
        // A new window for each turn, since Esc has destroyed the one before.
        Gui gui;
        HWND w = gui.window.hwnd();
        SetForegroundWindow(w);
        SetFocus(gui[focus]);
        pumpFor(20);
        // Posted, not sent, so the key passes through the message loop as a real one would. If the
        // window could not get the focus, the key goes straight to the chosen control.
        PostMessageW(GetFocus() ? GetFocus() : gui[focus], WM_KEYDOWN, VK_ESCAPE, 1);
        pumpFor();
        EXPECT_FALSE(IsWindow(w));
        // The window object has to forget its handle as well, so nothing goes on using a destroyed
        // window.
        EXPECT_EQ(gui.window.hwnd(), nullptr);
    }
}

// Tab walks the controls that are tab stops, as in a dialog, and Shift+Tab walks back.
TEST(MainWindowKeyboard, TabMovesTheFocusBetweenControls) {
    Gui gui;
    SetForegroundWindow(gui.window.hwnd());
    SetFocus(gui[ControlId::SourceList]);
    pumpFor(20);
    std::vector<HWND> visited{GetFocus()};
    for (int k = 0; k < 3; ++k) {
        // Each Tab goes to whichever control has the focus now, so three of them walk three steps
        // from the source list.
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
        // The focus may sit on an inner window of a control, which is no tab stop itself; its
        // parent is then the one to check.
        if (!(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP)) control = GetParent(h);
        EXPECT_TRUE(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP);
    }
}

TEST(MainWindowClose, CloseButtonPathDestroysTheWindow) {
    Gui gui;
    HWND w = gui.window.hwnd();
    // The command the close button in the caption sends; the default handling turns it into
    // WM_CLOSE.
    SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    pumpFor();
    EXPECT_FALSE(IsWindow(w));
}

// Takes a WM_QUIT off the queue; true if there was one with `code`.
bool takeQuit(int code) {
    // A quit with another code is taken off the queue too, though the result is false. The tests
    // share one process, so a quit left behind could end a later test's loop.
    MSG msg{};
    if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    return static_cast<int>(msg.wParam) == code;
}

TEST_F(MainWindowWithFiles, PausesRunPendingEventsAndKeepTheQuit) {
    win32::PendingEventsPause pause;
    dropBoth();
    ASSERT_EQ(c.sourceList.count(), 3);
    // A click that arrives while a long load is at work runs at its next pause.
    PostMessageW(gui[ControlId::ClearButton], BM_CLICK, 0, 0);
    Sleep(10);  // past the pump's short quiet interval
    pause();
    // Nothing else pumps messages between the post and this line, so the empty list shows that
    // pause() ran the click.
    EXPECT_EQ(c.sourceList.count(), 0);

    // A quit seen while pausing is left for the main loop.
    PostQuitMessage(7);
    Sleep(10);
    pause();
    // The code has to survive as well: a pause that took the quit and posted a fresh one with 0
    // would fail here.
    EXPECT_TRUE(takeQuit(7));
}

TEST(MainWindowClose, TheProgramsWindowEndsTheLoop) {
    // Declared before the window, so it is destroyed after it.
    Catalogues catalogues;
    win32::MainWindow window(catalogues);  // as Cobranth.exe builds it
    ASSERT_TRUE(window.create(SW_SHOWNORMAL));
    SendMessageW(window.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window.hwnd(), nullptr);
    // Closing this window posts a quit with exit code 0, which is taken off here so it does not
    // reach the next test.
    EXPECT_TRUE(takeQuit(0));
}

// Every message the window can give fits on the message label's one line.
TEST(MainWindowMessages, FitTheMessageLabel) {
    Gui gui;
    // Part of these texts come from the program's own message functions. Those written out here do
    // not follow a change of wording by themselves and have to be updated by hand.
    std::vector<std::u16string> messages = {
        openFailedMessage(Side::Target,
                          [] {
                              XmlError e;
                              e.status = XmlStatus::UnsupportedEncoding;
                              e.encoding = "x-mac-chinesetrad";
                              return e;
                          }())
            .text,
        u"无法撤销：自选股.xml 已被改动（再按 Ctrl+Z 放弃这一步）",
        u"撤销失败，目标文件未改动：目标文件所在磁盘空间不足",
        u"已撤销：自选股.xml 的“目标二”恢复为 1234 支（还可撤销 12 次）",
        u"执行完成：目标池由 1234 支变为 2345 支（新增 1111，移除 0）",
        u"正在处理，请稍候再试",
    };
    for (MergeFailure f : {MergeFailure::SourceUnreadable, MergeFailure::TargetChanged,
                           MergeFailure::SourcePoolChanged, MergeFailure::WrongFormat}) {
        MergeOutcome report;
        // Every failure gets the same error with a six-digit line number, so a message that quotes
        // the line is measured with a long one.
        report.failure = f;
        report.error.status = XmlStatus::MismatchedTag;
        report.error.line = 123456;
        messages.push_back(executeFailedMessage(report).text);
    }
    HWND label = gui[ControlId::MessageLabel];
    auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    RECT client{};
    GetClientRect(label, &client);
    HDC dc = GetDC(label);
    // A fresh device context holds the system font, so the label's own has to be selected or the
    // widths would be wrong. The old one goes back in before the release.
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::u16string& m : messages) {
        SCOPED_TRACE(text::utf16ToUtf8(m));
        std::wstring text = wide(m);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_LE(size.cx, client.right);
    }
    SelectObject(dc, old);
    ReleaseDC(label, dc);
}

// A picture of the window for a person to look at: a source in a deep folder
// (the path cut in the middle), a pool line wider than its list, and a run
// that was not carried out, with its reason.
TEST_F(MainWindowWithFiles, Screenshot) {
    // The mouse out of the way, so no tooltip shows (an earlier test may have left it on one).
    SetCursorPos(0, 0);
    const std::filesystem::path deep = sourceDeepDown("股票 数据 备份 2024 年 第一季度", "来源池.xml");
    // Written before the drop, so the lists show these pools and not the ones the fixture started
    // with.
    writeBytes(target, tdxFile({{"7", u"目标一", {"000001", "000002", "000003"}},
                                {"8", u"目标二：一个名字很长很长的状态池，比列表还宽", {}},
                                {"9", u"目标三", {"300750"}}}));
    dropFiles(gui[ControlId::SourceList], {deep});
    dropFiles(gui[ControlId::TargetList], {target});
    clickListLine(gui[ControlId::SourceList], 0);
    clickListLine(gui[ControlId::TargetList], 1);
    writeBytes(deep, "<root>\r\n<cells>\r\n</root>\r\n");
    click(gui[ControlId::ExecuteButton]);
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) ==
                u"执行失败，目标文件未改动：来源文件不是有效的 XML（第 3 行）");
    SetForegroundWindow(gui.window.hwnd());
    // Repaints the window and its children before the call returns, so the picture shows no stale
    // parts.
    RedrawWindow(gui.window.hwnd(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(300);
    std::string out = COBRANTH_GUI_OUTPUT;
    // Under Wine the Unix root is drive Z:, so /tmp/out becomes Z:/tmp/out. A path that does not
    // start with a slash is used as it is.
    if (!out.empty() && out[0] == '/') out = "Z:" + out;
    // u8path reads the text as UTF-8 and not in the current code page.
    EXPECT_TRUE(saveScreenshot(gui.window.hwnd(), std::filesystem::u8path(out) / "window.bmp"));
}

}  // namespace
}  // namespace cobranth::testing
