/*
 * Wraps the Windows calls the file code shares: error codes become a failure kind with an English
 * and a local message, and open handles yield bytes, stamps and final paths. failWith joins the
 * error half, taking the kind from classify and passing it to textOf, which needs it when the
 * system has no English text.
 */
#include "file/WindowsFile_win.h"

namespace cobranth::atomic {

namespace fs = std::filesystem;

namespace {

std::string utf8Of(std::wstring_view text) {
    if (text.empty()) return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and a failed conversion gives an empty string.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                            size, nullptr, nullptr);
    return utf8;
}

struct CodeKind {
    DWORD code;
    FileFailure failure;
};
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, missing from MinGW
// Codes not listed here keep the kind the caller passes to classify, so a new entry changes the
// result for every operation that can meet that code.
constexpr CodeKind kCodeKinds[] = {
    {ERROR_FILE_NOT_FOUND, FileFailure::NotFound},
    {ERROR_PATH_NOT_FOUND, FileFailure::NotFound},
    {ERROR_INVALID_DRIVE, FileFailure::NotFound},
    {ERROR_BAD_NETPATH, FileFailure::NotFound},
    {ERROR_BAD_NET_NAME, FileFailure::NotFound},
    {ERROR_CANT_RESOLVE_FILENAME, FileFailure::NotAFile},  // a loop of links
    {ERROR_TOO_MANY_LINKS, FileFailure::NotAFile},         // the same, under Wine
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

// English where the system has English messages (not on every Chinese
// Windows): else the kind's own phrase and the number.
SystemText textOf(DWORD code, FileFailure failure) {
    SystemText text;
    text.english = systemMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.english.empty())
        text.english =
            std::string(englishPhrase(failure)) + " (error " + std::to_string(code) + ")";
    text.local = systemMessage(code, 0);
    return text;
}

// Widened before the shift, which would otherwise lose the high half: high 1 and low 5 give
// 4294967301.
std::uint64_t join(DWORD high, DWORD low) { return std::uint64_t{high} << 32 | low; }

}  // namespace

std::string systemMessage(DWORD code, DWORD language) {
    wchar_t* text = nullptr;
    // The system allocates the text, hence the address passed as a buffer and the LocalFree below.
    // Inserts such as %1 are left as they stand because no arguments are given. On failure the
    // pointer stays null and the length 0, and the empty result makes textOf use its own phrase.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    if (text) LocalFree(text);
    // The message ends up inside a longer line, so "Access is denied." with its line break becomes
    // "Access is denied".
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
            message.back() == L'.' || message.back() == L'\x3002'))  // 。
        message.pop_back();
    return utf8Of(message);
}

FileFailure classify(DWORD code, FileFailure otherwise) {
    for (const CodeKind& kind : kCodeKinds)
        if (kind.code == code) return kind.failure;
    return otherwise;
}

// Takes the code as an argument, so callers must fetch it before any other call can replace it.
bool failWith(FileError* error, DWORD code, FileFailure otherwise, const char* what,
              const fs::path& file) {
    const FileFailure failure = classify(code, otherwise);
    return fail(error, failure, what, file, textOf(code, failure));
}

// Asks for attributes alone, which works even where another program denies sharing for reading.
// The backup flag lets folders open too. The caller must close the handle.
HANDLE openAttributes(const wchar_t* path) {
    return CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

long long HandleReader::operator()(char* into, std::size_t room) const {
    DWORD got = 0;
    // ReadFile counts in 32 bits: a room of 4 GiB would be cast to 0 and look like the end of the
    // file. At most 1 GiB is read per call, so the caller has to loop.
    DWORD part = static_cast<DWORD>(room < (1u << 30) ? room : (1u << 30));
    if (!ReadFile(handle_, into, part, &got, nullptr)) {
        error_ = GetLastError();
        return -1;
    }
    // 0 means the end of the file, distinct from the -1 of an error.
    return got;
}

// `info` must come from the same handle, or the change time would belong to another file.
FileStamp stampOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
    FileStamp stamp;
    stamp.valid = true;
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.fileId = join(info.nFileIndexHigh, info.nFileIndexLow);
    stamp.size = join(info.nFileSizeHigh, info.nFileSizeLow);
    stamp.modified = static_cast<std::int64_t>(
        join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    // 0, as FAT gives, or no answer: unknown.
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        stamp.changed = basic.ChangeTime.QuadPart;
    return stamp;
}

// Same unit and epoch as FileStamp::modified, so the two can be subtracted directly.
std::int64_t nowInFileTime() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>(join(now.dwHighDateTime, now.dwLowDateTime));
}

std::wstring finalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    // Bounded, because a rename between two calls can make the path longer again. After four tries
    // the result is empty, as for an error.
    for (int tries = 0; tries < 4; ++tries) {
        DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        // On success the length leaves out the terminator, when too small it includes it. A path
        // of 300 characters returns 301 for the first 260, then 300 for the buffer of 301.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);  // too small: `length` is the size it needs
    }
    return {};
}

}  // namespace cobranth::atomic
