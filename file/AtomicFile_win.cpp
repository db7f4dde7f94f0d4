// Windows: temporary file beside the target (CREATE_NEW), checked writes,
// what the old file had and a user would miss carried over, FlushFileBuffers,
// checked close, then one MoveFileExW over the target, so that its name never
// goes missing. W functions only, paths as the path's own wide string.
#include <windows.h>

#include "file/FailureText.h"
#include "file/SiblingFiles.h"
#include "file/StampCheck.h"
#include "file/WindowsFile_win.h"
#include "file/WindowsReplace_win.h"
#include "file/WindowsTarget_win.h"
#include "file/readWithin.h"
#include "file/writeContent.h"

namespace cobranth {

namespace fs = std::filesystem;
using atomic::failBecause;
using atomic::failWith;

// Everything from the file type to the last byte comes through this one handle, so a rename over
// the path during the read cannot mix two files. The path is used again only when the open failed,
// to choose a better message.
bool readWholeFile(const fs::path& file, std::string& content, FileError* error, FileStamp* stamp,
                   std::size_t maxBytes, std::string* room) {
    // Cleared before anything can fail, so that a caller who reuses a stamp does not keep the
    // previous read's values after an early return.
    if (stamp) *stamp = FileStamp{};
    atomic::Handle handle(CreateFileW(file.c_str(), GENERIC_READ, atomic::kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        const DWORD code = GetLastError();
        // Without FILE_FLAG_BACKUP_SEMANTICS, CreateFileW refuses a folder with a plain access
        // error, so the attributes are asked to tell a folder from a file the user may not read.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return failBecause(error, FileFailure::NotAFile, "cannot read", file, "it is a folder");
        // A console or another device that would not open for reading (CON).
        if (atomic::isDevice(file))
            return failBecause(error, FileFailure::NotAFile, "cannot read", file,
                               "it is not a regular file");
        return failWith(error, code, FileFailure::ReadFailed, "cannot open", file);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The order matters: a pipe or console has no file information to ask for, and the attributes
    // mean something only once the call that fills them has succeeded.
    if (GetFileType(handle.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return failBecause(error, FileFailure::NotAFile, "cannot read", file,
                           "it is not a regular file");
    FileStamp taken = atomic::stampOf(handle.get(), info);
    // Refused before a byte is read or a byte of memory taken.
    if (taken.size > maxBytes)
        return failBecause(error, FileFailure::TooLarge, "cannot read", file,
                           atomic::limitText("it is larger than", maxBytes),
                           atomic::systemMessage(ERROR_FILE_TOO_LARGE, 0));
    // Judged against the clock before the first byte is read, while the file's time is the one
    // taken at the open. The answer goes with the stamp, because a later write could then carry
    // the same time.
    const bool recently = atomic::modifiedTooRecently(taken.modified, atomic::nowInFileTime(),
                                                      atomic::kFileTimeUnitsPerSecond);

    // HandleReader stores the code of a failed ReadFile here at once. It is used only in the
    // Failed case, where GetLastError might already speak of another call.
    DWORD readError = ERROR_SUCCESS;
    switch (atomic::readStamped(atomic::HandleReader(handle.get(), readError), taken, recently,
                                maxBytes, content, stamp, room)) {
        case atomic::ReadOutcome::Done:
            return true;
        case atomic::ReadOutcome::TooLarge:
            return failBecause(error, FileFailure::TooLarge, "cannot read", file,
                               atomic::limitText("it grew past", maxBytes) + " while being read",
                               atomic::systemMessage(ERROR_FILE_TOO_LARGE, 0));
        case atomic::ReadOutcome::OutOfMemory:
            return failWith(error, ERROR_NOT_ENOUGH_MEMORY, FileFailure::ReadFailed, "cannot read",
                            file);
        case atomic::ReadOutcome::Failed:
            return failWith(error, readError, FileFailure::ReadFailed, "cannot read", file);
    }
    return false;
}

bool writeFileAtomically(const fs::path& target, FileContent& content, FileError* error,
                         const FileStamp* unchangedSince, SaveWarning* warning,
                         const std::function<bool()>* stopAsked) {
    const auto stop = [&] { return atomic::stopAsked(stopAsked); };
    const auto failStopped = [&] { return atomic::failInterrupted(error, target); };
    if (content.size() > kMaxFileBytes)
        return failBecause(error, FileFailure::TooLarge, "cannot save", target,
                           atomic::limitText("the new content is over", kMaxFileBytes),
                           atomic::systemMessage(ERROR_FILE_TOO_LARGE, 0));
    const FileStamp* expected = unchangedSince && unchangedSince->valid ? unchangedSince : nullptr;
    atomic::Destination destination;
    if (!atomic::findDestination(target, destination, error) ||
        !atomic::checkWritable(destination, target, error))
        return false;
    // A first, cheap look, so that a file changed long ago costs no write.
    DWORD code = ERROR_SUCCESS;
    if (expected &&
        atomic::lookAgain(destination.file, *expected, false, code) == atomic::Look::Changed)
        return atomic::failChanged(error, target);

    atomic::removeStaleTemporaries(destination.file);
    atomic::Temporary temp;
    if (!atomic::createTemporary(destination.file, temp))
        return failWith(error, GetLastError(), FileFailure::WriteFailed,
                        "cannot create a temporary file beside", target);
    DWORD writeError = ERROR_SUCCESS;  // kept at once: the content's clean-up may touch it
    bool stopped = false;
    const atomic::ContentOutcome written =
        atomic::writeContent(content, [&](const char* data, std::size_t size) {
            if (stop()) {
                stopped = true;
                return false;
            }
            if (atomic::writeAll(temp.handle, std::string_view(data, size))) return true;
            writeError = GetLastError();
            return false;
        });
    if (stopped) return failStopped();
    if (written == atomic::ContentOutcome::WriteFailed)
        return failWith(error, writeError, FileFailure::WriteFailed,
                        "cannot write the new content of", target);
    if (written == atomic::ContentOutcome::NotMade)
        return failBecause(error, FileFailure::WriteFailed, "cannot write the new content of",
                           target, "the new content could not be made whole");
    atomic::carryOver(destination, temp);
    if (!FlushFileBuffers(temp.handle))
        return failWith(error, GetLastError(), FileFailure::WriteFailed, "cannot flush", target);
    if (!temp.closeFile())
        return failWith(error, GetLastError(), FileFailure::WriteFailed,
                        "cannot close the new copy of", target);
    // The last moment a stop can take the save back.
    if (stop()) return failStopped();
    if (!atomic::install(destination, temp, target, expected, error)) return false;
    // The rename is made with MOVEFILE_WRITE_THROUGH: it returns once the
    // rename is on disk, and a failure there is a failed save. No folder is
    // flushed apart, so nothing can fail after the replace: never a warning.
    if (warning) *warning = SaveWarning{};
    return true;
}

bool checkBeforeWriting(const fs::path& target, FileError* error, const FileStamp* unchangedSince,
                        std::uint64_t bytesToWrite) {
    const FileStamp* expected = unchangedSince && unchangedSince->valid ? unchangedSince : nullptr;
    atomic::Destination destination;
    if (!atomic::findDestination(target, destination, error) ||
        !atomic::checkWritable(destination, target, error))
        return false;
    DWORD code = ERROR_SUCCESS;
    switch (expected ? atomic::lookAgain(destination.file, *expected, true, code)
                     : atomic::Look::Same) {
        case atomic::Look::Same:
            break;
        case atomic::Look::Changed:
            return atomic::failChanged(error, target);
        case atomic::Look::Failed:
            return failWith(error, code, FileFailure::WriteFailed, "cannot check", target);
    }
    // Write access to the file (the rename replaces it) and to its folder.
    atomic::Handle file(destination.exists
                            ? CreateFileW(destination.file.c_str(), DELETE, atomic::kShareAll,
                                          nullptr, OPEN_EXISTING, 0, nullptr)
                            : INVALID_HANDLE_VALUE);
    if (destination.exists && !file.valid())
        return failWith(error, GetLastError(), FileFailure::WriteFailed, "cannot write", target);
    const fs::path folder = destination.file.parent_path();
    atomic::Handle place(CreateFileW(folder.c_str(), FILE_ADD_FILE, atomic::kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!place.valid())
        return failWith(error, GetLastError(), FileFailure::WriteFailed,
                        "cannot write in the folder of", target);
    // The new content goes into a new file beside the old one. (Saves here
    // take no turn on the file: the replace itself is one step.)
    ULARGE_INTEGER free{};
    if (bytesToWrite > 0 && GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr) &&
        free.QuadPart < bytesToWrite)
        return failWith(error, ERROR_DISK_FULL, FileFailure::DiskFull, "cannot save", target);
    return true;
}

}  // namespace cobranth
