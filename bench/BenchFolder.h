#pragma once
// Where the benchmarks write their files: a folder beside the build folder
// that holds the program (COBRANTH_BENCH_DIR overrides it), so the files sit
// on the disk the build is on. Not the system's temporary folder: where that
// is a tmpfs, every write and flush costs nothing and the floor of a save is
// no floor.
#include <sys/statfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cobranth::bench {

inline std::filesystem::path benchFolder(const std::string& name) {
    namespace fs = std::filesystem;
    const char* given = std::getenv("COBRANTH_BENCH_DIR");
    const fs::path base =
        given && *given
            ? fs::path(given)
            : fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bench-files";
    const fs::path folder = base / name;
    fs::create_directories(folder);
    return folder;
}

// True when `folder` is in memory (tmpfs, ramfs): figures of saves there
// would not be those of a disk.
inline bool inMemoryFileSystem(const std::filesystem::path& folder) {
    struct statfs info {};
    if (statfs(folder.c_str(), &info) != 0) return false;
    constexpr long kTmpfs = 0x01021994, kRamfs = static_cast<long>(0x858458f6);
    return static_cast<long>(info.f_type) == kTmpfs || static_cast<long>(info.f_type) == kRamfs;
}

}  // namespace cobranth::bench
