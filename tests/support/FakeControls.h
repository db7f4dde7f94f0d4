#pragma once
// In-memory controls for handler and loader tests. They obey the window's
// selection contract exactly: an index past the end selects the last line,
// a negative one selects nothing, and a programmatic change raises no event.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/ControlTable.h"
#include "app/Controls.h"
#include "app/ListControl.h"
#include "app/MainWindowControls.h"

namespace cobranth::testing {

inline int clampSelection(int k, int count) {
    if (k < 0 || count == 0) return -1;
    return std::min(k, count - 1);
}

class FakeList final : public ListControl {
public:
    void clear() override {
        lines.clear();
        selected = -1;
    }
    void addLine(const std::string& gbkLine) override { lines.push_back(gbkLine); }
    int count() const override { return static_cast<int>(lines.size()); }
    int selectedIndex() const override { return selected; }
    void setSelectedIndex(int k) override { selected = clampSelection(k, count()); }

    // What a user's click does before the window raises the selection event.
    void userSelects(int k) { selected = clampSelection(k, count()); }

    std::vector<std::string> lines;  // GBK bytes
    int selected = -1;
};

class FakeLabel : public LabelControl {
public:
    explicit FakeLabel(std::u16string initial = {}) : value(std::move(initial)) {}
    void setText(const std::u16string& text) override { value = text; }
    std::u16string text() const override { return value; }
    void setDetail(const std::u16string& d) override { detail = d; }
    std::u16string value;
    std::u16string detail;  // the tooltip's words under the text
};

class FakeButton final : public ButtonControl {
public:
    explicit FakeButton(std::u16string initial = {}) : value(std::move(initial)) {}
    void setText(const std::u16string& text) override { value = text; }
    std::u16string text() const override { return value; }
    void setEnabled(bool e) override { enabled = e; }
    bool isEnabled() const override { return enabled; }
    std::u16string value;
    bool enabled = true;
};

class FakeCheckBox final : public CheckBoxControl {
public:
    bool isChecked() const override { return checked; }
    void setChecked(bool c) override { checked = c; }
    // A user's click toggles the box before the window raises the click event.
    void userClicks() { checked = !checked; }
    bool checked = false;
};

class FakeCombo final : public ComboControl {
public:
    explicit FakeCombo(std::vector<std::pair<std::u16string, int>> items = {})
        : items(std::move(items)) {}
    int count() const override { return static_cast<int>(items.size()); }
    int selectedIndex() const override { return selected; }
    void setSelectedIndex(int k) override { selected = clampSelection(k, count()); }
    int selectedValue() const override { return selected < 0 ? -1 : items[selected].second; }
    std::vector<std::pair<std::u16string, int>> items;
    int selected = -1;
};

class FakeWindow final : public WindowControl {
public:
    void setTopmost(bool t) override { topmost = t; }
    bool isTopmost() const override { return topmost; }
    bool attachDropTarget(Side side) override {
        (side == Side::Source ? sourceDropAttached : targetDropAttached) += 1;
        attachOrder.push_back(side);
        return attachSucceeds;
    }
    void close() override {
        closed += 1;
        if (onClose) onClose();
    }
    std::u16string chooseFileToOpen(const std::vector<FileFilter>& filters) override {
        dialogs.push_back(filters);
        if (onDialog) onDialog();
        return fileChosen;
    }
    void showProgress(double fraction) override { progress.push_back(fraction); }
    bool topmost = false;
    int sourceDropAttached = 0;
    int targetDropAttached = 0;
    int closed = 0;
    std::vector<Side> attachOrder;
    bool attachSucceeds = true;     // false: every attachment fails
    std::function<void()> onClose;  // runs inside close(), to see the state then
    // Each open dialog shown, by its file types; what the user picks in it
    // (empty: cancelled) and what happens while it is up.
    std::vector<std::vector<FileFilter>> dialogs;
    std::u16string fileChosen;
    std::function<void()> onDialog;
    std::vector<double> progress;  // each fraction the taskbar button was given
};

// One in-memory control per row of the control table, in the start state the
// table gives it. Asking for a control under another kind than its row's
// throws std::bad_variant_access, which fails the test.
class FakeControlSet final : public ControlSet {
public:
    FakeControlSet() {
        for (const ControlSpec& spec : kControlTable) slotOf(spec.id) = startState(spec);
    }
    FakeLabel& label(ControlId id) override { return std::get<FakeLabel>(slotOf(id)); }
    FakeButton& button(ControlId id) override { return std::get<FakeButton>(slotOf(id)); }
    FakeCheckBox& checkBox(ControlId id) override { return std::get<FakeCheckBox>(slotOf(id)); }
    FakeCombo& combo(ControlId id) override { return std::get<FakeCombo>(slotOf(id)); }
    FakeList& list(ControlId id) override { return std::get<FakeList>(slotOf(id)); }

private:
    using Slot = std::variant<FakeLabel, FakeButton, FakeCheckBox, FakeCombo, FakeList>;

    static Slot startState(const ControlSpec& spec) {
        switch (spec.kind) {
            case ControlKind::Label:
                return FakeLabel(spec.text);
            case ControlKind::Button:
                return FakeButton(spec.text);
            case ControlKind::CheckBox:
                return FakeCheckBox();
            case ControlKind::Combo: {
                std::vector<std::pair<std::u16string, int>> items;
                for (const ComboItem& item : spec.items) items.emplace_back(item.text, item.value);
                return FakeCombo(std::move(items));
            }
            case ControlKind::List:
                break;
        }
        return FakeList();
    }
    Slot& slotOf(ControlId id) { return slots_[static_cast<std::size_t>(id)]; }

    std::array<Slot, kControlCount> slots_;
};

}  // namespace cobranth::testing
