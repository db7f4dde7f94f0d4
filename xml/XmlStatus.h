#pragma once
// Why an open or a save of an XmlDocument failed, and the form a save
// writes: the words the document's parts (reader, tree, writer) share with
// its callers, apart from the document itself.
#include <cstddef>
#include <functional>
#include <string>

#include "file/AtomicFile.h"
#include "file/Sha256.h"

namespace cobranth {

enum class XmlStatus {
    Ok,
    FileNotFound,         // no such file
    NotAFile,             // a directory or other non-regular entry
    ReadFailed,           // the file could not be read
    TooLarge,             // the input (or the saved form) is over the size limit
    OutOfMemory,          // the tree or the saved form does not fit in memory
    UnsupportedEncoding,  // declared in an encoding that cannot be converted (see encoding)
    BadEncoding,          // bytes not valid in the encoding they must be in
    NoRoot,               // empty file, or no element at all
    BadMarkup,            // a construct that does not parse (stray '<', bad name, ...)
    Unterminated,         // the file ends inside a tag, comment, CDATA or reference
    UnclosedTag,          // an element is still open at the end of the file
    MismatchedTag,        // an end tag that does not match the open element
    ContentAfterRoot,     // a second root element or text after the root
    NothingToSave,        // save of an empty document
    ReadOnly,             // save: the target is marked read-only
    AccessDenied,         // save: no permission to write the target or its folder
    Busy,                 // save: the target is held by another program
    DiskFull,             // save: no space left
    Changed,              // save: the target is no longer the file that was read
    WriteFailed,          // save: any other failure to write (see reason)
    HardLinked,           // save: the target has other hard links
    BackupRemains,        // save: the target is missing, a backup of it remains (otherFile)
    UnsupportedEntity,    // uses a general entity its document type declares
    Interrupted,          // save: stopped by SaveOptions::stopAsked before its rename
};

// The status's own name ("TooLarge"), for messages and tests.
const char* statusName(XmlStatus status);

// The English phrase of each status ("not a regular file"), the words every
// English text uses for it; the statuses of file failures take the file
// layer's phrase (englishPhrase(FileFailure)).
const char* englishPhrase(XmlStatus status);

// The status a failure of the file layer gives: of a read as open reports it
// (`saving` false: FileNotFound, NotAFile, TooLarge, OutOfMemory, else
// ReadFailed) or of a save (`saving` true: TooLarge, OutOfMemory, ReadOnly,
// AccessDenied, Busy, DiskFull, Changed, HardLinked, BackupRemains, else
// WriteFailed).
XmlStatus statusOfFileFailure(FileFailure failure, bool saving);

struct XmlError {
    XmlStatus status = XmlStatus::Ok;
    std::size_t offset = 0;  // byte offset in the input where parsing stopped
    std::size_t line = 0;    // line of that offset, from 1; 0 when no byte was parsed
    std::string reason;      // one line for people, English, no trailing newline
    std::string encoding;    // UnsupportedEncoding/BadEncoding: the encoding's name
    std::string systemText;  // file failures: the system's message (UTF-8), may be empty
    std::string otherFile;   // BackupRemains: the backup's file name (UTF-8)
    // File failures: the file layer's own kind, finer than the status (a read
    // held up by another program is ReadFailed here, Busy there).
    FileFailure fileFailure = FileFailure::None;
    // TooLarge on a save that is over the limit only for its indent (without
    // it the saved form fits): the document's deepest level, the root being
    // level 1, each level one more tab on every line. 0 otherwise.
    std::size_t nestingLevels = 0;
};

// The words for a save too large for its nesting (XmlError::nestingLevels):
// "the saved form would be over 2 GB: nested 100000 levels, one tab per level".
std::string nestingTooDeepPhrase(std::size_t levels);

// Save form. Callers keep the defaults; other values exist for completeness.
struct SaveOptions {
    std::string encoding = "gb18030";  // named in the declaration
    std::string lineEnd = "\r\n";
    std::string indent = "\t";
    // Not form: with a valid stamp the target must still be that file just
    // before it is replaced (XmlStatus::Changed otherwise, nothing written).
    FileStamp unchangedSince;
    // Not form: when given, receives the bytes written (on success only).
    // Costs a copy of them; the digest below does not.
    std::string* written = nullptr;
    // Not form: when given, receives the SHA-256 of the bytes written (on
    // success only), taken as they go out.
    Sha256Digest* writtenSha256 = nullptr;
    // Not form: when given, set on success to what the saved file still has
    // to tell (the file layer's SaveWarning: its folder did not flush).
    SaveWarning* warning = nullptr;
    // Not form: asked as the file layer's writeFileAtomically asks it; true
    // ends the save before its rename (Interrupted, nothing written).
    std::function<bool()> stopAsked;
};

}  // namespace cobranth
