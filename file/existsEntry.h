#pragma once
#include <filesystem>

namespace cobranth {

// True when a directory search finds an entry of that name, file or folder
// (a dangling link too). The empty path finds none.
bool existsEntry(const std::filesystem::path& path);

}  // namespace cobranth
