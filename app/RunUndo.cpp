#include "app/RunUndo.h"

namespace cobranth {

UndoOutcome undoRun(const RunUndo& undo, FileError* error) {
    FileError failure;
    std::string now;
    FileStamp stamp;
    if (!readWholeFile(undo.file, now, &failure, &stamp)) {
        if (error) *error = failure;
        // A file that went is one that changed; anything else is not known.
        return failure.failure == FileFailure::NotFound ? UndoOutcome::FileChanged
                                                        : UndoOutcome::ReadFailed;
    }
    if (now != undo.bytesWritten) return UndoOutcome::FileChanged;
    // The stamp of that read: a save by another program after it still stops the write.
    if (!writeFileAtomically(undo.file, undo.bytesBefore, &failure, &stamp)) {
        if (error) *error = failure;
        return failure.failure == FileFailure::Changed ? UndoOutcome::FileChanged
                                                       : UndoOutcome::WriteFailed;
    }
    return UndoOutcome::Restored;
}

}  // namespace cobranth
