// The target's name never goes missing during a save: a writer killed at
// any moment, mostly while it renames (small files, so the rename is most of
// each save), leaves the target present and whole; a reader that opens the
// target while saves go on never finds it missing. The writer is this
// program itself: natively a forked child, on Windows a second copy of the
// exe started with COBRANTH_RENAME_CHILD set.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "file/AtomicFile.h"
#include "file/AtomicTestSupport.h"
#include "file/WriterProcess.h"
#include "support/TestFiles.h"


namespace cobranth {
namespace {

namespace fs = std::filesystem;

const std::string& contentA() {
    static const std::string bytes = testing::patterned(4096, 'A');
    return bytes;
}
const std::string& contentB() {
    static const std::string bytes = testing::patterned(4099, 'b');
    return bytes;
}

fs::path startedMark(const fs::path& target) {
    fs::path mark = target;
    mark += ".started";
    return mark;
}

// The writer's whole life: say it runs, then alternate the two contents until killed.
[[noreturn]] void writeForever(const fs::path& target) {
    testing::writeBytes(startedMark(target), "");
    for (unsigned round = 0;; ++round)
        writeFileAtomically(target, round % 2 ? contentB() : contentA());
}

// Waits until the writer has started its loop (at most 20 s).
bool waitForStart(const fs::path& target) {
    for (int i = 0; i < 2000; ++i) {
        std::error_code ec;
        if (fs::exists(startedMark(target), ec)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

#ifdef _WIN32
// Runs before main in every copy of the program: only the writer copy has
// the variable, and it never returns to the tests.
const bool kIsWriter = testing::runAsWriterIfStartedSo(L"COBRANTH_RENAME_CHILD", writeForever);
#endif

// Starts the writer, lets it save for `delay` once it runs, then kills it.
void runAndKill(const fs::path& target, std::chrono::milliseconds delay) {
    contentA(), contentB();  // built before the fork, not in the timed window
    testing::WriterProcess writer(target, L"COBRANTH_RENAME_CHILD", writeForever);
    ASSERT_TRUE(writer.started());
    EXPECT_TRUE(waitForStart(target));
    std::this_thread::sleep_for(delay);
    writer.kill();
}

TEST(RenameLoop, AWriterKilledAtTheRenameLeavesTheTargetWhole) {
    testing::TempDir dir;
    const fs::path target = dir.file("状态池.xml");
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> delay(0, 60);
    for (int round = 0; round < 40; ++round) {
        testing::writeBytes(target, contentA());
        std::error_code ec;
        fs::remove(startedMark(target), ec);
        const int ms = delay(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(ms) +
                     " ms");
        runAndKill(target, std::chrono::milliseconds(ms));
        ASSERT_TRUE(fs::exists(target)) << "the target's name went missing";
        const std::string now = testing::readBytes(target);
        EXPECT_TRUE(now == contentA() || now == contentB())
            << "target has " << now.size() << " bytes of neither content";
        // A killed writer may leave its temporary file; that is allowed.
        testing::removeLeftovers(dir.path());
    }
}

TEST(RenameLoop, AReaderDuringSavesNeverFindsTheTargetMissing) {
    testing::TempDir dir;
    const fs::path target = dir.write("pool.xml", contentA());
    std::atomic<bool> saving{true};
    int missing = 0, wrong = 0, reads = 0;
    std::thread reader([&] {
        while (saving) {
            std::string content;
            FileError error;
            ++reads;
            if (!readWholeFile(target, content, &error)) {
                if (error.failure == FileFailure::NotFound) ++missing;
                continue;  // held for a moment by the writer: not what is counted
            }
            if (content != contentA() && content != contentB()) ++wrong;
            // As a program that looks at the file now and then does; one that
            // holds it open without pause makes saves wait and fail as busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    int saved = 0;
    for (int round = 0; round < 50; ++round) {
        FileError error;
        saved += writeFileAtomically(target, round % 2 ? contentA() : contentB(), &error);
    }
    saving = false;
    reader.join();
    EXPECT_GT(saved, 0);
    RecordProperty("saves_done", saved);
    EXPECT_EQ(missing, 0) << "in " << reads << " reads";
    EXPECT_EQ(wrong, 0) << "in " << reads << " reads";
}

}  // namespace
}  // namespace cobranth
