// The parts of the file layer's interface that are the same on every platform.
#include "file/AtomicFile.h"

#include "file/writeContent.h"

namespace cobranth {

// Wraps the bytes so that both overloads share one way of writing. `content` is a FileContent,
// which selects the other overload instead of calling this one again. No stopAsked is passed, so
// it stays null and a save begun here cannot be interrupted by its caller.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         FileError* error, const FileStamp* unchangedSince, SaveWarning* warning) {
    atomic::BufferContent content(bytes);
    return writeFileAtomically(target, content, error, unchangedSince, warning);
}

// Compares the records field by field, flags included, so stamps of one file differ if only
// modifiedRecently does, and two default stamps are equal though neither is valid. A field added
// to FileStamp must be added here too.
bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.valid == b.valid && a.volume == b.volume && a.fileId == b.fileId && a.size == b.size &&
           a.modified == b.modified && a.changed == b.changed &&
           a.modifiedRecently == b.modifiedRecently && a.contentHashed == b.contentHashed &&
           a.contentHash == b.contentHash;
}

// The phrases are string literals, so callers may keep the pointer. The last return serves a value
// outside the enum.
const char* englishPhrase(FileFailure failure) {
    switch (failure) {
        case FileFailure::None:
            return "no error";
        case FileFailure::NotFound:
            return "no such file or folder";
        case FileFailure::NotAFile:
            return "not a regular file";
        case FileFailure::TooLarge:
            return "the file is too large";
        case FileFailure::OutOfMemory:
            return "out of memory";
        case FileFailure::ReadFailed:
            return "read error";
        case FileFailure::ReadOnly:
            return "the file is read-only";
        case FileFailure::AccessDenied:
            return "access denied";
        case FileFailure::Busy:
            return "held by another program";
        case FileFailure::DiskFull:
            return "the disk is full";
        case FileFailure::Changed:
            return "another program changed the file since it was read";
        case FileFailure::WriteFailed:
            return "write error";
        case FileFailure::HardLinked:
            return "has other hard links";
        case FileFailure::BackupRemains:
            return "target file not found; a backup of it remains";
        case FileFailure::Interrupted:
            return "interrupted";
    }
    return "error";
}

}  // namespace cobranth
