// Windows: temporary file beside the target (CREATE_NEW), checked writes,
// FlushFileBuffers, checked close, then ReplaceFileW, which keeps the
// original's security and attributes, or MoveFileExW for a new file.
// W functions only, paths as the path's own wide string.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "file/AtomicFileCommon.h"

namespace cobranth {

namespace fs = std::filesystem;
using atomic::failBecause;

namespace {

// ---- Messages ---------------------------------------------------------------

std::string utf8Of(std::wstring_view text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                            size, nullptr, nullptr);
    return utf8;
}

// The system's text for `code` in `language` (0: the user's), without the
// trailing full stop and line break; empty when there is none.
std::string systemMessage(DWORD code, DWORD language) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    if (text) LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
            message.back() == L'.' || message.back() == L'\x3002'))  // 。
        message.pop_back();
    return utf8Of(message);
}

struct CodeKind {
    DWORD code;
    FileFailure failure;
};
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, missing from MinGW
constexpr CodeKind kCodeKinds[] = {
    {ERROR_FILE_NOT_FOUND, FileFailure::NotFound},
    {ERROR_PATH_NOT_FOUND, FileFailure::NotFound},
    {ERROR_INVALID_DRIVE, FileFailure::NotFound},
    {ERROR_BAD_NETPATH, FileFailure::NotFound},
    {ERROR_BAD_NET_NAME, FileFailure::NotFound},
    {ERROR_CANT_RESOLVE_FILENAME, FileFailure::NotAFile},  // a loop of links
    {ERROR_ACCESS_DENIED, FileFailure::AccessDenied},
    {ERROR_WRITE_PROTECT, FileFailure::ReadOnly},
    {ERROR_FILE_READ_ONLY, FileFailure::ReadOnly},
    {ERROR_SHARING_VIOLATION, FileFailure::Busy},
    {ERROR_LOCK_VIOLATION, FileFailure::Busy},
    {ERROR_USER_MAPPED_FILE, FileFailure::Busy},
    {ERROR_DISK_FULL, FileFailure::DiskFull},
    {ERROR_HANDLE_DISK_FULL, FileFailure::DiskFull},
    {kDiskQuotaExceeded, FileFailure::DiskFull},
    {ERROR_FILE_TOO_LARGE, FileFailure::TooLarge},
    {ERROR_NOT_ENOUGH_MEMORY, FileFailure::OutOfMemory},
    {ERROR_OUTOFMEMORY, FileFailure::OutOfMemory},
};

FileFailure classify(DWORD code, FileFailure otherwise) {
    for (const CodeKind& kind : kCodeKinds)
        if (kind.code == code) return kind.failure;
    return otherwise;
}

// English where the system has English messages (not on every Chinese
// Windows): else the kind's own phrase and the number.
atomic::SystemText textOf(DWORD code, FileFailure failure) {
    atomic::SystemText text;
    text.english = systemMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.english.empty())
        text.english =
            std::string(atomic::describe(failure)) + " (error " + std::to_string(code) + ")";
    text.local = systemMessage(code, 0);
    return text;
}

bool failWith(FileError* error, DWORD code, FileFailure otherwise, const char* what,
              const fs::path& file) {
    const FileFailure failure = classify(code, otherwise);
    return atomic::fail(error, failure, what, file, textOf(code, failure));
}

// ---- Small pieces -----------------------------------------------------------

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens for the file's attributes only: needs no share mode of its holder.
HANDLE openAttributes(const wchar_t* path) {
    return CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// readWithin's and hashStream's reader over a handle; keeps the error aside.
auto readerOf(HANDLE handle, DWORD& error) {
    return [handle, &error](char* into, std::size_t room) -> long long {
        DWORD got = 0;
        DWORD part = static_cast<DWORD>(room < (1u << 30) ? room : (1u << 30));
        if (!ReadFile(handle, into, part, &got, nullptr)) {
            error = GetLastError();
            return -1;
        }
        return got;
    };
}

std::uint64_t join(DWORD high, DWORD low) { return std::uint64_t{high} << 32 | low; }

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileStamp stamp;
    stamp.valid = true;
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.fileId = join(info.nFileIndexHigh, info.nFileIndexLow);
    stamp.size = join(info.nFileSizeHigh, info.nFileSizeLow);
    stamp.modified = static_cast<std::int64_t>(
        join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    return stamp;
}

std::int64_t nowInFileTime() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>(join(now.dwHighDateTime, now.dwLowDateTime));
}

constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

}  // namespace

bool readWholeFile(const fs::path& file, std::string& content, FileError* error, FileStamp* stamp,
                   std::size_t maxBytes) {
    if (stamp) *stamp = FileStamp{};
    Handle handle(CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        const DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return failBecause(error, FileFailure::NotAFile, "cannot read", file, "it is a folder");
        return failWith(error, code, FileFailure::ReadFailed, "cannot open", file);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return failBecause(error, FileFailure::NotAFile, "cannot read", file,
                           "it is not a regular file");
    FileStamp taken = stampOf(info);
    // Refused before a byte is read or a byte of memory taken.
    if (taken.size > maxBytes)
        return failBecause(error, FileFailure::TooLarge, "cannot read", file,
                           atomic::limitText("it is larger than", maxBytes),
                           systemMessage(ERROR_FILE_TOO_LARGE, 0));
    const bool doubtful =
        atomic::modifiedTooRecently(taken.modified, nowInFileTime(), kFileTimeUnitsPerSecond);

    DWORD readError = ERROR_SUCCESS;
    switch (atomic::readStamped(readerOf(handle.get(), readError), taken, doubtful, maxBytes,
                                content, stamp)) {
        case atomic::ReadOutcome::Done:
            return true;
        case atomic::ReadOutcome::TooLarge:
            return failBecause(error, FileFailure::TooLarge, "cannot read", file,
                               atomic::limitText("it grew past", maxBytes) + " while being read",
                               systemMessage(ERROR_FILE_TOO_LARGE, 0));
        case atomic::ReadOutcome::OutOfMemory:
            return failWith(error, ERROR_NOT_ENOUGH_MEMORY, FileFailure::ReadFailed, "cannot read",
                            file);
        case atomic::ReadOutcome::Failed:
            return failWith(error, readError, FileFailure::ReadFailed, "cannot read", file);
    }
    return false;
}

namespace {

// ---- Writing: the file to replace -------------------------------------------

// The path the system itself has for an open file ("\\?\C:\..."), after every
// link; empty where it cannot tell (some network and virtual drives).
std::wstring finalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);  // too small: `length` is the size it needs
    }
    return {};
}

// The file a save replaces, by the name the system resolves it to: through a
// symbolic link to the file it points to, so that the link stays a link; the
// long form of the name also lifts MAX_PATH for the names made beside it.
struct Destination {
    fs::path file;
    bool exists = false;
    DWORD attributes = 0;  // of the file itself, not of a link to it
};

bool findNewDestination(const fs::path& target, Destination& found) {
    const fs::path folder = target.parent_path().empty() ? fs::path(L".") : target.parent_path();
    Handle handle(openAttributes(folder.c_str()));
    std::wstring real = handle.valid() ? finalPathOf(handle.get()) : std::wstring();
    found.file = real.empty() ? target : fs::path(real) / target.filename();
    return true;
}

bool findDestination(const fs::path& target, Destination& found, FileError* error) {
    for (int tries = 0;; ++tries) {
        const DWORD own = GetFileAttributesW(target.c_str());  // a link's own, on Windows
        if (own == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_NOT_FOUND) return findNewDestination(target, found);
            return failWith(error, code, FileFailure::WriteFailed, "cannot reach", target);
        }
        const bool link = (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        Handle handle(openAttributes(target.c_str()));  // follows links
        BY_HANDLE_FILE_INFORMATION info{};
        if (handle.valid() && GetFileInformationByHandle(handle.get(), &info)) {
            std::wstring real = finalPathOf(handle.get());
            if (real.empty() && link)
                return failBecause(error, FileFailure::WriteFailed, "cannot save", target,
                                   "cannot tell which file the link leads to");
            found.file = real.empty() ? target : fs::path(real);
            found.exists = true;
            found.attributes = info.dwFileAttributes;
            return true;
        }
        const DWORD code = GetLastError();
        const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        // Gone between the two looks (another writer's swap, which under Wine
        // is two renames): look again.
        if (missing && !link && tries < 3) continue;
        if (missing && link)
            return failBecause(error, FileFailure::NotFound, "cannot save", target,
                               "it is a symbolic link to a file that does not exist",
                               systemMessage(code, 0));
        if (code == ERROR_CANT_RESOLVE_FILENAME)
            return failBecause(error, FileFailure::NotAFile, "cannot save", target,
                               "its symbolic links form a loop", systemMessage(code, 0));
        return failWith(error, code, FileFailure::WriteFailed, "cannot reach", target);
    }
}

bool checkWritable(const Destination& found, const fs::path& target, FileError* error) {
    if (!found.exists) return true;
    if (found.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failBecause(error, FileFailure::NotAFile, "cannot save", target, "it is a folder");
    // The user marked it read-only; that is a refusal, not something to undo.
    if (found.attributes & FILE_ATTRIBUTE_READONLY)
        return failBecause(error, FileFailure::ReadOnly, "cannot save", target,
                           "the file is read-only", systemMessage(ERROR_FILE_READ_ONLY, 0));
    return true;
}

enum class Look { Same, Changed, Failed };

// Whether `file` is still the file of `stamp`; with `readContent` and a stamp
// that carries a hash, its bytes are read and compared too. Failed leaves the
// error in `code` (a holder without read sharing is worth a retry).
Look lookAgain(const fs::path& file, const FileStamp& stamp, bool readContent, DWORD& code) {
    readContent = readContent && stamp.contentHashed;
    Handle handle(readContent ? CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                              : openAttributes(file.c_str()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) {
        code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Look::Changed
                                                                            : Look::Failed;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !atomic::sameFileAndTime(stamp, stampOf(info)))
        return Look::Changed;
    if (!readContent) return Look::Same;
    std::uint64_t hash = 0;
    if (!atomic::hashStream(readerOf(handle.get(), code), hash)) return Look::Failed;
    return hash == stamp.contentHash ? Look::Same : Look::Changed;
}

bool failChanged(FileError* error, const fs::path& target) {
    return failBecause(error, FileFailure::Changed, "cannot save", target,
                       "another program changed or replaced the file since it was read");
}

}  // namespace

namespace {

// ---- Writing: the temporary file --------------------------------------------

// NTFS, exFAT and FAT allow 255 UTF-16 units in one name.
constexpr std::size_t kNameLimit = 255;

fs::path besideFile(const fs::path& file, const char* ending, std::size_t fit, unsigned attempt) {
    const std::wstring name = file.filename().native();
    std::string token = atomic::uniqueToken(GetCurrentProcessId(), attempt);
    return file.parent_path() / atomic::siblingName<wchar_t>(name, token, ending, fit);
}

// The new content under a temporary name; removed on every way out unless
// it was moved into place.
struct Temporary {
    HANDLE handle = INVALID_HANDLE_VALUE;
    fs::path path;
    bool installed = false;

    ~Temporary() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (!installed && !path.empty()) DeleteFileW(path.c_str());
    }
    bool closeFile() {
        BOOL closed = CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return closed != 0;
    }
};

// A name the volume refuses as too long. Wine reports a name too long for
// the Unix side as not found, in a folder we know is there.
bool nameTooLong(DWORD code, const fs::path& folder) {
    if (code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_INVALID_NAME) return true;
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return false;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the temporary file beside `file` (CREATE_NEW, so never someone
// else's). False with the error as GetLastError.
bool createTemporary(const fs::path& file, Temporary& temp) {
    std::size_t fit = kNameLimit;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temp.path = besideFile(file, ".tmp", fit, attempt);
        temp.handle = CreateFileW(temp.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temp.handle != INVALID_HANDLE_VALUE) return true;
        const DWORD code = GetLastError();
        temp.path.clear();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
        if (fit > 32 && nameTooLong(code, file.parent_path())) {
            fit -= 16;
            continue;
        }
        SetLastError(code);
        return false;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    constexpr std::size_t kChunk = 1 << 24;  // WriteFile takes a DWORD count
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD part = static_cast<DWORD>(std::min(kChunk, bytes.size() - done));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, part, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        done += written;
    }
    return true;
}

// ---- Writing: the swap --------------------------------------------------------

// Another program (a virus scanner, an indexer, the trading program itself)
// may hold the target for a moment; such errors are worth a short wait.
bool isSharingError(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED || error == ERROR_USER_MAPPED_FILE;
}

// Swaps `temp` in for the existing `file`. The original is first renamed
// to a backup name so that, whatever step fails, we know where it is and can
// put it back: the name never ends up missing.
DWORD replaceExisting(const fs::path& file, const fs::path& temp) {
    const fs::path backup = besideFile(file, ".bak", kNameLimit, 0);
    if (ReplaceFileW(file.c_str(), temp.c_str(), backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
        DeleteFileW(backup.c_str());
        return ERROR_SUCCESS;
    }
    DWORD error = GetLastError();
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // ERROR_UNABLE_REMOVE_REPLACED, ERROR_UNABLE_TO_MOVE_REPLACEMENT (with
        // a backup name given) and all others: both files still have their names.
        return error;
    }
    // The original now sits at the backup name and the new bytes are still
    // under the temporary name: finish the move, or restore.
    if (MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(backup.c_str());
        return ERROR_SUCCESS;
    }
    error = GetLastError();
    // Another writer's whole file took the free name in between (under Wine,
    // whose ReplaceFileW is two renames, writers into one file meet here).
    const bool raced = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    if (!MoveFileExW(backup.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD restore = GetLastError();
        if (restore != ERROR_ALREADY_EXISTS && restore != ERROR_FILE_EXISTS)
            return error;  // the original stays whole under the backup name
        // That writer's file replaced the original, whose copy here is stale.
        DeleteFileW(backup.c_str());
    }
    // Both ways the name holds a whole file again: try again over it, as the
    // later of two writers.
    return raced ? ERROR_SHARING_VIOLATION : error;
}

// ReplaceFileW keeps these on Windows but not under Wine; set them again where
// they were lost. The bytes are in place either way.
void restoreAttributes(const fs::path& file, DWORD before) {
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    DWORD now = GetFileAttributesW(file.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & kKept) != (before & kKept))
        SetFileAttributesW(file.c_str(), (now & ~kKept) | (before & kKept));
}

using Clock = std::chrono::steady_clock;

// Our own writers into one file (threads, windows, the command-line tool)
// take turns from the last check to the swap: a named mutex for the file the
// stamp describes, by volume and file index, seen by every process of the
// session. The one that comes second then sees the first one's file and fails
// with Changed instead of replacing it unseen. The file itself is not locked:
// other programs are not held back.
class Turn {
public:
    ~Turn() {
        if (!mutex_) return;
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
    // False when another writer kept its turn past `deadline`. Where no mutex
    // can be made, the check goes on without a turn.
    bool take(const FileStamp& stamp, Clock::time_point deadline) {
        std::wstring name = L"Local\\cobranth-save-";
        for (std::uint64_t part : {stamp.volume, stamp.fileId}) {
            for (int shift = 60; shift >= 0; shift -= 4)
                name += L"0123456789abcdef"[part >> shift & 15];
            name += L'-';
        }
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (!mutex) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const DWORD wait =
            WaitForSingleObject(mutex, left.count() > 0 ? static_cast<DWORD>(left.count()) : 0);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {  // abandoned: its holder died
            mutex_ = mutex;
            return true;
        }
        CloseHandle(mutex);
        return false;
    }

private:
    HANDLE mutex_ = nullptr;
};

// One try at putting `temp` in place of the destination: ERROR_SUCCESS or
// the error.
DWORD swapIn(Destination& destination, const fs::path& temp) {
    for (;;) {
        if (!destination.exists)
            return MoveFileExW(temp.c_str(), destination.file.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? ERROR_SUCCESS
                       : GetLastError();
        const DWORD code = replaceExisting(destination.file, temp);
        // Gone since we looked: then it is a new file after all. (Back
        // already: another writer's swap was half done; the caller waits.)
        if (code != ERROR_FILE_NOT_FOUND ||
            GetFileAttributesW(destination.file.c_str()) != INVALID_FILE_ATTRIBUTES)
            return code;
        destination.exists = false;
    }
}

// Puts the temporary file in place, retrying for about two seconds while
// another program holds the target. The stamp, when given, is checked before
// every try, in our writers' turn. Between that check and the swap another
// program can still save the target, and that save is then lost: there is no
// replace that looks at what it replaces. The window is one system call wide.
bool install(Destination& destination, Temporary& temp, const fs::path& target,
             const FileStamp* expected, FileError* error) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    for (;;) {
        DWORD code = ERROR_SUCCESS;
        {
            Turn turn;
            if (expected && !turn.take(*expected, deadline))
                return failBecause(error, FileFailure::Busy, "cannot save", target,
                                   "another save of the file did not finish in time",
                                   systemMessage(ERROR_LOCK_VIOLATION, 0));
            const Look look =
                expected ? lookAgain(destination.file, *expected, true, code) : Look::Same;
            if (look == Look::Changed) return failChanged(error, target);
            if (look == Look::Same) code = swapIn(destination, temp.path);
        }
        if (code == ERROR_SUCCESS) {
            temp.installed = true;
            if (destination.exists) restoreAttributes(destination.file, destination.attributes);
            return true;
        }
        if (!(isSharingError(code) || code == ERROR_FILE_NOT_FOUND) || Clock::now() >= deadline)
            return failWith(error, code, FileFailure::WriteFailed, "cannot replace", target);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

bool writeFileAtomically(const fs::path& target, FileContent& content, FileError* error,
                         const FileStamp* unchangedSince) {
    if (content.size() > kMaxFileBytes)
        return failBecause(error, FileFailure::TooLarge, "cannot save", target,
                           atomic::limitText("the new content is over", kMaxFileBytes),
                           systemMessage(ERROR_FILE_TOO_LARGE, 0));
    const FileStamp* expected = unchangedSince && unchangedSince->valid ? unchangedSince : nullptr;
    Destination destination;
    if (!findDestination(target, destination, error) || !checkWritable(destination, target, error))
        return false;
    // A first, cheap look, so that a file changed long ago costs no write.
    DWORD code = ERROR_SUCCESS;
    if (expected && lookAgain(destination.file, *expected, false, code) == Look::Changed)
        return failChanged(error, target);

    Temporary temp;
    if (!createTemporary(destination.file, temp))
        return failWith(error, GetLastError(), FileFailure::WriteFailed,
                        "cannot create a temporary file beside", target);
    DWORD writeError = ERROR_SUCCESS;  // kept at once: the content's clean-up may touch it
    const atomic::ContentOutcome written =
        atomic::writeContent(content, [&](const char* data, std::size_t size) {
            if (writeAll(temp.handle, std::string_view(data, size))) return true;
            writeError = GetLastError();
            return false;
        });
    if (written == atomic::ContentOutcome::WriteFailed)
        return failWith(error, writeError, FileFailure::WriteFailed,
                        "cannot write the new content of", target);
    if (written == atomic::ContentOutcome::NotMade)
        return failBecause(error, FileFailure::WriteFailed, "cannot write the new content of",
                           target, "the new content could not be made whole");
    if (!FlushFileBuffers(temp.handle))
        return failWith(error, GetLastError(), FileFailure::WriteFailed, "cannot flush", target);
    if (!temp.closeFile())
        return failWith(error, GetLastError(), FileFailure::WriteFailed,
                        "cannot close the new copy of", target);
    return install(destination, temp, target, expected, error);
}

}  // namespace cobranth
