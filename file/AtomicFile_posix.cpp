// POSIX: temporary file beside the target, write loop, fsync, checked close,
// rename over the target, then fsync of the folder so the rename itself
// survives a power cut.
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "file/FailureText.h"
#include "file/SiblingFiles.h"
#include "file/StampCheck.h"
#include "file/readWithin.h"
#include "file/writeContent.h"

namespace cobranth {

namespace fs = std::filesystem;
using atomic::failBecause;

namespace {

// ---- Messages ---------------------------------------------------------------

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* errorText(int result, const char* buffer) {
    return result == 0 ? buffer : "";
}
[[maybe_unused]] const char* errorText(const char* result, const char*) { return result; }

// The local text follows the process's locale, as the rest of the program's
// output does; the English one is the C locale's.
atomic::SystemText textOf(int code) {
    atomic::SystemText text;
    char buffer[256] = "";
    text.local = errorText(strerror_r(code, buffer, sizeof buffer), buffer);
    locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (plain) {
        text.english = strerror_l(code, plain);
        freelocale(plain);
    }
    if (text.english.empty()) text.english = "error " + std::to_string(code);
    return text;
}

struct ErrnoKind {
    int code;
    FileFailure failure;
};
constexpr ErrnoKind kErrnoKinds[] = {
    {ENOENT, FileFailure::NotFound},     {ENOTDIR, FileFailure::NotFound},
    {EISDIR, FileFailure::NotAFile},     {ELOOP, FileFailure::NotAFile},
    {EACCES, FileFailure::AccessDenied}, {EPERM, FileFailure::AccessDenied},
    {EROFS, FileFailure::ReadOnly},      {ETXTBSY, FileFailure::Busy},
    {EBUSY, FileFailure::Busy},          {EWOULDBLOCK, FileFailure::Busy},
    {ENOSPC, FileFailure::DiskFull},     {EDQUOT, FileFailure::DiskFull},
    {EFBIG, FileFailure::TooLarge},      {EOVERFLOW, FileFailure::TooLarge},
    {ENOMEM, FileFailure::OutOfMemory},
};

FileFailure classify(int code, FileFailure otherwise) {
    for (const ErrnoKind& kind : kErrnoKinds)
        if (kind.code == code) return kind.failure;
    return otherwise;
}

bool failWith(FileError* error, int code, FileFailure otherwise, const char* what,
              const fs::path& file) {
    return atomic::fail(error, classify(code, otherwise), what, file, textOf(code));
}

// ---- Small pieces -----------------------------------------------------------

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// readWithin's and hashStream's reader over a descriptor; keeps errno aside.
auto readerOf(int fd, int& error) {
    return [fd, &error](char* into, std::size_t room) -> ssize_t {
        for (;;) {
            ssize_t n = read(fd, into, room);
            if (n >= 0 || errno != EINTR) {
                if (n < 0) error = errno;
                return n;
            }
        }
    };
}

FileStamp stampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.valid = true;
    stamp.volume = static_cast<std::uint64_t>(info.st_dev);
    stamp.fileId = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = std::int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

std::int64_t nowInNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

bool failNotAFile(FileError* error, const char* what, const fs::path& file, mode_t mode) {
    if (S_ISDIR(mode))
        return failBecause(error, FileFailure::NotAFile, what, file, "it is a folder",
                           textOf(EISDIR).local);
    return failBecause(error, FileFailure::NotAFile, what, file, "it is not a regular file");
}

}  // namespace

bool readWholeFile(const fs::path& file, std::string& content, FileError* error, FileStamp* stamp,
                   std::size_t maxBytes, std::string* room) {
    if (stamp) *stamp = FileStamp{};
    // O_NONBLOCK so that a FIFO in the file's place cannot hang us.
    Descriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failWith(error, errno, FileFailure::ReadFailed, "cannot open", file);
    struct stat info {};
    if (fstat(fd.get(), &info) != 0)
        return failWith(error, errno, FileFailure::ReadFailed, "cannot read", file);
    if (!S_ISREG(info.st_mode)) return failNotAFile(error, "cannot read", file, info.st_mode);
    // Refused before a byte is read or a byte of memory taken.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return failBecause(error, FileFailure::TooLarge, "cannot read", file,
                           atomic::limitText("it is larger than", maxBytes), textOf(EFBIG).local);
    FileStamp taken = stampOf(info);
    const bool recently =
        atomic::modifiedTooRecently(taken.modified, nowInNanoseconds(), 1000000000);

    int readError = 0;
    switch (atomic::readStamped(readerOf(fd.get(), readError), taken, recently, maxBytes, content,
                                stamp, room)) {
        case atomic::ReadOutcome::Done:
            return true;
        case atomic::ReadOutcome::TooLarge:
            return failBecause(error, FileFailure::TooLarge, "cannot read", file,
                               atomic::limitText("it grew past", maxBytes) + " while being read",
                               textOf(EFBIG).local);
        case atomic::ReadOutcome::OutOfMemory:
            return failWith(error, ENOMEM, FileFailure::ReadFailed, "cannot read", file);
        case atomic::ReadOutcome::Failed:
            return failWith(error, readError, FileFailure::ReadFailed, "cannot read", file);
    }
    return false;
}

namespace {

// ---- Writing: the file to replace -------------------------------------------

// The file a save replaces: the target itself, or the file its chain of
// symbolic links ends at, so that the links stay links.
struct Destination {
    fs::path file;
    bool exists = false;
    struct stat info {};
};

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

bool findDestination(const fs::path& target, Destination& found, FileError* error) {
    fs::path current = target;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (lstat(current.c_str(), &found.info) != 0) {
            const int code = errno;
            // A new file; a missing folder shows when the temporary file is made.
            if (code == ENOENT && hop == 0) {
                found.file = current;
                return true;
            }
            if (code == ENOENT)
                return failBecause(
                    error, FileFailure::NotFound, "cannot save", target,
                    "it is a symbolic link to " + current.u8string() + ", which does not exist",
                    textOf(ENOENT).local);
            return failWith(error, code, FileFailure::WriteFailed, "cannot reach", target);
        }
        if (!S_ISLNK(found.info.st_mode)) {
            found.file = current;
            found.exists = true;
            return true;
        }
        std::error_code ec;
        fs::path next = fs::read_symlink(current, ec);
        if (ec)
            return failWith(error, ec.value(), FileFailure::WriteFailed, "cannot follow", target);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return failBecause(error, FileFailure::NotAFile, "cannot save", target,
                       "its symbolic links form a loop", textOf(ELOOP).local);
}

// A file nobody may write is refused even where the folder would let us
// replace it (and even as root): no write bits is the POSIX read-only mark.
// A file with other hard links is refused: the rename would split it from
// its other names, which would keep the old bytes. A missing file of which
// a backup of ours remains is not made anew: the user's data is in the
// backup, and a new file would hide that.
bool checkWritable(const Destination& found, const fs::path& target, FileError* error) {
    if (!found.exists) return atomic::checkNoBackupRemains(found.file, target, error);
    if (!S_ISREG(found.info.st_mode))
        return failNotAFile(error, "cannot save", target, found.info.st_mode);
    if ((found.info.st_mode & 0222) == 0)
        return failBecause(error, FileFailure::ReadOnly, "cannot save", target,
                           "the file has no write permission", textOf(EACCES).local);
    if (found.info.st_nlink > 1)
        return failBecause(error, FileFailure::HardLinked, "cannot save", target, "");
    if (faccessat(AT_FDCWD, found.file.c_str(), W_OK, AT_EACCESS) != 0)
        return failWith(error, errno, FileFailure::WriteFailed, "cannot write", target);
    return true;
}

// Whether `file` is still the file of `stamp`; with `readContent` and a stamp
// that carries a hash, its bytes are read and compared too.
bool stillUnchanged(const fs::path& file, const FileStamp& stamp, bool readContent,
                    const fs::path& target, FileError* error) {
    struct stat info {};
    Descriptor fd(readContent ? open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1);
    const bool looked =
        readContent ? fd.get() >= 0 && fstat(fd.get(), &info) == 0 : stat(file.c_str(), &info) == 0;
    if (!looked && errno != ENOENT)
        return failWith(error, errno, FileFailure::WriteFailed, "cannot check", target);
    const atomic::StampMatch match = looked && S_ISREG(info.st_mode)
                                         ? atomic::matchStamp(stamp, stampOf(info))
                                         : atomic::StampMatch::Changed;
    // The first look leaves the bytes to the last one.
    bool same = match != atomic::StampMatch::Changed;
    if (match == atomic::StampMatch::CompareBytes && readContent) {
        int readError = 0;
        std::uint64_t hash = 0;
        if (!atomic::hashStream(readerOf(fd.get(), readError), hash))
            return failWith(error, readError, FileFailure::WriteFailed, "cannot check", target);
        same = hash == stamp.contentHash;
    }
    if (same) return true;
    return failBecause(error, FileFailure::Changed, "cannot save", target,
                       "another program changed or replaced the file since it was read");
}

// Our own writers into one file (threads, windows, the command-line tool)
// take turns from the last check to the rename: an exclusive flock on the
// file the check looks at. The one that comes second then sees the first
// one's file and fails with Changed instead of replacing it unseen. flock is
// advisory: other programs are not held back by it.
class Turn {
public:
    ~Turn() {
        if (fd_ >= 0) close(fd_);  // and with it the lock
    }
    // False only when another writer held the file for the whole wait. A
    // file we cannot open or lock (gone, unreadable, a file system without
    // locks) is checked without a turn.
    bool take(const fs::path& file) {
        fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) return true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                const bool held = errno == EWOULDBLOCK;
                close(fd_);
                fd_ = -1;
                return !held;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    int fd_ = -1;
};

// ---- Writing: the temporary file --------------------------------------------

// The new content under a temporary name; removed on every way out unless
// it was renamed into place.
struct Temporary {
    int fd = -1;
    fs::path path;
    bool installed = false;

    ~Temporary() {
        if (fd >= 0) close(fd);
        if (!installed && !path.empty()) unlink(path.c_str());
    }
    bool closeFile() {
        int closed = close(fd);
        fd = -1;
        return closed == 0;
    }
};

// Creates the temporary file beside `file` exclusively; mode 0666 so that the
// umask applies as for any new file. Its name keeps as much of the file's name
// as the folder allows. False with errno set.
bool createTemporary(const fs::path& file, Temporary& temp) {
    const fs::path folder = file.parent_path();
    const std::string name = file.filename().native();
    long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    std::size_t fit = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string token = atomic::uniqueToken(static_cast<std::uint64_t>(getpid()), attempt);
        temp.path = folder / atomic::siblingName<char>(name, token, ".tmp", fit);
        temp.fd = open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temp.fd >= 0) return true;
        const int code = errno;
        temp.path.clear();
        // Some file systems allow less than pathconf says; keep less of the name.
        if (code == ENAMETOOLONG && fit > 32) {
            fit -= 16;
            continue;
        }
        if (code != EEXIST) {
            errno = code;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

// The replacement gets the owner, group and permission bits of the file it
// replaces, or it is not installed: a pool file that silently changed hands,
// or became readable to others, is a change nobody asked for. 0 or errno.
int matchOwnerAndMode(int fd, const struct stat& original) {
    struct stat made {};
    if (fstat(fd, &made) != 0) return errno;
    const bool otherOwner = made.st_uid != original.st_uid || made.st_gid != original.st_gid;
    if (otherOwner && fchown(fd, original.st_uid, original.st_gid) != 0) return errno;
    // Also after a fchown, which may clear the set-id bits.
    if ((otherOwner || (made.st_mode & 07777) != (original.st_mode & 07777)) &&
        fchmod(fd, original.st_mode & 07777) != 0)
        return errno;
    return 0;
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

// Hands what was written so far to the disk while the rest is still being
// made, so that the fsync at the end waits for the last piece only, not for
// the whole file. Only a hint: where it is missing or refused, the fsync
// still does all of it.
class EarlyWriteBack {
public:
    explicit EarlyWriteBack(int fd) : fd_(fd) {}
    void wrote(std::size_t size) {
        written_ += size;
#ifdef SYNC_FILE_RANGE_WRITE
        if (written_ - started_ < kStep) return;
        sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                        SYNC_FILE_RANGE_WRITE);
        started_ = written_;
#endif
    }

private:
    static constexpr std::uint64_t kStep = std::uint64_t{4} << 20;
    [[maybe_unused]] int fd_;
    std::uint64_t written_ = 0;
    [[maybe_unused]] std::uint64_t started_ = 0;
};

// The replacement is on disk; a folder that does not flush leaves the
// rename at risk, but the save is done. File systems that cannot flush a
// folder say so with EINVAL or ENOTSUP: no warning for what cannot be had.
// 0 or the errno worth a warning.
int flushFolderOf(const fs::path& file) {
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    Descriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || fsync(dir.get()) != 0) {
        const int code = errno;
        return code == EINVAL || code == ENOTSUP ? 0 : code;
    }
    return 0;
}

}  // namespace

bool writeFileAtomically(const fs::path& target, FileContent& content, FileError* error,
                         const FileStamp* unchangedSince, SaveWarning* warning,
                         const std::function<bool()>* stopAsked) {
    const auto stop = [&] { return atomic::stopAsked(stopAsked); };
    const auto failStopped = [&] { return atomic::failInterrupted(error, target); };
    if (content.size() > kMaxFileBytes)
        return failBecause(error, FileFailure::TooLarge, "cannot save", target,
                           atomic::limitText("the new content is over", kMaxFileBytes),
                           textOf(EFBIG).local);
    const FileStamp* expected = unchangedSince && unchangedSince->valid ? unchangedSince : nullptr;
    Destination destination;
    if (!findDestination(target, destination, error) || !checkWritable(destination, target, error))
        return false;
    // A first, cheap look, so that a file changed long ago costs no write.
    if (expected && !stillUnchanged(destination.file, *expected, false, target, error))
        return false;

    atomic::removeStaleTemporaries(destination.file);
    Temporary temp;
    if (!createTemporary(destination.file, temp))
        return failWith(error, errno, FileFailure::WriteFailed,
                        "cannot create a temporary file beside", target);
    if (destination.exists) {
        if (int code = matchOwnerAndMode(temp.fd, destination.info))
            return failWith(error, code, FileFailure::WriteFailed,
                            "cannot give the new file the owner and permissions of", target);
    }
    int writeError = 0;  // kept at once: the content's own clean-up may touch errno
    bool stopped = false;
    EarlyWriteBack writeBack(temp.fd);
    const atomic::ContentOutcome written =
        atomic::writeContent(content, [&](const char* data, std::size_t size) {
            if (stop()) {
                stopped = true;
                return false;
            }
            if (writeAll(temp.fd, std::string_view(data, size))) {
                writeBack.wrote(size);
                return true;
            }
            writeError = errno;
            return false;
        });
    if (stopped) return failStopped();
    if (written == atomic::ContentOutcome::WriteFailed)
        return failWith(error, writeError, FileFailure::WriteFailed,
                        "cannot write the new content of", target);
    if (written == atomic::ContentOutcome::NotMade)
        return failBecause(error, FileFailure::WriteFailed, "cannot write the new content of",
                           target, "the new content could not be made whole");
    if (fsync(temp.fd) != 0)
        return failWith(error, errno, FileFailure::WriteFailed, "cannot flush", target);
    if (!temp.closeFile())
        return failWith(error, errno, FileFailure::WriteFailed, "cannot close the new copy of",
                        target);
    // The check that counts. Between it and the rename another program that
    // does not take our turns can still save the target, and that save is
    // then lost: POSIX has no rename that looks at what it replaces. The
    // window is one system call wide.
    Turn turn;
    if (expected && !turn.take(destination.file))
        return failBecause(error, FileFailure::Busy, "cannot save", target,
                           "another save of the file did not finish in time",
                           textOf(EWOULDBLOCK).local);
    if (expected && !stillUnchanged(destination.file, *expected, true, target, error)) return false;
    // The last moment a stop can take the save back.
    if (stop()) return failStopped();
    if (rename(temp.path.c_str(), destination.file.c_str()) != 0)
        return failWith(error, errno, FileFailure::WriteFailed, "cannot replace", target);
    temp.installed = true;
    const int flushError = flushFolderOf(destination.file);
    if (warning) {
        *warning = SaveWarning{};
        if (flushError != 0) {
            warning->folderNotFlushed = true;
            warning->systemText = textOf(flushError).local;
        }
    }
    return true;
}

bool checkBeforeWriting(const fs::path& target, FileError* error, const FileStamp* unchangedSince,
                        std::uint64_t bytesToWrite) {
    const FileStamp* expected = unchangedSince && unchangedSince->valid ? unchangedSince : nullptr;
    Destination destination;
    if (!findDestination(target, destination, error) || !checkWritable(destination, target, error))
        return false;
    if (expected && !stillUnchanged(destination.file, *expected, true, target, error)) return false;
    // The temporary file is made in the folder.
    const fs::path folder =
        destination.file.parent_path().empty() ? fs::path(".") : destination.file.parent_path();
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return failWith(error, errno, FileFailure::WriteFailed, "cannot write in the folder of",
                        target);
    // Another save of ours holds its turn on the file: a shared lock asked
    // for and let go at once, which no save waits on for long.
    const int fd = open(destination.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(fd);
        if (held)
            return failBecause(error, FileFailure::Busy, "cannot save", target,
                               "another save of the file is under way",
                               textOf(EWOULDBLOCK).local);
    }
    // The new content goes into a new file beside the old one.
    struct statvfs space {};
    if (bytesToWrite > 0 && statvfs(folder.c_str(), &space) == 0 &&
        static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < bytesToWrite)
        return failBecause(error, FileFailure::DiskFull, "cannot save", target,
                           "not enough free space on the disk for the new content",
                           textOf(ENOSPC).local);
    return true;
}

}  // namespace cobranth
