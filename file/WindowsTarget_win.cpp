/*
 * Works out which file a save will really replace, whether it may be replaced, and whether it is
 * still the file that was read. findDestination resolves the path given and fills a Destination,
 * which checkWritable then judges from the recorded attributes and link count without opening the
 * file again. Before each rename, install calls lookAgain on the resolved path if it has a stamp
 * to compare. Failures are reported under the path the caller gave, not the resolved one.
 */
#include "file/WindowsTarget_win.h"

#include "file/FailureText.h"
#include "file/SiblingFiles.h"
#include "file/StampCheck.h"
#include "file/WindowsFile_win.h"
#include "file/readWithin.h"

namespace cobranth::atomic {

namespace fs = std::filesystem;

namespace {

// A file that does not exist has no handle to ask for its path, so its folder is resolved and the
// name appended: for "a.xml" the folder is ".", and the result is that folder's full path plus
// "a.xml". If the folder cannot be opened or named, the target stays as given. `exists` is not
// touched, so `found` must arrive with its default of false.
bool findNewDestination(const fs::path& target, Destination& found) {
    const fs::path folder = target.parent_path().empty() ? fs::path(L".") : target.parent_path();
    Handle handle(openAttributes(folder.c_str()));
    std::wstring real = handle.valid() ? finalPathOf(handle.get()) : std::wstring();
    found.file = real.empty() ? target : fs::path(real) / target.filename();
    return true;
}

bool failLoop(FileError* error, const fs::path& target, DWORD code) {
    return failBecause(error, FileFailure::NotAFile, "cannot save", target,
                       "its symbolic links form a loop", systemMessage(code, 0));
}

bool failNotAFile(FileError* error, const fs::path& target) {
    return failBecause(error, FileFailure::NotAFile, "cannot save", target,
                       "it is not a regular file");
}

}  // namespace

bool isDevice(const fs::path& target) {
    using IsDosDeviceName = ULONG(WINAPI*)(PCWSTR);
    // Looked up once, at run time; if the export is absent the pointer is null and the two tests
    // below decide alone.
    static const auto isDosDeviceName = reinterpret_cast<IsDosDeviceName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlIsDosDeviceName_U")));
    if (isDosDeviceName && isDosDeviceName(target.c_str()) != 0) return true;
    const std::wstring& name = target.native();
    if (name.rfind(L"\\\\.\\", 0) == 0) return true;
    // Access 0 asks for neither reading nor writing, and backup semantics lets a folder open too;
    // a folder counts as a disk file here. A name that does not open is no device.
    Handle handle(CreateFileW(target.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle.valid() && GetFileType(handle.get()) != FILE_TYPE_DISK;
}

// Looks twice: first at the name itself, which shows whether it is a link, then through an open
// that follows links. `found` is filled only on success.
bool findDestination(const fs::path& target, Destination& found, FileError* error) {
    if (isDevice(target)) return failNotAFile(error, target);
    for (int tries = 0;; ++tries) {
        const DWORD own = GetFileAttributesW(target.c_str());  // a link's own, on Windows
        if (own == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = GetLastError();
            // Only a missing name means a new file. A missing folder gives ERROR_PATH_NOT_FOUND
            // and fails below.
            if (code == ERROR_FILE_NOT_FOUND) return findNewDestination(target, found);
            if (code == ERROR_CANT_RESOLVE_FILENAME || code == ERROR_TOO_MANY_LINKS)
                return failLoop(error, target, code);
            return failWith(error, code, FileFailure::WriteFailed, "cannot reach", target);
        }
        const bool link = (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        Handle handle(openAttributes(target.c_str()));  // follows links
        BY_HANDLE_FILE_INFORMATION info{};
        if (handle.valid() && GetFileInformationByHandle(handle.get(), &info)) {
            std::wstring real = finalPathOf(handle.get());
            // Falling back to the target is right for a plain file, but for a link the rename
            // would replace the link itself.
            if (real.empty() && link)
                return failBecause(error, FileFailure::WriteFailed, "cannot save", target,
                                   "cannot tell which file the link leads to");
            found.file = real.empty() ? target : fs::path(real);
            found.exists = true;
            found.attributes = info.dwFileAttributes;
            found.links = info.nNumberOfLinks;
            return true;
        }
        const DWORD code = GetLastError();
        const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        // Gone between the two looks (another writer's rename): look again.
        if (missing && !link && tries < 3) continue;
        if (missing && link)
            return failBecause(error, FileFailure::NotFound, "cannot save", target,
                               "it is a symbolic link to a file that does not exist",
                               systemMessage(code, 0));
        if (code == ERROR_CANT_RESOLVE_FILENAME || code == ERROR_TOO_MANY_LINKS)
            return failLoop(error, target, code);
        return failWith(error, code, FileFailure::WriteFailed, "cannot reach", target);
    }
}

bool checkWritable(const Destination& found, const fs::path& target, FileError* error) {
    if (!found.exists) return checkNoBackupRemains(found.file, target, error);
    // Comes before the read-only test because Windows sets that bit on some folders too.
    if (found.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failBecause(error, FileFailure::NotAFile, "cannot save", target, "it is a folder");
    // The user marked it read-only; that is a refusal, not something to undo.
    if (found.attributes & FILE_ATTRIBUTE_READONLY)
        return failBecause(error, FileFailure::ReadOnly, "cannot save", target,
                           "the file is read-only", systemMessage(ERROR_FILE_READ_ONLY, 0));
    // A rename would split it from its other names, which keep the old bytes.
    if (found.links > 1)
        return failBecause(error, FileFailure::HardLinked, "cannot save", target, "");
    return true;
}

// Stamp and bytes are taken from one handle, so both describe the same file even if the name is
// replaced meanwhile.
Look lookAgain(const fs::path& file, const FileStamp& stamp, bool readContent, DWORD& code) {
    Handle handle(readContent ? CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                              : openAttributes(file.c_str()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) {
        code = GetLastError();
        // A vanished file is a change, which ends install at once; other errors are Failed, and
        // install retries those that mean the file is held.
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Look::Changed
                                                                            : Look::Failed;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Look::Changed;
    const StampMatch match = matchStamp(stamp, stampOf(handle.get(), info));
    if (match == StampMatch::Changed) return Look::Changed;
    // Past this line the stamp alone could not decide, so the content hash does.
    if (match == StampMatch::Same || !readContent) return Look::Same;
    std::uint64_t hash = 0;
    if (!hashStream(HandleReader(handle.get(), code), hash)) return Look::Failed;
    return hash == stamp.contentHash ? Look::Same : Look::Changed;
}

bool failChanged(FileError* error, const fs::path& target) {
    return failBecause(error, FileFailure::Changed, "cannot save", target,
                       "another program changed or replaced the file since it was read");
}

}  // namespace cobranth::atomic
