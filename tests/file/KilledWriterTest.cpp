// A writer killed at a random moment while it saves a large file, over and
// over: afterwards the target holds exactly the old or the new bytes. The
// test program runs itself as the writer: natively a forked child, on
// Windows a second copy of the exe started with COBRANTH_ATOMIC_CHILD set.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "file/AtomicTestSupport.h"
#include "file/WriterProcess.h"
#include "support/TestFiles.h"
#include "file/AtomicFile.h"


namespace cobranth {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 24u << 20;
const std::string& contentA() {
    static const std::string bytes = testing::patterned(kSize, 'A');
    return bytes;
}
const std::string& contentB() {
    static const std::string bytes = testing::patterned(kSize + 4097, 'b');
    return bytes;
}

// The writer's whole life: alternate the two contents until killed.
[[noreturn]] void writeForever(const fs::path& target) {
    for (unsigned round = 0;; ++round)
        writeFileAtomically(target, round % 2 ? contentB() : contentA());
}

#ifdef _WIN32
// Runs before main in every copy of the program: only the writer copy has
// the variable, and it never returns to the tests.
const bool kIsWriter = testing::runAsWriterIfStartedSo(L"COBRANTH_ATOMIC_CHILD", writeForever);
#endif

// Starts the writer, lets it run for `delay`, then kills it.
void runAndKill(const fs::path& target, std::chrono::milliseconds delay) {
    contentA(), contentB();  // built before the fork, not in the timed window
    testing::WriterProcess writer(target, L"COBRANTH_ATOMIC_CHILD", writeForever);
    ASSERT_TRUE(writer.started());
    std::this_thread::sleep_for(delay);
    writer.kill();
}

#ifdef _WIN32
// A new Wine process takes a moment to start; give it time to write.
constexpr int kEarlyMs = 800, kLateMs = 2500;
#else
constexpr int kEarlyMs = 15, kLateMs = 600;
#endif

TEST(KilledWriter, TargetIsAlwaysTheOldOrTheNewBytes) {
    testing::TempDir dir;
    fs::path target = dir.file("状态池.xml");
    testing::writeBytes(target, contentA());
    std::mt19937 random{std::random_device{}()};
    // Half the kills come early, inside the first large write; the others
    // anywhere in the loop, mostly while it flushes or renames.
    std::uniform_int_distribution<int> early(0, kEarlyMs), late(kEarlyMs, kLateMs);
    int sawB = 0;
    for (int round = 0; round < 10; ++round) {
        int ms = round % 2 ? late(random) : early(random);
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        runAndKill(target, std::chrono::milliseconds(ms));
        ASSERT_TRUE(fs::exists(target)) << "the target's name went missing";
        std::string now = testing::readBytes(target);
        bool isA = now == contentA(), isB = now == contentB();
        EXPECT_TRUE(isA || isB) << "target has " << now.size() << " bytes of neither content";
        sawB += isB;
        // A killed writer may leave its temporary file; that is allowed.
        testing::removeLeftovers(dir.path());
    }
    RecordProperty("rounds_ending_with_new_bytes", sawB);
}

}  // namespace
}  // namespace cobranth
