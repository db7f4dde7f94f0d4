// The undo and redo lists on their own: a step turned round by each apply,
// and the byte limit letting the oldest steps go, never the one just moved.
#include <gtest/gtest.h>

#include "app/RunUndo.h"
#include "support/TestFiles.h"

namespace cobranth::testing {
namespace {

RunStep stepOf(std::size_t bytes, int before = 1, int after = 2) {
    RunStep step;
    step.bytesToWrite = std::string(bytes, 'b');
    step.membersBefore = before;
    step.membersAfter = after;
    return step;
}

TEST(RunStep, EachApplyTurnsItRound) {
    TempDir dir;
    std::filesystem::path file = dir.write("t.xml", "after");
    RunStep step;
    step.file = file;
    step.bytesToWrite = "before";
    step.expectedHash = sha256("after");
    step.membersBefore = 5;
    step.membersAfter = 2;

    EXPECT_EQ(applyStep(step), StepOutcome::Done);
    EXPECT_EQ(readBytes(file), "before");
    EXPECT_EQ(step.bytesToWrite, "after");
    EXPECT_EQ(step.expectedHash, sha256("before"));
    EXPECT_EQ(step.membersAfter, 5);

    EXPECT_EQ(applyStep(step), StepOutcome::Done);
    EXPECT_EQ(readBytes(file), "after");

    // Anything else in the file, even one byte more: nothing written.
    writeBytes(file, "after ");
    EXPECT_EQ(applyStep(step), StepOutcome::FileChanged);
    EXPECT_EQ(readBytes(file), "after ");
}

TEST(RunHistory, TheLimitLetsTheOldestGoFirst) {
    RunHistory history(100);
    EXPECT_EQ(history.record(stepOf(40)).released, 0u);
    EXPECT_EQ(history.record(stepOf(40)).released, 0u);
    RunHistory::Recorded third = history.record(stepOf(40));
    EXPECT_TRUE(third.kept);
    EXPECT_EQ(third.released, 1u);
    EXPECT_EQ(history.undoCount(), 2u);
    EXPECT_LE(history.keptBytes(), 100u);

    // Over the limit alone: not kept, the others stay, the redos go.
    history.undone();
    ASSERT_EQ(history.redoCount(), 1u);
    RunHistory::Recorded huge = history.record(stepOf(101));
    EXPECT_FALSE(huge.kept);
    EXPECT_EQ(history.undoCount(), 1u);
    EXPECT_EQ(history.redoCount(), 0u);
}

TEST(RunHistory, AStepThatGrewOnItsWayToTheRedosIsKept) {
    RunHistory history(100);
    history.record(stepOf(30));
    history.record(stepOf(30));
    // Taken back, the step holds the run's bytes now, which may be more.
    history.nextUndo().bytesToWrite = std::string(80, 'a');
    history.undone();
    EXPECT_EQ(history.redoCount(), 1u);
    EXPECT_EQ(history.undoCount(), 0u);  // the older one let go for it
    EXPECT_EQ(history.nextRedo().bytesToWrite.size(), 80u);
}

}  // namespace
}  // namespace cobranth::testing
