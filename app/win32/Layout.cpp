#include "app/win32/Layout.h"

#include "app/win32/Dpi.h"

namespace cobranth::win32 {

namespace {

// clang-format off
const ControlLayout kLayout[kControlCount] = {
    {Ctl::标签3,      Kind::Label,    L"标签3",
     L"  拖动文件到相应列表打开注意文件格式，\r\n  不自动检查！    \r\n  追加和交集，\r\n  存储方式以目标文件序列为主。",
                                                      26,  24, 238,  52},
    {Ctl::按钮3,      Kind::Button,   L"按钮3",      L"刷新",    24,  81,  60,  32},
    {Ctl::按钮2,      Kind::Button,   L"按钮2",      L"清空",    87,  81,  60,  32},
    {Ctl::选择框2,    Kind::CheckBox, L"选择框2",    L"窗口置顶", 200,  86,  80,  24},
    {Ctl::标签1,      Kind::Label,    L"标签1",      L"类型",    338,  22,  80,  24},
    {Ctl::组合框1,    Kind::Combo,    L"组合框1",    L"",        426,  24, 152,  20},
    {Ctl::标签7,      Kind::Label,    L"标签7",      L"操作方式", 365,  48,  53,  24},
    {Ctl::组合框操作, Kind::Combo,    L"组合框操作", L"",        426,  51, 152,  24},
    {Ctl::按钮1,      Kind::Button,   L"按钮1",      L"执行",    426,  81, 152,  32},
    {Ctl::合并点击1,  Kind::Label,    L"合并点击1",  L" 来源",    23, 119, 248,  16},
    {Ctl::合并点击3,  Kind::Label,    L"合并点击3",  L"交集|差集->条件池 ", 147, 119, 124, 16},
    {Ctl::合并点击2,  Kind::Label,    L"合并点击2",  L" 目标",   330, 119, 248,  16},
    {Ctl::列表框来源, Kind::List,     L"列表框来源", L"",         23, 139, 248, 260},
    {Ctl::列表框目标, Kind::List,     L"列表框目标", L"",        330, 139, 248, 260},
    {Ctl::按钮4,      Kind::Button,   L"按钮4",      L"交换",    276, 248,  48,  32},
    {Ctl::选择框1,    Kind::CheckBox, L"选择框1",    L"同步",    277, 380,  48,  24},
    {Ctl::标签4,      Kind::Label,    L"标签4",      L"数量",     55, 403, 184,  16},
    {Ctl::标签5,      Kind::Label,    L"标签5",      L"数量",    363, 403, 184,  16},
    {Ctl::标签10,     Kind::Label,    L"标签10",     L"来源文件",  23, 424, 560,  24},
    {Ctl::标签11,     Kind::Label,    L"标签11",     L"目标文件",  23, 449, 560,  24},
    {Ctl::标签2,      Kind::Label,    L"标签2",      L"消息",     23, 475, 560,  24},
};
// clang-format on

}  // namespace

const ControlLayout& controlLayout(Ctl id) { return kLayout[static_cast<std::size_t>(id)]; }

const wchar_t* controlClass(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return L"STATIC";
        case Kind::Button:
        case Kind::CheckBox:
            return L"BUTTON";
        case Kind::Combo:
            return L"COMBOBOX";
        case Kind::List:
            return L"LISTBOX";
    }
    return L"STATIC";
}

DWORD controlStyle(Kind kind) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    switch (kind) {
        case Kind::Label:
            return child | SS_LEFT | SS_NOPREFIX;
        case Kind::Button:
            return child | WS_TABSTOP | BS_PUSHBUTTON;
        case Kind::CheckBox:
            return child | WS_TABSTOP | BS_AUTOCHECKBOX;
        case Kind::Combo:
            return child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        case Kind::List:
            // No LBS_SORT: lines stay in the order they were added.
            return child | WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | LBS_USETABSTOPS |
                   LBS_NOINTEGRALHEIGHT;
    }
    return child;
}

void layoutWindow(HWND window, const HWND (&children)[kControlCount], UINT dpi, bool centre) {
    auto s = [dpi](int v) { return scaleForDpi(v, dpi); };

    for (const ControlLayout& c : kLayout) {
        HWND child = children[static_cast<std::size_t>(c.id)];
        if (!child) continue;
        int height = c.kind == Kind::Combo ? kComboDropHeight96 : c.height96;
        SetWindowPos(child, nullptr, s(c.left96), s(c.top96), s(c.width96), s(height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    int width = s(kWindowWidth96);
    int height = s(kWindowHeight96);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0, y = 0;
    if (centre) {
        RECT work{};
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
            work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        }
        x = work.left + ((work.right - work.left) - width) / 2;
        y = work.top + ((work.bottom - work.top) - height) / 2;
        // Larger than the work area (a high override DPI): keep the title bar reachable.
        if (x < work.left) x = work.left;
        if (y < work.top) y = work.top;
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(window, nullptr, x, y, width, height, flags);
}

}  // namespace cobranth::win32
