#pragma once
// Shared by the pool tests: loading a file into an in-memory list, and the
// GBK texts the display lines are made of.
#include <filesystem>
#include <string>
#include <vector>

#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "pool/loadPoolCatalogue.h"
#include "support/FakeControls.h"

namespace cobranth::testing {

// "ID：" and "状态池 " as GBK bytes.
inline const std::string kIdGbk = "ID\xA3\xBA";
inline const std::string kStatePoolGbk = "\xD7\xB4\xCC\xAC\xB3\xD8 ";

inline std::string gbkLine(const std::string& id, const std::string& captionGbk) {
    return kIdGbk + id + "\t" + kStatePoolGbk + captionGbk;
}

inline std::vector<std::string> poolPaths(const PoolCatalogue& catalogue) {
    std::vector<std::string> paths;
    for (std::size_t k = 1; k <= catalogue.rowCount(); ++k)
        paths.push_back(catalogue.row(k).poolPath);
    return paths;
}

// The pool paths the loader lists for `file`.
inline std::vector<std::string> listedPools(const std::filesystem::path& file, PoolFormat format) {
    FakeList list;
    PoolCatalogue catalogue;
    loadPoolCatalogue(file, list, catalogue, format);
    return poolPaths(catalogue);
}

}  // namespace cobranth::testing
