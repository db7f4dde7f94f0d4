// POSIX: temporary file beside the target, write loop, fsync, checked close,
// rename over the target, then fsync of the folder so the rename itself
// survives a power cut.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <random>

#include "xml/AtomicFile.h"

namespace cobranth {

namespace fs = std::filesystem;

namespace {

bool fail(FileError* error, const char* what, const fs::path& file, const std::string& why) {
    if (error) {
        error->reason = std::string(what) + " " + file.u8string() + ": " + why;
        if (error->failure == FileFailure::None) error->failure = FileFailure::WriteFailed;
    }
    return false;
}

bool fail(FileError* reason, const char* what, const fs::path& file, int error) {
    return fail(reason, what, file, std::strerror(error));
}

// Creates target's name + ".cobranth-XXXXXX.tmp" exclusively; mode 0666 so the
// umask applies as for any new file.
int createTemporary(const fs::path& target, fs::path& temp) {
    static std::mt19937 random{std::random_device{}() ^ static_cast<unsigned>(getpid())};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix = ".cobranth-";
        for (int i = 0; i < 6; ++i) suffix += digits[random() % 36];
        temp = target;
        temp += suffix + ".tmp";
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {  // no progress and no error: treat as a full disk
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.valid == b.valid && a.volume == b.volume && a.fileId == b.fileId && a.size == b.size &&
           a.modified == b.modified;
}

bool writeFileAtomically(const fs::path& target, std::string_view bytes, FileError* reason,
                         const FileStamp* /*unchangedSince*/) {
    struct stat original {};
    bool exists = stat(target.c_str(), &original) == 0;
    if (exists && !S_ISREG(original.st_mode))
        return fail(reason, "cannot write", target,
                    S_ISDIR(original.st_mode) ? "it is a folder" : "not a regular file");
    if (!exists && errno != ENOENT) return fail(reason, "cannot reach", target, errno);

    fs::path temp;
    int fd = createTemporary(target, temp);
    if (fd < 0) return fail(reason, "cannot create a temporary file beside", target, errno);

    auto abandon = [&](const char* what, const fs::path& file, int error) {
        if (fd >= 0) close(fd);
        unlink(temp.c_str());
        return fail(reason, what, file, error);
    };
    // The new file keeps the permission bits of the one it replaces (and, when
    // we may, its owner; a failure there is not worth losing the save for).
    if (exists) {
        if (fchmod(fd, original.st_mode & 07777) != 0)
            return abandon("cannot set permissions on", temp, errno);
        if (fchown(fd, original.st_uid, original.st_gid) != 0) {
            // Only root may give a file away; keeping our own owner is fine.
        }
    }
    if (!writeAll(fd, bytes)) return abandon("cannot write", temp, errno);
    if (fsync(fd) != 0) return abandon("cannot flush", temp, errno);
    int closed = close(fd);
    fd = -1;
    if (closed != 0) return abandon("cannot close", temp, errno);
    if (rename(temp.c_str(), target.c_str()) != 0) return abandon("cannot replace", target, errno);

    // The target already holds the new bytes; a folder that refuses fsync
    // (some file systems do) does not make the save a failure.
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

namespace {
bool readWholeFileImpl(const fs::path& file, std::string& content, FileError* reason);
}

bool readWholeFile(const fs::path& file, std::string& content, FileError* error, FileStamp* stamp,
                   std::size_t maxBytes) {
    (void)maxBytes;
    if (stamp) *stamp = FileStamp{};
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (!fs::exists(status)) {
        if (error) *error = FileError{FileFailure::NotFound, "cannot open " + file.u8string() + ": no such file", {}};
        return false;
    }
    if (!fs::is_regular_file(status)) {
        if (error) *error = FileError{FileFailure::NotAFile, "cannot read " + file.u8string() + ": not a regular file", {}};
        return false;
    }
    if (readWholeFileImpl(file, content, error)) return true;
    if (error) error->failure = FileFailure::ReadFailed;
    return false;
}

namespace {
bool readWholeFileImpl(const fs::path& file, std::string& content, FileError* reason) {
    // O_NONBLOCK so that a FIFO in the target's place cannot hang us.
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(reason, "cannot open", file, errno);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = errno;
        bool folder = S_ISDIR(info.st_mode);
        close(fd);
        if (info.st_mode == 0) return fail(reason, "cannot read", file, error);
        return fail(reason, "cannot read", file, folder ? "it is a folder" : "not a regular file");
    }
    std::string result;
    int error = 0;
    try {  // a file too large for memory is a failed read, not an exception
        result.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[1 << 16];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? errno : 0;
                break;
            }
            result.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (error != 0) {
        close(fd);
        return fail(reason, "cannot read", file, error);
    }
    close(fd);
    content = std::move(result);
    return true;
}

}  // namespace

}  // namespace cobranth
