#pragma once
// The session's runs of 执行, to take back and do again. A step keeps the
// bytes it would put in the file and a SHA-256 of the bytes the file must
// hold for it to do so: never a second copy of the file. Taking a step back
// reads the file, and those bytes are what doing it again writes.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "file/AtomicFile.h"
#include "file/Sha256.h"

namespace cobranth {

// The kept bytes of all steps stay under this; the oldest steps go first.
inline constexpr std::size_t kUndoByteLimit = std::size_t(256) * 1024 * 1024;

// One run of 执行, as undo or as redo.
struct RunStep {
    std::filesystem::path file;  // the run's target file
    std::u16string poolName;     // the target pool's caption
    bool block = false;          // the target is a 自选股 block: no pool, no caption
    int membersBefore = 0;       // the pool's members before and after the run
    int membersAfter = 0;
    std::string bytesToWrite;    // undo: the bytes before the run; redo: the run's bytes
    Sha256Digest expectedHash{};  // of the bytes the file must hold now
};

enum class StepOutcome {
    Done,         // the file holds bytesToWrite
    FileChanged,  // the file does not hold the expected bytes (or went): nothing written
    ReadFailed,   // the file could not be read to check it: nothing written
    WriteFailed,  // the write failed: the file is as it was
};

// Writes step.bytesToWrite only while the file holds bytes of expectedHash,
// as read now and unchanged from then up to the replace. On Done the step is
// turned round for the other direction: what was read is its bytesToWrite,
// the hash of what was written its expectedHash, and the counts swap.
// `error` says what failed for ReadFailed and WriteFailed.
StepOutcome applyStep(RunStep& step, FileError* error = nullptr);

// The undo list and the redo list of the session: strict stacks.
class RunHistory {
public:
    explicit RunHistory(std::size_t byteLimit = kUndoByteLimit) : byteLimit_(byteLimit) {}

    struct Recorded {
        bool kept = false;         // false: the run's bytes alone are over the limit
        std::size_t released = 0;  // oldest steps let go to make room
    };
    // A new run carried out: the redo list goes, the step goes on top.
    Recorded record(RunStep step);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::size_t undoCount() const { return undo_.size(); }
    std::size_t redoCount() const { return redo_.size(); }
    RunStep& nextUndo() { return undo_.back(); }
    RunStep& nextRedo() { return redo_.back(); }
    // After applyStep on nextUndo() gave Done: the step moves to the redo list.
    void undone();
    void redone();
    // The step that could not be applied is given up.
    void dropNextUndo() { undo_.pop_back(); }
    void dropNextRedo() { redo_.pop_back(); }

    std::size_t keptBytes() const;
    std::size_t byteLimit() const { return byteLimit_; }

private:
    // Lets the oldest undo steps go (then the farthest redo steps) while over
    // the limit; how many undo steps went.
    std::size_t trim(bool keepNextRedo);

    std::size_t byteLimit_;
    std::deque<RunStep> undo_;  // oldest first
    std::vector<RunStep> redo_;  // the next one to redo last
};

}  // namespace cobranth
