/*
 * Reads and changes the window's child controls by sending Win32 messages to their handles, behind
 * one wrapper per row of the control table. The control set makes the wrappers, each keeping a
 * reference to one shared quiet depth, and hands them out by id after checking the kind. Changes
 * to check boxes, combos and lists run inside a QuietScope on that depth. Lists work in batches:
 * adding a line stops painting and queues the line for measuring, and a later showAddedLines sets
 * the scroll width and paints again.
 */
#include "app/win32/Win32Controls.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/win32/Wide.h"
#include "text/Gb18030.h"

namespace cobranth::win32 {

namespace {

// How wide `text` is drawn in the list's font, tabs expanded as the list
// expands them, with room for the item's margins.
// A device context with the control's font selected, for measuring.
class FontDc {
public:
    explicit FontDc(HWND control) : control_(control), dc_(GetDC(control)) {
        if (!dc_) return;
        // WM_GETFONT gives null for a control that draws in the system font; a fresh device
        // context already has that one selected, so nothing is replaced then.
        auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        old_ = font ? SelectObject(dc_, font) : nullptr;
        GetTextMetricsW(dc_, &metrics_);
    }
    // The previous font goes back before the release, so the control's font is not left selected
    // in the device context.
    ~FontDc() {
        if (!dc_) return;
        if (old_) SelectObject(dc_, old_);
        ReleaseDC(control_, dc_);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    HDC dc() const { return dc_; }
    const TEXTMETRICW& metrics() const { return metrics_; }

private:
    HWND control_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
    TEXTMETRICW metrics_{};
};

// How wide `text` is drawn in the list's font, tabs expanded as the list
// expands them, with room for the item's margins.
int lineWidth(const FontDc& dc, const wchar_t* text, int length) {
    if (!dc.dc()) return 0;
    // With no tab stops given, tabs advance in steps of eight average character widths. The low
    // word of the result is the width, the high word the height.
    DWORD extent = GetTabbedTextExtentW(dc.dc(), text, length, 0, nullptr);
    return LOWORD(extent) + dc.metrics().tmAveCharWidth;
}

// Character cells: a character from Hangul on (CJK, full-width forms) counts two.
int cellsOf(const std::wstring& line) {
    // Counted per UTF-16 unit: "ab" followed by two CJK characters is 1 + 1 + 2 + 2 = 6 cells, and
    // a surrogate pair counts four.
    int cells = 0;
    for (wchar_t character : line) cells += character >= 0x1100 ? 2 : 1;
    return cells;
}

// How many cells shorter than the longest a line can be and still be drawn
// wider (narrow letters against wide ones in a proportional font).
constexpr int kCellSpread = 12;

// At most this many lines are measured at a time.
constexpr std::size_t kMeasuredLines = 64;

// Gives an empty string for an index the list does not have. The buffer has one unit more than the
// reported length because LB_GETTEXT also writes a terminating null; the count it returns then
// trims the string.
std::wstring listLine(HWND list, int index) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length < 0) return {};
    std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
    LRESULT got = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                               reinterpret_cast<LPARAM>(line.data()));
    line.resize(got == LB_ERR ? 0 : static_cast<std::size_t>(got));
    return line;
}

}  // namespace

std::u16string windowText(HWND hwnd) {
    int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    int got = GetWindowTextW(hwnd, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    // The reported length can exceed the real one, so the string is cut to what was copied; a
    // failed copy gives an empty string.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

void setWindowText(HWND hwnd, const std::u16string& text) { SetWindowTextW(hwnd, wide(text)); }

void Win32Label::setText(const std::u16string& text) { setWindowText(hwnd_, text); }
std::u16string Win32Label::text() const { return windowText(hwnd_); }

// Joins the label's own text, if it is wider than the control, with the detail. A 240-pixel text
// in a 200-pixel label with a detail gives both on two lines; at 150 pixels only the detail
// remains, and without a detail the result is empty.
std::u16string Win32Label::tooltipText() const {
    std::u16string text = windowText(hwnd_);
    bool cut = false;
    if (hwnd_ && !text.empty()) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        FontDc dc(hwnd_);
        SIZE size{};
        if (dc.dc() && GetTextExtentPoint32W(dc.dc(), wide(text), static_cast<int>(text.size()),
                                             &size))
            cut = size.cx > client.right - client.left;
    }
    std::u16string tip = cut ? text : u"";
    if (!detail_.empty()) tip += (tip.empty() ? u"" : u"\r\n") + detail_;
    return tip;
}

void Win32Button::setText(const std::u16string& text) {
    setWindowText(hwnd_, text);
    // A relabelled button that is about to stay busy still shows its new text.
    UpdateWindow(hwnd_);
}
std::u16string Win32Button::text() const { return windowText(hwnd_); }
void Win32Button::setEnabled(bool enabled) {
    HWND window = hwnd_ ? GetParent(hwnd_) : nullptr;
    // A disabled window gets no keyboard input, so the focus is parked on the parent first.
    // Disabling again while parked leaves the flag set.
    if (!enabled && hwnd_ && GetFocus() == hwnd_) {
        SetFocus(window);
        focusParked_ = true;
    }
    EnableWindow(hwnd_, enabled ? TRUE : FALSE);
    if (enabled && focusParked_) {
        focusParked_ = false;
        // Comes after EnableWindow, since a disabled window cannot take the focus. If the user has
        // moved on to another control meanwhile, the focus stays there.
        if (window && GetFocus() == window) SetFocus(hwnd_);
    }
}
bool Win32Button::isEnabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

bool Win32CheckBox::isChecked() const {
    // The indeterminate state reads as unchecked.
    return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void Win32CheckBox::setChecked(bool checked) {
    QuietScope quiet(quietDepth_);
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Combo::addItem(const std::u16string& text, int value) {
    QuietScope quiet(quietDepth_);
    LRESULT index = SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(text)));
    // The value is attached at the index the combo returned, which in a sorted combo need not be
    // the last. A negative index means the item was not added.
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
// Returns -1 when nothing is selected, so an item stored with the value -1 could not be told apart
// from that.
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
    longestCells_ = 0;
    // The queued entries hold indices of lines that are now gone.
    unmeasured_.clear();
    SendMessageW(hwnd_, LB_SETHORIZONTALEXTENT, 0, 0);
}
// Painting stops at the first line of a batch and stays off until showAddedLines, so each batch
// must end with that call or the list keeps its old picture.
void Win32List::addLine(const std::string& gbkLine) {
    QuietScope quiet(quietDepth_);
    if (hwnd_ && !holdingPaint_) {
        SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
        holdingPaint_ = true;
    }
    std::u16string line = text::gb18030ToUtf16Lenient(gbkLine);
    LRESULT index = SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(line)));
    if (index < 0) return;
    int cells = 0;
    for (char16_t character : line) cells += character >= 0x1100 ? 2 : 1;
    // Only lines that could turn out widest are queued: with a longest line of 40 cells, one of 28
    // is kept (28 + 12 = 40) and one of 27 is not.
    if (cells + kCellSpread >= longestCells_) unmeasured_.emplace_back(cells, int(index));
    if (cells > longestCells_) longestCells_ = cells;
}
void Win32List::showAddedLines() {
    if (!hwnd_) return;
    if (!unmeasured_.empty()) {
        // The longest few stand for the rest: lines of equal cells differ
        // little, and thousands of measures would cost what one per line did.
        if (unmeasured_.size() > kMeasuredLines) {
            // Moves the entries with the most cells to the front in no particular order, which is
            // cheaper than a full sort.
            std::nth_element(unmeasured_.begin(), unmeasured_.begin() + kMeasuredLines,
                             unmeasured_.end(), [](const auto& a, const auto& b) {
                                 return a.first > b.first;
                             });
            unmeasured_.resize(kMeasuredLines);
        }
        FontDc dc(hwnd_);
        for (const auto& [cells, index] : unmeasured_) {
            // The longest line may have grown since this one was queued: a first line of 10 cells
            // is dropped here once a line of 50 has followed.
            if (cells + kCellSpread < longestCells_) continue;
            std::wstring text = listLine(hwnd_, index);
            widenTo(lineWidth(dc, text.c_str(), static_cast<int>(text.size())));
        }
        unmeasured_.clear();
    }
    if (holdingPaint_) {
        holdingPaint_ = false;
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        // Turning redraw back on does not repaint what was missed, so the whole list is
        // invalidated.
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
}
// The scroll width only grows here; clear and refit are what bring it back down.
void Win32List::widenTo(int width) {
    if (width <= widest_) return;
    widest_ = width;
    SendMessageW(hwnd_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest_), 0);
}
// Measures afresh from the lines the list holds, for when the earlier widths no longer apply. Each
// line is queued, as the longest is known only after the loop; showAddedLines then drops the short
// ones and also ends a paint hold.
void Win32List::refit() {
    if (!hwnd_) return;
    widest_ = 0;
    unmeasured_.clear();
    int lines = count();
    longestCells_ = 0;
    for (int index = 0; index < lines; ++index) {
        int cells = cellsOf(listLine(hwnd_, index));
        if (cells > longestCells_) longestCells_ = cells;
        unmeasured_.emplace_back(cells, index);
    }
    showAddedLines();
    // Sent even at zero: widenTo sends nothing for an empty list, which would otherwise keep its
    // old extent.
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

// Slots are filled by control id, not by table position. The wrappers keep the reference, so the
// depth must outlive the set.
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

// The static_cast is valid only because the kind has been compared first.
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
