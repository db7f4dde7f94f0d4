/*
 * Keeps the expected look of the window as constants. One function hands out a single shared
 * table, built at its first call, in which a row joins a control's names with its kind, text,
 * rectangle and tooltip. The caption and outer size stand beside it, as they belong to no control.
 * Rows are filled by position, so the order of the struct's fields and the order of the values in
 * a row must change together.
 */
#pragma once
// The window as the user sees it, written out by hand and independently of
// app/ControlTable.h: the table is checked against this natively
// (tests/app/ControlTable_test.cpp), the real window under Wine
// (tests/gui/MainWindowTest.cpp). Rows in creation (Tab) order.
#include <string>
#include <utility>
#include <vector>

namespace cobranth::testing {

// CheckBox stands apart from Button although Win32 makes both from the BUTTON window class.
enum class ExpectedKind { Label, Button, CheckBox, Combo, List };

// left, top, width and height are all int, so two swapped numbers in a row still compile.
// endEllipsis comes last and has a default, so a row may leave it out.
struct ExpectedControl {
    std::u16string layoutName;
    const char* role;
    ExpectedKind kind;
    std::u16string text;                                // empty for combos and lists
    std::vector<std::pair<std::u16string, int>> items;  // a combo's items and values
    int left, top, width, height;                       // client pixels at 96 DPI
    bool pathEllipsis;                                  // one line, middle cut
    std::u16string tooltip;
    bool endEllipsis = false;  // one line, end cut
};

inline const std::vector<ExpectedControl>& expectedControls() {
    using K = ExpectedKind;
    // Combo values count from 1 but positions in the box from 0: 追加 has value 2 at position 1.
    // conditionPoolHint lies over the right end of sourceHeading, both ending at 271 (147 + 124
    // and 23 + 248).
    static const std::vector<ExpectedControl> rows = {
        {u"标签3",
         "instructionsLabel",
         K::Label,
         u"  拖动文件到相应列表打开注意文件格式，\r\n  不自动检查！    \r\n  追加和交集，\r\n"
         u"  存储方式以目标文件序列为主。",
         {},
         26,
         24,
         238,
         52,
         false,
         u""},
        {u"按钮3", "refreshButton", K::Button, u"刷新", {}, 24, 81, 60, 32, false, u""},
        {u"按钮2", "clearButton", K::Button, u"清空", {}, 87, 81, 60, 32, false, u""},
        {u"选择框2", "topmostBox", K::CheckBox, u"窗口置顶", {}, 200, 86, 80, 24, false, u""},
        {u"标签1", "formatLabel", K::Label, u"类型", {}, 338, 22, 80, 24, false, u""},
        {u"组合框1",
         "formatCombo",
         K::Combo,
         u"",
         {{u"通达信状态池_转移", 1},
          {u"大智慧状态池_转移", 2},
          {u"通达信→大智慧_转移", 3},
          {u"大智慧→通达信_转移", 4}},
         426,
         24,
         152,
         20,
         false,
         u""},
        {u"标签7", "operationLabel", K::Label, u"操作方式", {}, 365, 48, 53, 24, false, u""},
        {u"组合框操作",
         "operationCombo",
         K::Combo,
         u"",
         {{u"覆盖", 1}, {u"追加", 2}, {u"交集", 3}, {u"差集", 4}},
         426,
         51,
         152,
         24,
         false,
         u""},
        {u"按钮1",
         "executeButton",
         K::Button,
         u"执行",
         {},
         426,
         81,
         152,
         32,
         false,
         u"Ctrl+Z 撤销，Ctrl+Y 重做"},
        {u"合并点击1", "sourceHeading", K::Label, u" 来源", {}, 23, 119, 248, 16, false, u""},
        {u"合并点击3",
         "conditionPoolHint",
         K::Label,
         u"交集|差集->条件池 ",
         {},
         147,
         119,
         124,
         16,
         false,
         u""},
        {u"合并点击2", "targetHeading", K::Label, u" 目标", {}, 330, 119, 248, 16, false, u""},
        {u"列表框来源", "sourceList", K::List, u"", {}, 23, 139, 248, 260, false, u""},
        {u"列表框目标", "targetList", K::List, u"", {}, 330, 139, 248, 260, false, u""},
        {u"按钮4", "swapButton", K::Button, u"交换", {}, 276, 248, 48, 32, false, u""},
        {u"选择框1", "syncBox", K::CheckBox, u"同步", {}, 277, 380, 48, 24, false, u""},
        {u"标签4", "sourceCountLabel", K::Label, u"数量", {}, 55, 403, 184, 16, false, u""},
        {u"标签5", "targetCountLabel", K::Label, u"数量", {}, 363, 403, 184, 16, false, u""},
        {u"标签10", "sourceFileLabel", K::Label, u"来源文件", {}, 23, 424, 560, 24, true, u""},
        {u"标签11", "targetFileLabel", K::Label, u"目标文件", {}, 23, 449, 560, 24, true, u""},
        {u"标签2", "messageLabel", K::Label, u"消息", {}, 23, 475, 560, 24, false, u"", true},
    };
    return rows;
}

// The window itself: caption and outer size at 96 DPI.
inline constexpr char16_t kExpectedCaption[] = u"Cobranth";
inline constexpr int kExpectedWindowWidth = 608;
// Outer height, while the rows use client pixels: the lowest row ends at 475 + 24 = 499, which
// leaves 46 for the caption, the borders and the bottom margin.
inline constexpr int kExpectedWindowHeight = 545;

}  // namespace cobranth::testing
