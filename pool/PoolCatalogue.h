#pragma once
// The state pools of one side's file, one row per line of that side's list.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace cobranth {

// Texts are GBK bytes as held in the file.
struct PoolRow {
    std::filesystem::path filePath;  // empty in a catalogue; filled in a request row
    std::string poolPath;            // NodePath of the pool element
    std::string elementName;
    std::string poolId;
    std::string poolType;
    std::string caption;
};

// Rows numbered from 1 without gaps. The loader is its only writer.
class PoolCatalogue {
public:
    std::size_t rowCount() const { return rows_.size(); }
    // Row k, 1 <= k <= rowCount().
    const PoolRow& row(std::size_t k) const { return rows_.at(k - 1); }
    void clear() { rows_.clear(); }
    void append(PoolRow row) { rows_.push_back(std::move(row)); }

private:
    std::vector<PoolRow> rows_;
};

}  // namespace cobranth
