#pragma once
#include "app/MainWindow.h"

namespace cobranth {

// Writes "共有 N 支股票" for the side's selected pool into its count label.
// Requires a selected line on that side.
void showMemberCount(MainWindowControls& controls, const Catalogues& catalogues, Side side);

}  // namespace cobranth
