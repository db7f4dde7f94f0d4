#pragma once
// Every control of the main window in one table: what it is, what it is
// called in the layout and in the code, what it shows at start and where it
// sits. The Win32 window builds its controls from it, the in-memory controls
// of the tests take their start state from it. Platform-neutral: texts are
// UTF-16, rectangles are client-area pixels at 96 DPI.
#include <cstddef>

#include "app/TypeFormats.h"
#include "merge/MergeOperation.h"
#include "pool/PoolFormat.h"

namespace cobranth {

// In creation order, which is also the Tab order.
enum class ControlId : int {
    InstructionsLabel,
    RefreshButton,
    ClearButton,
    TopmostBox,
    FormatLabel,
    FormatCombo,
    OperationLabel,
    OperationCombo,
    ExecuteButton,
    SourceHeading,
    ConditionPoolHint,
    TargetHeading,
    SourceList,
    TargetList,
    SwapButton,
    SyncBox,
    SourceCountLabel,
    TargetCountLabel,
    SourceFileLabel,
    TargetFileLabel,
    MessageLabel,
    Count
};
inline constexpr std::size_t kControlCount = static_cast<std::size_t>(ControlId::Count);

// Which control interface (app/Controls.h) the control implements.
enum class ControlKind { Label, Button, CheckBox, Combo, List };

// How a label shows a text wider than itself: wrapped onto further lines, or
// on one line cut with the system's ellipsis, in the middle so that a path
// keeps its file name, or at the end. A cut text shows whole in the label's
// tooltip.
enum class TextFit { Wrap, PathEllipsis, EndEllipsis };

struct ComboItem {
    const char16_t* text;
    int value;  // what ComboControl::selectedValue gives for it
};

struct ComboItems {
    const ComboItem* first = nullptr;
    std::size_t count = 0;
    constexpr const ComboItem* begin() const { return first; }
    constexpr const ComboItem* end() const { return first + count; }
};

struct Rect96 {
    int left, top, width, height;
};

struct ControlSpec {
    ControlId id;
    ControlKind kind;
    const char16_t* layoutName;  // as the layout names it: 标签3, 按钮1, ...
    const char* role;            // as the code names it: the MainWindowControls member
    const char16_t* text;        // at start; empty for combos and lists
    ComboItems items;            // a combo's fixed items, in order
    Rect96 rect;                 // a combo's closed field; its open list drops below
    TextFit fit = TextFit::Wrap;
    const char16_t* tooltip = nullptr;  // shown when the mouse rests on it; none when null
};

// The window itself.
struct WindowSpec {
    const char16_t* caption;
    int width96, height96;  // outer size, frame and caption included
};
inline constexpr WindowSpec kMainWindowSpec{u"Cobranth", 608, 545};

namespace detail {

template <std::size_t N>
constexpr ComboItems itemsOf(const ComboItem (&items)[N]) {
    return {items, N};
}

constexpr ControlSpec label(ControlId id, const char16_t* layoutName, const char* role,
                            const char16_t* text, Rect96 rect, TextFit fit = TextFit::Wrap) {
    return {id, ControlKind::Label, layoutName, role, text, {}, rect, fit};
}
constexpr ControlSpec button(ControlId id, const char16_t* layoutName, const char* role,
                             const char16_t* text, Rect96 rect, const char16_t* tooltip = nullptr) {
    return {id, ControlKind::Button, layoutName, role, text, {}, rect, TextFit::Wrap, tooltip};
}
constexpr ControlSpec checkBox(ControlId id, const char16_t* layoutName, const char* role,
                               const char16_t* text, Rect96 rect) {
    return {id, ControlKind::CheckBox, layoutName, role, text, {}, rect};
}
constexpr ControlSpec combo(ControlId id, const char16_t* layoutName, const char* role,
                            ComboItems items, Rect96 rect) {
    return {id, ControlKind::Combo, layoutName, role, u"", items, rect};
}
constexpr ControlSpec list(ControlId id, const char16_t* layoutName, const char* role,
                           Rect96 rect) {
    return {id, ControlKind::List, layoutName, role, u"", {}, rect};
}

constexpr int formatValue(PoolFormat f) { return static_cast<int>(f); }
constexpr int operationValue(MergeOperation op) { return static_cast<int>(op); }

inline constexpr ComboItem kFormatItems[] = {
    {u"通达信状态池_转移", formatValue(PoolFormat::TdxStatePool)},
    {u"大智慧状态池_转移", formatValue(PoolFormat::DzhStatePool)},
    {u"通达信→大智慧_转移", kTdxToDzhTypeValue},
    {u"大智慧→通达信_转移", kDzhToTdxTypeValue},
};
inline constexpr ComboItem kOperationItems[] = {
    {u"覆盖", operationValue(MergeOperation::Overwrite)},
    {u"追加", operationValue(MergeOperation::Append)},
    {u"交集", operationValue(MergeOperation::Intersection)},
    {u"差集", operationValue(MergeOperation::Difference)},
};

}  // namespace detail

// clang-format off
inline constexpr ControlSpec kControlTable[kControlCount] = {
    detail::label(ControlId::InstructionsLabel,  u"标签3",      "instructionsLabel",
        u"  拖动文件到相应列表打开注意文件格式，\r\n  不自动检查！    \r\n  追加和交集，\r\n"
        u"  存储方式以目标文件序列为主。",                          {26, 24, 238, 52}),
    detail::button(ControlId::RefreshButton,     u"按钮3",      "refreshButton",
        u"刷新",                                                   {24, 81, 60, 32}),
    detail::button(ControlId::ClearButton,       u"按钮2",      "clearButton",
        u"清空",                                                   {87, 81, 60, 32}),
    detail::checkBox(ControlId::TopmostBox,      u"选择框2",    "topmostBox",
        u"窗口置顶",                                               {200, 86, 80, 24}),
    detail::label(ControlId::FormatLabel,        u"标签1",      "formatLabel",
        u"类型",                                                   {338, 22, 80, 24}),
    detail::combo(ControlId::FormatCombo,        u"组合框1",    "formatCombo",
        detail::itemsOf(detail::kFormatItems),                     {426, 24, 152, 20}),
    detail::label(ControlId::OperationLabel,     u"标签7",      "operationLabel",
        u"操作方式",                                               {365, 48, 53, 24}),
    detail::combo(ControlId::OperationCombo,     u"组合框操作", "operationCombo",
        detail::itemsOf(detail::kOperationItems),                  {426, 51, 152, 24}),
    detail::button(ControlId::ExecuteButton,     u"按钮1",      "executeButton",
        u"执行",                                                   {426, 81, 152, 32},
        u"Ctrl+Z 撤销，Ctrl+Y 重做"),
    detail::label(ControlId::SourceHeading,      u"合并点击1",  "sourceHeading",
        u" 来源",                                                  {23, 119, 248, 16}),
    detail::label(ControlId::ConditionPoolHint,  u"合并点击3",  "conditionPoolHint",
        u"交集|差集->条件池 ",                                     {147, 119, 124, 16}),
    detail::label(ControlId::TargetHeading,      u"合并点击2",  "targetHeading",
        u" 目标",                                                  {330, 119, 248, 16}),
    detail::list(ControlId::SourceList,          u"列表框来源", "sourceList",
                                                                   {23, 139, 248, 260}),
    detail::list(ControlId::TargetList,          u"列表框目标", "targetList",
                                                                   {330, 139, 248, 260}),
    detail::button(ControlId::SwapButton,        u"按钮4",      "swapButton",
        u"交换",                                                   {276, 248, 48, 32}),
    detail::checkBox(ControlId::SyncBox,         u"选择框1",    "syncBox",
        u"同步",                                                   {277, 380, 48, 24}),
    detail::label(ControlId::SourceCountLabel,   u"标签4",      "sourceCountLabel",
        u"数量",                                                   {55, 403, 184, 16}),
    detail::label(ControlId::TargetCountLabel,   u"标签5",      "targetCountLabel",
        u"数量",                                                   {363, 403, 184, 16}),
    detail::label(ControlId::SourceFileLabel,    u"标签10",     "sourceFileLabel",
        u"来源文件",                                               {23, 424, 560, 24},
        TextFit::PathEllipsis),
    detail::label(ControlId::TargetFileLabel,    u"标签11",     "targetFileLabel",
        u"目标文件",                                               {23, 449, 560, 24},
        TextFit::PathEllipsis),
    detail::label(ControlId::MessageLabel,       u"标签2",      "messageLabel",
        u"消息",                                                   {23, 475, 560, 24},
        TextFit::EndEllipsis),
};
// clang-format on

constexpr const ControlSpec& controlSpec(ControlId id) {
    return kControlTable[static_cast<std::size_t>(id)];
}

namespace detail {
constexpr bool rowsInIdOrder() {
    for (std::size_t i = 0; i < kControlCount; ++i) {
        if (static_cast<std::size_t>(kControlTable[i].id) != i) return false;
    }
    return true;
}
}  // namespace detail
// controlSpec looks rows up by position.
static_assert(detail::rowsInIdOrder(), "kControlTable rows must be in ControlId order");

}  // namespace cobranth
