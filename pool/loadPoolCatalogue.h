#pragma once
#include <filesystem>

#include "pool/ListControl.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"

namespace cobranth {

// Replaces the side's list lines and catalogue rows with the state pools of
// `file`: one line "ID：" + id + TAB + "状态池" + " " + caption (GBK) per pool,
// row k for line k. Reports nothing; an unreadable file leaves both empty.
// Pauses once per listed pool, with list and catalogue in step at every pause.
void loadPoolCatalogue(const std::filesystem::path& file, ListControl& list,
                       PoolCatalogue& catalogue, PoolFormat format);

// The display line of one state pool, GBK bytes.
std::string poolDisplayLine(const std::string& poolId, const std::string& caption);

}  // namespace cobranth
