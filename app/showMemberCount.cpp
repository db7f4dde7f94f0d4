#include "app/showMemberCount.h"

#include <string>

#include "app/MessageText.h"
#include "app/WindowSide.h"
#include "pool/countPoolMembers.h"

namespace cobranth {

namespace {

constexpr char16_t kUnknownCountText[] = u"共有 ? 支股票";

// As 执行 checks it: the element there still has the name, id, type and
// caption the loader read.
bool isListedPool(const XmlDocument& document, XmlNode pool, const PoolRow& row) {
    if (!pool) return false;
    std::string id, type, caption;
    document.getAttribute(pool, "id", id);
    document.getAttribute(pool, "type", type);
    document.getAttribute(pool, "text", caption);
    return document.elementName(pool) == row.elementName && id == row.poolId &&
           type == row.poolType && caption == row.caption;
}

}  // namespace

MemberCountShown showMemberCount(MainWindowControls& controls, const Catalogues& catalogues,
                                 Side side, int line, PoolFormat loadedFormat,
                                 const std::u16string& file) {
    using Outcome = MemberCountShown::Outcome;
    MemberCountShown shown;
    WindowSide windowSideNow = windowSide(controls, side);
    const PoolCatalogue& catalogue = catalogueOf(catalogues, side);
    const int index = line;
    // Callers ask only with a selected line that has its row; anything else
    // leaves the label alone rather than throwing out of an event handler.
    if (index < 0 || static_cast<std::size_t>(index) >= catalogue.rowCount()) return shown;
    const PoolRow& row = catalogue.row(static_cast<std::size_t>(index) + 1);

    const PoolFormat format = selectedFormat(controls, side);
    XmlDocument document;
    if (format != loadedFormat) {
        shown.outcome = Outcome::FormatChanged;
    } else if (!document.open(pathFromWindowText(file))) {
        shown.outcome = Outcome::FileUnreadable;
        shown.error = document.lastError();
    } else {
        XmlNode pool = document.find(row.poolPath);
        shown.outcome = isListedPool(document, pool, row) ? Outcome::Shown : Outcome::PoolChanged;
        if (shown.outcome == Outcome::Shown) {
            windowSideNow.countLabel.setText(
                memberCountText(countPoolMembers(format, document, pool)));
            return shown;
        }
    }
    windowSideNow.countLabel.setText(kUnknownCountText);
    return shown;
}

}  // namespace cobranth
