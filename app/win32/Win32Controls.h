#pragma once
// The control interface on real Win32 controls. Each object wraps one child
// window whose handle the main window hands over once the control exists.
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ControlTable.h"
#include "app/Controls.h"
#include "app/ListControl.h"
#include "app/MainWindowControls.h"

namespace cobranth::win32 {

std::u16string windowText(HWND hwnd);
void setWindowText(HWND hwnd, const std::u16string& text);

// Counts programmatic changes in progress. While it is above zero the window
// drops selection and click notifications, so only the user's own actions
// reach the handlers.
class QuietScope {
public:
    explicit QuietScope(int& depth) : depth_(depth) { ++depth_; }
    ~QuietScope() { --depth_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    int& depth_;
};

class ChildControl {
public:
    explicit ChildControl(int& quietDepth) : quietDepth_(quietDepth) {}
    virtual ~ChildControl() = default;
    void attach(HWND hwnd) { hwnd_ = hwnd; }
    HWND hwnd() const { return hwnd_; }

protected:
    HWND hwnd_ = nullptr;
    int& quietDepth_;
};

class Win32Label final : public LabelControl, public ChildControl {
public:
    using ChildControl::ChildControl;
    void setText(const std::u16string& text) override;
    std::u16string text() const override;
    void setDetail(const std::u16string& detail) override { detail_ = detail; }
    // What the label's tooltip shows: the text whole when it is drawn cut,
    // then the detail; empty (no tooltip) when neither is needed.
    std::u16string tooltipText() const;

private:
    std::u16string detail_;
};

class Win32Button final : public ButtonControl, public ChildControl {
public:
    using ChildControl::ChildControl;
    void setText(const std::u16string& text) override;
    std::u16string text() const override;
    // A focused button hands the focus to its window before it is disabled
    // (a disabled window's focus would go to nobody, and Esc and Tab with
    // it) and takes it back when enabled again, if nothing else took it.
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;

private:
    bool focusParked_ = false;
};

class Win32CheckBox final : public CheckBoxControl, public ChildControl {
public:
    using ChildControl::ChildControl;
    bool isChecked() const override;
    void setChecked(bool checked) override;
};

class Win32Combo final : public ComboControl, public ChildControl {
public:
    using ChildControl::ChildControl;
    // Fills the fixed items; called once while the window is built.
    void addItem(const std::u16string& text, int value);
    int count() const override;
    int selectedIndex() const override;
    void setSelectedIndex(int k) override;
    int selectedValue() const override;
};

class Win32List final : public ListControl, public ChildControl {
public:
    using ChildControl::ChildControl;
    void clear() override;
    // The line arrives as GB18030/GBK bytes and is shown decoded from them,
    // whatever the system code page is. A line wider than the list makes it
    // scroll sideways. Lines added one after the other are neither measured
    // nor painted one by one: the list waits for showAddedLines.
    void addLine(const std::string& gbkLine) override;
    // Paints the lines added since the last call and widens the list for
    // them, measuring only lines that could be the widest.
    void showAddedLines() override;
    int count() const override;
    int selectedIndex() const override;
    void setSelectedIndex(int k) override;
    // Measures every line again, after the list's font changed.
    void refit();

private:
    void widenTo(int width);
    int widest_ = 0;  // pixels, the widest line in the list's font
    // Lines were added while the list does not paint.
    bool holdingPaint_ = false;
    // The longest line added, in character cells (a wide character two), and
    // the lines not yet measured that were about that long when added: a line
    // of many fewer cells cannot be the widest.
    int longestCells_ = 0;
    std::vector<std::pair<int, int>> unmeasured_;  // cells, index
};

// One Win32 wrapper per row of the control table, made by its kind; the
// window hands each its child window once that exists.
class Win32ControlSet final : public ControlSet {
public:
    explicit Win32ControlSet(int& quietDepth);
    Win32Label& label(ControlId id) override;
    Win32Button& button(ControlId id) override;
    Win32CheckBox& checkBox(ControlId id) override;
    Win32Combo& combo(ControlId id) override;
    Win32List& list(ControlId id) override;
    ChildControl& child(ControlId id) { return *children_[static_cast<std::size_t>(id)]; }

private:
    template <typename Wrapper>
    Wrapper& as(ControlId id, ControlKind kind);
    std::array<std::unique_ptr<ChildControl>, kControlCount> children_;
};

// The index a list or combo ends up selecting for a requested k: Win32 selects
// nothing for k past the end, the handlers expect the last item.
inline int clampedSelection(int k, int count) {
    if (k < 0 || count <= 0) return -1;
    return k < count ? k : count - 1;
}

}  // namespace cobranth::win32
