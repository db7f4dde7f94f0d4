#pragma once
// Shared by the pool tests: a sink that records what the loader hands it, and
// the GBK texts the display lines are made of.
#include <filesystem>
#include <string>
#include <vector>

#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "pool/loadPoolCatalogue.h"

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

// Lines and rows as the loader hands them over, and how often it cleared.
struct RecordingSink final : PoolSink {
    void clear() override {
        lines.clear();
        catalogue.clear();
        clears += 1;
    }
    void add(const std::string& displayLine, PoolRow row) override {
        lines.push_back(displayLine);
        catalogue.append(std::move(row));
    }
    std::vector<std::string> lines;  // GBK
    PoolCatalogue catalogue;
    int clears = 0;
};

// The pool paths the loader lists for `file`.
inline std::vector<std::string> listedPools(const std::filesystem::path& file, PoolFormat format) {
    RecordingSink sink;
    loadPoolCatalogue(file, sink, format);
    return poolPaths(sink.catalogue);
}

}  // namespace cobranth::testing
