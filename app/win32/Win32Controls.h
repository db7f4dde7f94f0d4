#pragma once
// The control interface on real Win32 controls. Each object wraps one child
// window whose handle the main window hands over once the control exists.
#include <windows.h>

#include <string>

#include "app/Controls.h"
#include "app/ListControl.h"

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
};

class Win32Button final : public ButtonControl, public ChildControl {
public:
    using ChildControl::ChildControl;
    void setText(const std::u16string& text) override;
    std::u16string text() const override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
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
    // whatever the system code page is.
    void addLine(const std::string& gbkLine) override;
    int count() const override;
    int selectedIndex() const override;
    void setSelectedIndex(int k) override;
};

// The index a list or combo ends up selecting for a requested k: Win32 selects
// nothing for k past the end, the handlers expect the last item.
inline int clampedSelection(int k, int count) {
    if (k < 0 || count <= 0) return -1;
    return k < count ? k : count - 1;
}

}  // namespace cobranth::win32
