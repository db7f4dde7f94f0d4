#pragma once
// What the Windows parts of the file layer share: handles, the system's
// messages and the failure kind of each error code, a file's stamp. W
// functions only, paths as the path's own wide string. Private to file/.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "file/AtomicFile.h"
#include "file/FailureText.h"

namespace cobranth::atomic {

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

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
inline constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

// The system's text for `code` in `language` (0: the user's), without the
// trailing full stop and line break; empty when there is none.
std::string systemMessage(DWORD code, DWORD language);

// The failure kind of a system error code; `otherwise` for codes of no kind.
FileFailure classify(DWORD code, FileFailure otherwise);

// Fills `error` from a system error code: its kind, and the system's English
// and local texts.
bool failWith(FileError* error, DWORD code, FileFailure otherwise, const char* what,
              const std::filesystem::path& file);

// Opens for the file's attributes only: needs no share mode of its holder.
HANDLE openAttributes(const wchar_t* path);

// readWithin's and hashStream's reader over a handle; keeps the error aside.
class HandleReader {
public:
    HandleReader(HANDLE handle, DWORD& error) : handle_(handle), error_(error) {}
    long long operator()(char* into, std::size_t room) const;

private:
    HANDLE handle_;
    DWORD& error_;
};

// The stamp of an open file from what GetFileInformationByHandle gave, with
// its change time where the file system keeps one.
FileStamp stampOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info);

std::int64_t nowInFileTime();

// The path the system itself has for an open file ("\\?\C:\..."), after every
// link; empty where it cannot tell (some network and virtual drives).
std::wstring finalPathOf(HANDLE handle);

}  // namespace cobranth::atomic
