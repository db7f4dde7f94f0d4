#pragma once
// Taking back the last run of 执行: the target file gets back the bytes it had
// before, kept in memory, through the same crash-safe write.
#include <filesystem>
#include <string>

#include "file/AtomicFile.h"

namespace cobranth {

struct RunUndo {
    std::filesystem::path file;  // the run's target file
    std::string bytesBefore;     // what the run read
    std::string bytesWritten;    // what the run wrote
};

enum class UndoOutcome {
    Restored,     // the file holds bytesBefore again
    FileChanged,  // the file no longer holds bytesWritten (or went): nothing written
    ReadFailed,   // the file could not be read to check it: nothing written
    WriteFailed,  // the write failed: the file still holds bytesWritten
};

// Writes bytesBefore only while the file still holds exactly bytesWritten, as
// read now and unchanged from then up to the replace. `error` says what
// failed for ReadFailed and WriteFailed.
UndoOutcome undoRun(const RunUndo& undo, FileError* error = nullptr);

}  // namespace cobranth
