#include "file/existsEntry.h"

#include <system_error>

namespace cobranth {

bool existsEntry(const std::filesystem::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // symlink_status: a dangling link is still an entry of that name.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace cobranth
