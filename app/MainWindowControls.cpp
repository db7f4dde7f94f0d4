/*
 * Fills in the window's control references once, at construction: each id's kind is read from the
 * control table at compile time, and that kind picks the ControlSet lookup to call.
 */
#include "app/MainWindowControls.h"

namespace cobranth {

namespace {

// The control of `id` under the interface its row's kind names.
template <ControlId id>
auto& bound(ControlSet& set) {
    // The id is a template parameter so that its kind is a constant here. The branches not taken
    // are then discarded, and auto& is deduced from the one return left; with a plain if, the
    // differing return types would not compile.
    constexpr ControlKind kind = controlSpec(id).kind;
    if constexpr (kind == ControlKind::Label) {
        return set.label(id);
    } else if constexpr (kind == ControlKind::Button) {
        return set.button(id);
    } else if constexpr (kind == ControlKind::CheckBox) {
        return set.checkBox(id);
    } else if constexpr (kind == ControlKind::Combo) {
        return set.combo(id);
    } else {
        // Every kind not named above ends here, so a new ControlKind needs its own branch or its
        // controls are looked up as lists.
        return set.list(id);
    }
}

}  // namespace

// The set is used only during construction, but the window and the controls it returns are held by
// reference and must outlive this object.
MainWindowControls::MainWindowControls(WindowControl& window, ControlSet& set)
    : window(window),
      instructionsLabel(bound<ControlId::InstructionsLabel>(set)),
      refreshButton(bound<ControlId::RefreshButton>(set)),
      clearButton(bound<ControlId::ClearButton>(set)),
      topmostBox(bound<ControlId::TopmostBox>(set)),
      formatLabel(bound<ControlId::FormatLabel>(set)),
      formatCombo(bound<ControlId::FormatCombo>(set)),
      operationLabel(bound<ControlId::OperationLabel>(set)),
      operationCombo(bound<ControlId::OperationCombo>(set)),
      executeButton(bound<ControlId::ExecuteButton>(set)),
      sourceHeading(bound<ControlId::SourceHeading>(set)),
      conditionPoolHint(bound<ControlId::ConditionPoolHint>(set)),
      targetHeading(bound<ControlId::TargetHeading>(set)),
      sourceList(bound<ControlId::SourceList>(set)),
      targetList(bound<ControlId::TargetList>(set)),
      swapButton(bound<ControlId::SwapButton>(set)),
      syncBox(bound<ControlId::SyncBox>(set)),
      sourceCountLabel(bound<ControlId::SourceCountLabel>(set)),
      targetCountLabel(bound<ControlId::TargetCountLabel>(set)),
      sourceFileLabel(bound<ControlId::SourceFileLabel>(set)),
      targetFileLabel(bound<ControlId::TargetFileLabel>(set)),
      messageLabel(bound<ControlId::MessageLabel>(set)) {}

}  // namespace cobranth
