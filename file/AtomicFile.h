#pragma once
// Reading a pool file whole, and putting its new bytes on disk without ever
// leaving it half written: a temporary file in the same folder, every write
// and the close checked, flushed to disk, then renamed over the target in
// one step.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "file/FileContent.h"

namespace cobranth {

// What went wrong with a file, for the window's and the tool's messages.
enum class FileFailure {
    None,
    NotFound,       // no such file (or folder on the way)
    NotAFile,       // a folder, a device or another entry that is no regular file
    TooLarge,       // over the size limit (kMaxFileBytes), or the system's file size limit
    OutOfMemory,    // the content does not fit in memory
    ReadFailed,     // any other read error
    ReadOnly,       // marked read-only (Windows attribute, or no POSIX write bit)
    AccessDenied,   // no permission to read or write the file, or to write its folder
    Busy,           // held by another program (after the retries)
    DiskFull,       // no space left
    Changed,        // not the file that was read any more (see FileStamp)
    WriteFailed,    // any other write error
    HardLinked,     // the target has other hard links, which a replace would split off
    BackupRemains,  // the target is missing, and a backup of it made by a save remains
    Interrupted,    // the caller asked the save to stop before its rename
};

// The English phrase of each failure ("has other hard links"), the words
// every English text uses for it.
const char* englishPhrase(FileFailure failure);

struct FileError {
    FileFailure failure = FileFailure::None;
    std::string reason;  // one line, English, naming the file
    std::string
        systemText;         // UTF-8: the system's own message, in the user's language; may be empty
    std::string otherFile;  // BackupRemains: the backup's file name, UTF-8
};

// What a save that succeeded still has to tell. folderNotFlushed: the new
// bytes are in place, but the folder that holds the rename would not flush
// (POSIX; a file system that cannot flush a folder at all is no warning), so
// after a power cut the old file may be back. systemText: the system's
// message, UTF-8, in the user's language.
struct SaveWarning {
    bool folderNotFlushed = false;
    std::string systemText;
};

// Which file, as of when it was read: enough to tell that another program has
// saved it (or put another file in its place) since. Windows: the volume,
// file index, size, last write time and change time; POSIX: stat's device,
// inode, size, modification time and change time. Nothing in these is proof
// enough where a rewrite may leave them all as they were: a file modified
// only a moment before it was read (a later save may carry the same time:
// coarse clocks, FAT's two seconds), or one whose change time moved while the
// rest stayed (a rewrite that put the old modification time back, or a mere
// attribute change). Then the bytes decide: their hash, taken by every read,
// is compared with the file's bytes.
struct FileStamp {
    bool valid = false;
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the platform's own unit
    std::int64_t changed = 0;   // change time, in that unit; 0: unknown (FAT)
    bool modifiedRecently = false;
    bool contentHashed = false;
    std::uint64_t contentHash = 0;  // of the bytes read, when contentHashed
};
bool operator==(const FileStamp& a, const FileStamp& b);
inline bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }

// The largest file read or written: positions in XmlDocument are 32-bit.
inline constexpr std::size_t kMaxFileBytes = 0x7FFFFFFF;

// The whole content of a regular file of at most `maxBytes`. False (content
// untouched) for a missing file, a folder, a larger file (refused before it is
// read, or as soon as it grows past the limit while being read) or a read
// error. `stamp`, when given, is the file's as it was read, taken from the
// handle the bytes came through (invalid on false). `room`, when given, is a
// string whose memory the read may take for the bytes (it is left empty or
// unspecified): a caller reading one file after another then maps fresh
// memory only where a file needs more than the one before.
bool readWholeFile(const std::filesystem::path& file, std::string& content,
                   FileError* error = nullptr, FileStamp* stamp = nullptr,
                   std::size_t maxBytes = kMaxFileBytes, std::string* room = nullptr);

// True when `target` now holds exactly `bytes`, put in place by one rename,
// so the target's name never goes missing. With a valid `unchangedSince`,
// the target must still be the file of that stamp just before it is replaced,
// else nothing is written (FileFailure::Changed). On false the target is as
// it was, byte for byte, no temporary file is left behind, and `error` (when
// given) says what failed. A target that is a symbolic link has the file it
// points to replaced; the link stays. Refused with nothing written: more than
// kMaxFileBytes (TooLarge: it could not be read back), a target with other
// hard links (HardLinked), a missing target of which a backup of ours remains
// (BackupRemains). Temporary files of ours for the target that a killed run
// left (an hour old) are removed. Safe to call from several threads at once,
// also for one target: the last replace wins, each whole. `warning`, when
// given, is set on success (to no warning, or to what the save has to tell)
// and left alone on false.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         FileError* error = nullptr, const FileStamp* unchangedSince = nullptr,
                         SaveWarning* warning = nullptr);

// Every check writeFileAtomically makes before it writes a byte, without
// writing: the target found (through links), a regular file that may be
// written (no read-only mark or bit, permission, no other hard links, no
// backup of ours in place of a missing one), still the file of a valid
// `unchangedSince`, in a folder that takes a new file, not held by another
// save of ours (Busy: where the save would wait for it, this does not), and
// with room on the disk for `bytesToWrite` more bytes (DiskFull). True when
// a save would get as far as writing; else false with the failure the save
// would give. It takes no lock and makes no file.
bool checkBeforeWriting(const std::filesystem::path& target, FileError* error = nullptr,
                        const FileStamp* unchangedSince = nullptr,
                        std::uint64_t bytesToWrite = 0);

// writeFileAtomically for content made while it is written, as crash-safe:
// the temporary file takes the bytes as they come, and only when all of them
// came (exactly size() of them) is it flushed, checked and renamed. A
// content that fails or gives another count leaves the target as it was
// (FileFailure::WriteFailed unless the disk said otherwise).
// `stopAsked`, when given, is asked after each piece written and once more
// just before the rename: true ends the save there (Interrupted), the target
// as it was and the temporary file gone. From the rename on it is not asked.
bool writeFileAtomically(const std::filesystem::path& target, FileContent& content,
                         FileError* error = nullptr, const FileStamp* unchangedSince = nullptr,
                         SaveWarning* warning = nullptr,
                         const std::function<bool()>* stopAsked = nullptr);

}  // namespace cobranth
