#include "file/WindowsReplace_win.h"

#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "file/FailureText.h"
#include "file/SiblingFiles.h"
#include "file/WindowsFile_win.h"

namespace cobranth::atomic {

namespace fs = std::filesystem;

Temporary::~Temporary() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!installed && !path.empty()) DeleteFileW(path.c_str());
}

bool Temporary::closeFile() {
    BOOL closed = CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    return closed != 0;
}

namespace {

// A name the volume refuses as too long. Wine reports a name too long for
// the Unix side as not found, in a folder we know is there.
bool nameTooLong(DWORD code, const fs::path& folder) {
    if (code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_INVALID_NAME) return true;
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return false;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool createTemporary(const fs::path& file, Temporary& temp) {
    const std::wstring name = file.filename().native();
    std::size_t fit = kNameLimit;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string token = uniqueToken(GetCurrentProcessId(), attempt);
        temp.path = file.parent_path() / siblingName<wchar_t>(name, token, ".tmp", fit);
        // WRITE_DAC for an access list carried over from the file it replaces.
        temp.handle = CreateFileW(temp.path.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool daclWorthCarrying(PSECURITY_DESCRIPTOR security) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!security || !GetSecurityDescriptorControl(security, &control, &revision)) return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted) || !present) return false;
    if (control & SE_DACL_PROTECTED) return true;
    if (!dacl) return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (GetAce(dacl, i, &ace) && (static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE) == 0)
            return true;
    }
    return false;
}

void carryOver(const Destination& destination, const Temporary& temp) {
    if (!destination.exists) return;
    Handle original(CreateFileW(destination.file.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!original.valid()) return;
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(original.get(), FileBasicInfo, &basic, sizeof basic)) {
        FILE_BASIC_INFO carried{};  // times of 0 stay as they are
        carried.CreationTime = basic.CreationTime;
        const DWORD kept = basic.FileAttributes & kKept;
        carried.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(temp.handle, FileBasicInfo, &carried, sizeof carried);
    }
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(original.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &dacl, nullptr, &security) != ERROR_SUCCESS)
        return;
    if (daclWorthCarrying(security)) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(security, &control, &revision);
        const SECURITY_INFORMATION which =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                           : UNPROTECTED_DACL_SECURITY_INFORMATION);
        SetSecurityInfo(temp.handle, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
    }
    LocalFree(security);
}

namespace {

using Clock = std::chrono::steady_clock;

// Our own writers into one file (threads, windows, the command-line tool)
// take turns from the last check to the rename: a named mutex for the file
// the stamp describes, by volume and file index, seen by every process of the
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

// Another program (a virus scanner, an indexer, the trading program itself)
// may hold the target for a moment. Windows refuses a rename over a file
// that is open, even with delete sharing, as an access denial: whether it is
// one, an open for deletion tells. Where that open is allowed, or refused
// for sharing, the file was held; refused as denied, it is a permission.
bool heldByAnother(DWORD code, const fs::path& file) {
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
        code == ERROR_USER_MAPPED_FILE)
        return true;
    if (code != ERROR_ACCESS_DENIED) return false;
    Handle probe(CreateFileW(file.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return probe.valid() || GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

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
            // Between this look and the rename another program can still
            // save the target, and that save is then lost: there is no rename
            // that looks at what it replaces. The window is one system call wide.
            const Look look =
                expected ? lookAgain(destination.file, *expected, true, code) : Look::Same;
            if (look == Look::Changed) return failChanged(error, target);
            if (look == Look::Same)
                code = MoveFileExW(temp.path.c_str(), destination.file.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                           ? ERROR_SUCCESS
                           : GetLastError();
        }
        if (code == ERROR_SUCCESS) {
            temp.installed = true;
            return true;
        }
        const bool held = heldByAnother(code, destination.file);
        if (held && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (held)
            return failBecause(error, FileFailure::Busy, "cannot replace", target, "",
                               systemMessage(ERROR_SHARING_VIOLATION, 0));
        return failWith(error, code, FileFailure::WriteFailed, "cannot replace", target);
    }
}

}  // namespace cobranth::atomic
