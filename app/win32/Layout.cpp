#include "app/win32/Layout.h"

#include "app/win32/Dpi.h"

namespace cobranth::win32 {

const wchar_t* controlClass(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return L"STATIC";
        case ControlKind::Button:
        case ControlKind::CheckBox:
            return L"BUTTON";
        case ControlKind::Combo:
            return L"COMBOBOX";
        case ControlKind::List:
            return L"LISTBOX";
    }
    return L"STATIC";
}

DWORD controlStyle(const ControlSpec& spec) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    switch (spec.kind) {
        case ControlKind::Label:
            // A path keeps its file name in view: one line, the middle left
            // out; a message one line cut at its end. Only the drawing is
            // cut; the text read back stays whole, and SS_NOTIFY lets the
            // tooltip that shows it whole see the mouse.
            switch (spec.fit) {
                case TextFit::PathEllipsis:
                    return child | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS | SS_NOTIFY;
                case TextFit::EndEllipsis:
                    return child | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_NOTIFY;
                case TextFit::Wrap:
                    break;
            }
            return child | SS_LEFT | SS_NOPREFIX;
        case ControlKind::Button:
            return child | WS_TABSTOP | BS_PUSHBUTTON;
        case ControlKind::CheckBox:
            return child | WS_TABSTOP | BS_AUTOCHECKBOX;
        case ControlKind::Combo:
            return child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        case ControlKind::List:
            // No LBS_SORT: lines stay in the order they were added. The
            // horizontal bar shows only while a line is wider than the list.
            return child | WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
                   LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT;
    }
    return child;
}

bool controlOfCommandId(int commandId, ControlId& id) {
    int index = commandId - controlCommandId(static_cast<ControlId>(0));
    if (index < 0 || index >= static_cast<int>(kControlCount)) return false;
    id = static_cast<ControlId>(index);
    return true;
}

void layoutWindow(HWND window, const ChildWindows& children, UINT dpi, bool centre) {
    auto scaled = [dpi](int pixels96) { return scaleForDpi(pixels96, dpi); };

    for (const ControlSpec& spec : kControlTable) {
        HWND child = children[static_cast<std::size_t>(spec.id)];
        if (!child) continue;
        int height = spec.kind == ControlKind::Combo ? kComboDropHeight96 : spec.rect.height;
        SetWindowPos(child, nullptr, scaled(spec.rect.left), scaled(spec.rect.top),
                     scaled(spec.rect.width), scaled(height), SWP_NOZORDER | SWP_NOACTIVATE);
    }

    int width = scaled(kMainWindowSpec.width96);
    int height = scaled(kMainWindowSpec.height96);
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
