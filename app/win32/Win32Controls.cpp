#include "app/win32/Win32Controls.h"

#include "text/Gb18030.h"

namespace cobranth::win32 {

namespace {

const wchar_t* wide(const std::u16string& text) {
    // wchar_t is 16-bit UTF-16 on Windows.
    return reinterpret_cast<const wchar_t*>(text.c_str());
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
void Win32Button::setEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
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
}
void Win32List::addLine(const std::string& gbkLine) {
    QuietScope quiet(quietDepth_);
    std::u16string line = text::gb18030ToUtf16Lenient(gbkLine);
    SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(line)));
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

}  // namespace cobranth::win32
