#pragma once
// A fault at the last step of a save: this program's own fsync, which fails
// with `failingFolderFlush` for folders while that is not 0 and passes files
// and everything else to the system. POSIX only. Defines fsync: include it in
// one source file of a test program, and give that program no other tests.
#include <errno.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace cobranth::testing {
inline std::atomic<int> failingFolderFlush{0};
}  // namespace cobranth::testing

extern "C" int fsync(int fd) {
    const int code = cobranth::testing::failingFolderFlush.load();
    struct stat info {};
    if (code != 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = code;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}
