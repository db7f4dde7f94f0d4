#pragma once
// Shared by the atomic-write tests: what a writer may leave in a folder.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace cobranth::testing {

// Temporary and backup files of writeFileAtomically still in `folder`.
inline std::vector<std::string> leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().u8string();
        if (name.find(".cobranth-") != std::string::npos) found.push_back(name);
    }
    return found;
}

inline void removeLeftovers(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const std::string& name : leftovers(folder))
        std::filesystem::remove(folder / std::filesystem::u8path(name), ec);
}

// A content of `size` bytes that differs from any other seed at every offset
// that matters, so a mix of two contents never passes for either.
inline std::string patterned(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + (i * 7 + i / 4096) % 61);
    return bytes;
}

}  // namespace cobranth::testing
