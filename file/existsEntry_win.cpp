#include "file/existsEntry.h"

#include <system_error>

#include "file/WindowsTarget_win.h"

namespace cobranth {

bool existsEntry(const std::filesystem::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // symlink_status: a dangling link is still an entry of that name.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
    // A device (NUL, CON, NUL.xml) is in no folder, yet the name opens: it is
    // there as /dev/null is, and refused as no regular file, not as missing.
    return atomic::isDevice(path);
}

}  // namespace cobranth
