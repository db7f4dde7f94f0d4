// Windows: temporary file beside the target (CREATE_NEW), checked writes,
// FlushFileBuffers, checked close, then ReplaceFileW, which keeps the
// original's security and attributes, or MoveFileExW for a new file.
// W functions only, paths as the path's own wide string.
#include <windows.h>

#include <chrono>
#include <new>
#include <random>
#include <thread>

#include "xml/AtomicFile.h"

namespace cobranth {

namespace fs = std::filesystem;

namespace {

std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)  // no English messages installed: the user's language then
        length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    std::string utf8 = fs::path(message).u8string();
    return utf8.empty() ? "error " + std::to_string(error) : utf8;
}

bool fail(FileError* error, const char* what, const fs::path& file, const std::string& why) {
    if (error) {
        error->reason = std::string(what) + " " + file.u8string() + ": " + why;
        if (error->failure == FileFailure::None) error->failure = FileFailure::WriteFailed;
    }
    return false;
}

bool fail(FileError* reason, const char* what, const fs::path& file, DWORD error) {
    return fail(reason, what, file, systemMessage(error));
}

// target's name + ".cobranth-XXXXXX" + `ending`, not yet used in the folder.
std::wstring uniqueName(const fs::path& target, const wchar_t* ending) {
    static std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId()};
    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring name = target.native() + L".cobranth-";
    for (int i = 0; i < 6; ++i) name += digits[random() % 36];
    return name + ending;
}

HANDLE createTemporary(const fs::path& target, std::wstring& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = uniqueName(target, L".tmp");
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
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

// Another program (a virus scanner, an indexer, the trading program itself)
// may hold the target for a moment; such errors are worth a short wait.
bool isSharingError(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Swaps `temp` in for the existing `target`. The original is first renamed
// to a backup name so that, whatever step fails, we know where it is and can
// put it back: the target name never ends up missing.
DWORD replaceExisting(const fs::path& target, const std::wstring& temp) {
    std::wstring backup = uniqueName(target, L".bak");
    if (ReplaceFileW(target.c_str(), temp.c_str(), backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
        DeleteFileW(backup.c_str());
        return ERROR_SUCCESS;
    }
    DWORD error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The original now sits at the backup name and the new bytes are
        // still under the temporary name: finish the move, or restore.
        if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            DeleteFileW(backup.c_str());
            return ERROR_SUCCESS;
        }
        error = GetLastError();
        MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    // ERROR_UNABLE_REMOVE_REPLACED, ERROR_UNABLE_TO_MOVE_REPLACEMENT (with a
    // backup name given) and all others: both files still have their names.
    return error;
}

}  // namespace

bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.valid == b.valid && a.volume == b.volume && a.fileId == b.fileId && a.size == b.size &&
           a.modified == b.modified;
}

bool writeFileAtomically(const fs::path& target, std::string_view bytes, FileError* reason,
                         const FileStamp* /*unchangedSince*/) {
    DWORD attributes = GetFileAttributesW(target.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        return fail(reason, "cannot reach", target, GetLastError());
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(reason, "cannot write", target, "it is a folder");
    // The user marked it read-only; that is a refusal, not something to undo.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return fail(reason, "cannot write", target, "the file is read-only");

    std::wstring temp;
    HANDLE file = createTemporary(target, temp);
    if (file == INVALID_HANDLE_VALUE)
        return fail(reason, "cannot create a temporary file beside", target, GetLastError());
    auto abandon = [&](const char* what, const fs::path& name, DWORD error) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        DeleteFileW(temp.c_str());
        return fail(reason, what, name, error);
    };
    if (!writeAll(file, bytes)) return abandon("cannot write", temp, GetLastError());
    if (!FlushFileBuffers(file)) return abandon("cannot flush", temp, GetLastError());
    BOOL closed = CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!closed) return abandon("cannot close", temp, GetLastError());

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    for (;;) {
        DWORD error;
        if (exists) {
            error = replaceExisting(target, temp);
            // Gone since we looked: then it is a new file after all.
            if (error == ERROR_FILE_NOT_FOUND &&
                GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
                exists = false;
                continue;
            }
        } else {
            error = MoveFileExW(temp.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                        ? ERROR_SUCCESS
                        : GetLastError();
        }
        if (error == ERROR_SUCCESS) {
            // ReplaceFileW keeps these on Windows but not under Wine; set
            // them again where they were lost. The bytes are in place either way.
            constexpr DWORD kKept =
                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
            DWORD now = GetFileAttributesW(target.c_str());
            if (exists && now != INVALID_FILE_ATTRIBUTES && (now & kKept) != (attributes & kKept))
                SetFileAttributesW(target.c_str(), (now & ~kKept) | (attributes & kKept));
            return true;
        }
        if (!isSharingError(error) || Clock::now() >= deadline)
            return abandon("cannot replace", target, error);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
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
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(reason, "cannot read", file, "it is a folder");
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(reason, "cannot open", file, GetLastError());
    std::string result;
    DWORD error = ERROR_SUCCESS;
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        error = ERROR_INVALID_FUNCTION;
    } else {
        try {  // a file too large for memory is a failed read, not an exception
            result.reserve(static_cast<std::size_t>(size.QuadPart));
            char buffer[1 << 16];
            for (;;) {
                DWORD got = 0;
                if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
                    error = GetLastError();
                    break;
                }
                if (got == 0) break;
                result.append(buffer, got);
            }
        } catch (const std::bad_alloc&) {
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    CloseHandle(handle);
    if (error != ERROR_SUCCESS) return fail(reason, "cannot read", file, error);
    content = std::move(result);
    return true;
}

}  // namespace

}  // namespace cobranth
