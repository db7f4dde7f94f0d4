#include <string>

#include "app/showMemberCount.h"
#include "app/WindowSide.h"
#include "pool/countPoolMembers.h"

namespace cobranth {

void showMemberCount(MainWindowControls& controls, const Catalogues& catalogues, Side side) {
    WindowSide s = windowSide(controls, side);
    const PoolCatalogue& catalogue = catalogueOf(catalogues, side);
    // The format selected now, which may differ from the one the side was
    // loaded with.
    PoolFormat format = selectedFormat(controls);
    int index = s.list.selectedIndex();
    // Callers ask only with a selected line that has its row; anything else
    // leaves the label alone rather than throwing out of an event handler.
    if (index < 0 || static_cast<std::size_t>(index) >= catalogue.rowCount()) return;
    const std::string& poolPath = catalogue.row(static_cast<std::size_t>(index) + 1).poolPath;
    int members = countPoolMembers(format, pathFromWindowText(s.fileLabel.text()), poolPath);

    std::string digits = std::to_string(members);
    s.countLabel.setText(u"共有 " + std::u16string(digits.begin(), digits.end()) + u" 支股票");
}

}  // namespace cobranth
