#pragma once
// The controls of the main window as the handlers see them, by role. Each
// platform keeps its own controls, made from the control table, and hands
// them over by id through a ControlSet.
#include "app/ControlTable.h"
#include "app/Controls.h"
#include "app/ListControl.h"

namespace cobranth {

// A platform's controls, one per row of kControlTable, looked up by id. Each
// is asked for only under the interface of its row's kind.
class ControlSet {
public:
    virtual ~ControlSet() = default;
    virtual LabelControl& label(ControlId id) = 0;
    virtual ButtonControl& button(ControlId id) = 0;
    virtual CheckBoxControl& checkBox(ControlId id) = 0;
    virtual ComboControl& combo(ControlId id) = 0;
    virtual ListControl& list(ControlId id) = 0;
};

struct MainWindowControls {
    // Binds every member to the control of its id; a member whose type does
    // not fit its row's kind does not compile.
    MainWindowControls(WindowControl& window, ControlSet& controls);
    MainWindowControls(const MainWindowControls&) = delete;
    MainWindowControls& operator=(const MainWindowControls&) = delete;

    WindowControl& window;
    LabelControl& instructionsLabel;
    ButtonControl& refreshButton;  // 刷新: reload both files
    ButtonControl& clearButton;    // 清空
    CheckBoxControl& topmostBox;   // 窗口置顶
    LabelControl& formatLabel;
    ComboControl& formatCombo;  // values as sideFormatsOfType reads them
    LabelControl& operationLabel;
    ComboControl& operationCombo;  // values are MergeOperation
    ButtonControl& executeButton;  // 执行
    LabelControl& sourceHeading;
    LabelControl& conditionPoolHint;
    LabelControl& targetHeading;
    ListControl& sourceList;
    ListControl& targetList;
    ButtonControl& swapButton;  // 交换
    CheckBoxControl& syncBox;  // 同步: a selection on one side selects the same line on the other
    LabelControl& sourceCountLabel;
    LabelControl& targetCountLabel;
    LabelControl& sourceFileLabel;  // its text is the source file's path
    LabelControl& targetFileLabel;
    LabelControl& messageLabel;
};

}  // namespace cobranth
