#include "app/RunUndo.h"

#include <utility>

namespace cobranth {

StepOutcome applyStep(RunStep& step, FileError* error) {
    FileError failure;
    std::string now;
    FileStamp stamp;
    if (!readWholeFile(step.file, now, &failure, &stamp)) {
        if (error) *error = failure;
        // A file that went is one that changed; anything else is not known.
        return failure.failure == FileFailure::NotFound ? StepOutcome::FileChanged
                                                        : StepOutcome::ReadFailed;
    }
    if (sha256(now) != step.expectedHash) return StepOutcome::FileChanged;
    // The stamp of that read: a save by another program after it still stops the write.
    if (!writeFileAtomically(step.file, step.bytesToWrite, &failure, &stamp)) {
        if (error) *error = failure;
        return failure.failure == FileFailure::Changed ? StepOutcome::FileChanged
                                                       : StepOutcome::WriteFailed;
    }
    step.expectedHash = sha256(step.bytesToWrite);
    step.bytesToWrite = std::move(now);
    std::swap(step.membersBefore, step.membersAfter);
    return StepOutcome::Done;
}

RunHistory::Recorded RunHistory::record(RunStep step) {
    redo_.clear();
    Recorded result;
    if (step.bytesToWrite.size() > byteLimit_) return result;
    undo_.push_back(std::move(step));
    result.kept = true;
    result.released = trim(false);
    return result;
}

void RunHistory::undone() {
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    trim(true);
}

void RunHistory::redone() {
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    trim(false);
}

std::size_t RunHistory::keptBytes() const {
    std::size_t total = 0;
    for (const RunStep& s : undo_) total += s.bytesToWrite.size();
    for (const RunStep& s : redo_) total += s.bytesToWrite.size();
    return total;
}

std::size_t RunHistory::trim(bool keepNextRedo) {
    std::size_t released = 0;
    std::size_t total = keptBytes();
    // The step just recorded or moved is never the one let go: the next undo
    // after a run or a redo, the next redo after an undo.
    const std::size_t keptUndos = keepNextRedo ? 0 : 1;
    const std::size_t keptRedos = keepNextRedo ? 1 : 0;
    while (total > byteLimit_ && undo_.size() > keptUndos) {
        total -= undo_.front().bytesToWrite.size();
        undo_.pop_front();
        ++released;
    }
    while (total > byteLimit_ && redo_.size() > keptRedos) {
        total -= redo_.front().bytesToWrite.size();
        redo_.erase(redo_.begin());
    }
    return released;
}

}  // namespace cobranth
