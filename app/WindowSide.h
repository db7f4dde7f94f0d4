#pragma once
// What the handlers need of one side of the window, picked by Side, and the
// one way a window text becomes a path.
#include <filesystem>
#include <string>

#include "app/Catalogues.h"
#include "app/MainWindowControls.h"
#include "app/TypeFormats.h"
#include "file/PlatformPath.h"
#include "pool/PoolFormat.h"

namespace cobranth {

struct WindowSide {
    ListControl& list;
    LabelControl& fileLabel;   // its text is the side's file path
    LabelControl& countLabel;  // "共有 N 支股票"
};

inline WindowSide windowSide(MainWindowControls& controls, Side side) {
    if (side == Side::Source)
        return {controls.sourceList, controls.sourceFileLabel, controls.sourceCountLabel};
    return {controls.targetList, controls.targetFileLabel, controls.targetCountLabel};
}

inline PoolCatalogue& catalogueOf(Catalogues& catalogues, Side side) {
    return side == Side::Source ? catalogues.source : catalogues.target;
}

inline const PoolCatalogue& catalogueOf(const Catalogues& catalogues, Side side) {
    return side == Side::Source ? catalogues.source : catalogues.target;
}

// The formats in force now: what the format combo's selected item reads
// each side's file as.
inline SideFormats selectedFormats(const MainWindowControls& controls) {
    return sideFormatsOfType(controls.formatCombo.selectedValue());
}

inline PoolFormat selectedFormat(const MainWindowControls& controls, Side side) {
    const SideFormats formats = selectedFormats(controls);
    return side == Side::Source ? formats.source : formats.target;
}

// The path a label or a drop names. Never throws: a text that cannot be
// converted exactly (a lone surrogate) still gives a path, just not one that
// exists.
inline std::filesystem::path pathFromWindowText(const std::u16string& text) {
    return pathFromUtf16(text);
}

}  // namespace cobranth
