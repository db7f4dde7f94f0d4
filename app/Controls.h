#pragma once
// The small control interface the window's handlers are written against.
// app/win32 implements it with real Win32 controls; tests use an in-memory one.
// Window texts are UTF-16; list lines stay GBK bytes (see ListControl.h).
#include <string>
#include <vector>

#include "app/ListControl.h"

namespace cobranth {

class LabelControl {
public:
    virtual ~LabelControl() = default;
    virtual void setText(const std::u16string& text) = 0;
    virtual std::u16string text() const = 0;
    // Words shown only in the label's tooltip, under the text (the system's
    // own message behind a failure); empty for none.
    virtual void setDetail(const std::u16string& detail) { (void)detail; }
};

class ButtonControl : public LabelControl {
public:
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

class CheckBoxControl {
public:
    virtual ~CheckBoxControl() = default;
    virtual bool isChecked() const = 0;
    // Raises no click event.
    virtual void setChecked(bool checked) = 0;
};

// A drop-down list whose items carry 32-bit values.
class ComboControl {
public:
    virtual ~ComboControl() = default;
    virtual int count() const = 0;
    virtual int selectedIndex() const = 0;
    // Same selection contract as ListControl::setSelectedIndex; raises no event.
    virtual void setSelectedIndex(int k) = 0;
    // The value of the selected item, -1 when none is selected.
    virtual int selectedValue() const = 0;
};

enum class Side { Source, Target };

// One choice of an open dialog's file types: "状态池文件 (*.xml)" and "*.xml".
struct FileFilter {
    std::u16string name;
    std::u16string patterns;  // separated by ";"
};

class WindowControl {
public:
    virtual ~WindowControl() = default;
    // Keep above windows that are not themselves on top, or back to the
    // ordinary order; neither moves nor activates the window.
    virtual void setTopmost(bool topmost) = 0;
    virtual bool isTopmost() const = 0;
    // Makes the side's list a drop target for files from the shell. False if
    // that failed (the caller ignores it).
    virtual bool attachDropTarget(Side side) = 0;
    // Closes the window, as its close button does.
    virtual void close() = 0;
    // The system's dialog for opening one file, with these file types: the
    // path chosen, empty when none was.
    virtual std::u16string chooseFileToOpen(const std::vector<FileFilter>& filters) {
        (void)filters;
        return {};
    }
    // How far work is, 0 to 1, on the taskbar button; below 0: no work.
    virtual void showProgress(double fraction) { (void)fraction; }
};

}  // namespace cobranth
