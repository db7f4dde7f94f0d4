/*
 * Turns XmlStatus values into words and file-layer failures into XmlStatus values, with no state
 * of its own. A FileFailure first passes through statusOfFileFailure, which needs to know whether
 * a read or a save failed; the resulting status can then be given to statusName for its identifier
 * or to englishPhrase for a readable phrase. Each switch lists its enumerators without a default
 * and leaves other values to the return after it, so a new enumerator needs its own case here.
 */
#include "xml/XmlStatus.h"

#include <string>

namespace cobranth {

const char* statusName(XmlStatus status) {
    // Indexed by the enumerator's numeric value, so the order must match XmlStatus exactly:
    // TooLarge is 4 and picks the fifth string. A name inserted or moved in only one of the two
    // places shifts the later ones with no error.
    static constexpr const char* kNames[] = {
        "Ok",           "FileNotFound",        "NotAFile",      "ReadFailed",       "TooLarge",
        "OutOfMemory",  "UnsupportedEncoding", "BadEncoding",   "NoRoot",           "BadMarkup",
        "Unterminated", "UnclosedTag",         "MismatchedTag", "ContentAfterRoot", "NothingToSave",
        "ReadOnly",     "AccessDenied",        "Busy",          "DiskFull",         "Changed",
        "WriteFailed",  "HardLinked",          "BackupRemains",    "UnsupportedEntity",
        "Interrupted",
    };
    auto i = static_cast<std::size_t>(status);
    // A value past the table gives "Unknown" instead of reading beyond it; a negative one becomes
    // a huge index in the cast and ends there too.
    return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "Unknown";
}

const char* englishPhrase(XmlStatus status) {
    using F = FileFailure;
    switch (status) {
        case XmlStatus::Ok:
            return "no error";
        case XmlStatus::FileNotFound:
            // The argument's type selects the FileFailure overload, so this is no recursion.
            return englishPhrase(F::NotFound);
        case XmlStatus::NotAFile:
            return englishPhrase(F::NotAFile);
        case XmlStatus::ReadFailed:
            return englishPhrase(F::ReadFailed);
        case XmlStatus::TooLarge:
            return englishPhrase(F::TooLarge);
        case XmlStatus::OutOfMemory:
            return englishPhrase(F::OutOfMemory);
        case XmlStatus::UnsupportedEncoding:
            return "unsupported encoding";
        case XmlStatus::BadEncoding:
            return "bytes that are not valid in the file's encoding";
        case XmlStatus::NoRoot:
            return "no root element";
        case XmlStatus::BadMarkup:
            return "malformed markup";
        case XmlStatus::Unterminated:
            return "the file ends inside markup";
        case XmlStatus::UnclosedTag:
            return "an element is not closed";
        case XmlStatus::MismatchedTag:
            return "an end tag does not match its element";
        case XmlStatus::ContentAfterRoot:
            return "content after the root element";
        case XmlStatus::NothingToSave:
            return "no document to save";
        case XmlStatus::ReadOnly:
            return englishPhrase(F::ReadOnly);
        case XmlStatus::AccessDenied:
            return englishPhrase(F::AccessDenied);
        case XmlStatus::Busy:
            return englishPhrase(F::Busy);
        case XmlStatus::DiskFull:
            return englishPhrase(F::DiskFull);
        case XmlStatus::Changed:
            return englishPhrase(F::Changed);
        case XmlStatus::WriteFailed:
            return englishPhrase(F::WriteFailed);
        case XmlStatus::HardLinked:
            return englishPhrase(F::HardLinked);
        case XmlStatus::BackupRemains:
            return englishPhrase(F::BackupRemains);
        case XmlStatus::Interrupted:
            return englishPhrase(F::Interrupted);
        case XmlStatus::UnsupportedEntity:
            return "uses an entity its document type declares";
    }
    return "error";
}

// The finer kind is lost here, as several failures share one status; XmlError::fileFailure is
// there to hold it.
XmlStatus statusOfFileFailure(FileFailure failure, bool saving) {
    switch (failure) {
        case FileFailure::TooLarge:
            return XmlStatus::TooLarge;
        case FileFailure::OutOfMemory:
            return XmlStatus::OutOfMemory;
        case FileFailure::NotFound:
            // A missing file has its own status only on a read; in a save it becomes the general
            // WriteFailed.
            return saving ? XmlStatus::WriteFailed : XmlStatus::FileNotFound;
        case FileFailure::NotAFile:
            return saving ? XmlStatus::WriteFailed : XmlStatus::NotAFile;
        case FileFailure::ReadOnly:
            return saving ? XmlStatus::ReadOnly : XmlStatus::ReadFailed;
        case FileFailure::AccessDenied:
            return saving ? XmlStatus::AccessDenied : XmlStatus::ReadFailed;
        case FileFailure::Busy:
            return saving ? XmlStatus::Busy : XmlStatus::ReadFailed;
        case FileFailure::DiskFull:
            return saving ? XmlStatus::DiskFull : XmlStatus::ReadFailed;
        case FileFailure::Changed:
            return saving ? XmlStatus::Changed : XmlStatus::ReadFailed;
        case FileFailure::HardLinked:
            return saving ? XmlStatus::HardLinked : XmlStatus::ReadFailed;
        case FileFailure::BackupRemains:
            // For a read, a remaining backup still means that the file asked for is missing.
            return saving ? XmlStatus::BackupRemains : XmlStatus::FileNotFound;
        case FileFailure::Interrupted:
            return saving ? XmlStatus::Interrupted : XmlStatus::ReadFailed;
        // None does not map to Ok: it gets the general failure too, so call this only after
        // something failed.
        case FileFailure::None:
        case FileFailure::ReadFailed:
        case FileFailure::WriteFailed:
            break;
    }
    return saving ? XmlStatus::WriteFailed : XmlStatus::ReadFailed;
}

// Only words the message; the limit is fixed text, not computed from the levels. Depth alone can
// pass it: 100000 nested elements, each opening on its own line with one tab per level above it,
// need 0 + 1 + ... + 99999 = 4,999,950,000 tabs.
std::string nestingTooDeepPhrase(std::size_t levels) {
    return "the saved form would be over 2 GB: nested " + std::to_string(levels) +
           " levels, one tab per level";
}
}  // namespace cobranth
