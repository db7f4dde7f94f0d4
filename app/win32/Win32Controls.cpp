#include "app/win32/Win32Controls.h"

#include <cstdlib>

#include "app/win32/Wide.h"
#include "text/Gb18030.h"

namespace cobranth::win32 {

namespace {

// How wide `text` is drawn in the list's font, tabs expanded as the list
// expands them, with room for the item's margins.
int lineWidth(HWND list, const wchar_t* text, int length) {
    HDC dc = GetDC(list);
    if (!dc) return 0;
    auto font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    DWORD extent = GetTabbedTextExtentW(dc, text, length, 0, nullptr);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    if (old) SelectObject(dc, old);
    ReleaseDC(list, dc);
    return LOWORD(extent) + metrics.tmAveCharWidth;
}

}  // namespace

std::u16string windowText(HWND hwnd) {
    int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    int got = GetWindowTextW(hwnd, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

void setWindowText(HWND hwnd, const std::u16string& text) { SetWindowTextW(hwnd, wide(text)); }

void Win32Label::setText(const std::u16string& text) { setWindowText(hwnd_, text); }
std::u16string Win32Label::text() const { return windowText(hwnd_); }

void Win32Button::setText(const std::u16string& text) {
    setWindowText(hwnd_, text);
    // A relabelled button that is about to stay busy still shows its new text.
    UpdateWindow(hwnd_);
}
std::u16string Win32Button::text() const { return windowText(hwnd_); }
void Win32Button::setEnabled(bool enabled) {
    HWND window = hwnd_ ? GetParent(hwnd_) : nullptr;
    if (!enabled && hwnd_ && GetFocus() == hwnd_) {
        SetFocus(window);
        focusParked_ = true;
    }
    EnableWindow(hwnd_, enabled ? TRUE : FALSE);
    if (enabled && focusParked_) {
        focusParked_ = false;
        if (window && GetFocus() == window) SetFocus(hwnd_);
    }
}
bool Win32Button::isEnabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

bool Win32CheckBox::isChecked() const {
    return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void Win32CheckBox::setChecked(bool checked) {
    QuietScope quiet(quietDepth_);
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Combo::addItem(const std::u16string& text, int value) {
    QuietScope quiet(quietDepth_);
    LRESULT index = SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(text)));
    if (index >= 0) SendMessageW(hwnd_, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
}
int Win32Combo::count() const {
    LRESULT n = SendMessageW(hwnd_, CB_GETCOUNT, 0, 0);
    return n > 0 ? static_cast<int>(n) : 0;
}
int Win32Combo::selectedIndex() const {
    LRESULT k = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
    return k == CB_ERR ? -1 : static_cast<int>(k);
}
void Win32Combo::setSelectedIndex(int k) {
    QuietScope quiet(quietDepth_);
    int index = clampedSelection(k, count());
    SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
int Win32Combo::selectedValue() const {
    int k = selectedIndex();
    if (k < 0) return -1;
    LRESULT value = SendMessageW(hwnd_, CB_GETITEMDATA, static_cast<WPARAM>(k), 0);
    return value == CB_ERR ? -1 : static_cast<int>(value);
}

void Win32List::clear() {
    QuietScope quiet(quietDepth_);
    SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
    widest_ = 0;
    SendMessageW(hwnd_, LB_SETHORIZONTALEXTENT, 0, 0);
}
void Win32List::addLine(const std::string& gbkLine) {
    QuietScope quiet(quietDepth_);
    std::u16string line = text::gb18030ToUtf16Lenient(gbkLine);
    SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(line)));
    if (hwnd_) widenTo(lineWidth(hwnd_, wide(line), static_cast<int>(line.size())));
}
void Win32List::widenTo(int width) {
    if (width <= widest_) return;
    widest_ = width;
    SendMessageW(hwnd_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest_), 0);
}
void Win32List::refit() {
    if (!hwnd_) return;
    widest_ = 0;
    int n = count();
    for (int i = 0; i < n; ++i) {
        LRESULT length = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length == LB_ERR) continue;
        std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(line.data()));
        widenTo(lineWidth(hwnd_, line.c_str(), static_cast<int>(length)));
    }
    SendMessageW(hwnd_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest_), 0);
}
int Win32List::count() const {
    LRESULT n = SendMessageW(hwnd_, LB_GETCOUNT, 0, 0);
    return n > 0 ? static_cast<int>(n) : 0;
}
int Win32List::selectedIndex() const {
    LRESULT k = SendMessageW(hwnd_, LB_GETCURSEL, 0, 0);
    return k == LB_ERR ? -1 : static_cast<int>(k);
}
void Win32List::setSelectedIndex(int k) {
    QuietScope quiet(quietDepth_);
    int index = clampedSelection(k, count());
    SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

Win32ControlSet::Win32ControlSet(int& quietDepth) {
    for (const ControlSpec& spec : kControlTable) {
        std::unique_ptr<ChildControl>& slot = children_[static_cast<std::size_t>(spec.id)];
        switch (spec.kind) {
            case ControlKind::Label:
                slot = std::make_unique<Win32Label>(quietDepth);
                break;
            case ControlKind::Button:
                slot = std::make_unique<Win32Button>(quietDepth);
                break;
            case ControlKind::CheckBox:
                slot = std::make_unique<Win32CheckBox>(quietDepth);
                break;
            case ControlKind::Combo:
                slot = std::make_unique<Win32Combo>(quietDepth);
                break;
            case ControlKind::List:
                slot = std::make_unique<Win32List>(quietDepth);
                break;
        }
    }
}

template <typename Wrapper>
Wrapper& Win32ControlSet::as(ControlId id, ControlKind kind) {
    // Each wrapper was made for its row's kind; asking under another kind is
    // a fault in the program, not a state to carry on from.
    if (controlSpec(id).kind != kind) std::abort();
    return static_cast<Wrapper&>(child(id));
}

Win32Label& Win32ControlSet::label(ControlId id) { return as<Win32Label>(id, ControlKind::Label); }
Win32Button& Win32ControlSet::button(ControlId id) {
    return as<Win32Button>(id, ControlKind::Button);
}
Win32CheckBox& Win32ControlSet::checkBox(ControlId id) {
    return as<Win32CheckBox>(id, ControlKind::CheckBox);
}
Win32Combo& Win32ControlSet::combo(ControlId id) { return as<Win32Combo>(id, ControlKind::Combo); }
Win32List& Win32ControlSet::list(ControlId id) { return as<Win32List>(id, ControlKind::List); }

}  // namespace cobranth::win32
