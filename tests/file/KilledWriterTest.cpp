// A writer killed at a random moment while it saves a large file, over and
// over: afterwards the target holds exactly the old or the new bytes. The
// test program runs itself as the writer: natively a forked child, on
// Windows a second copy of the exe started with COBRANTH_ATOMIC_CHILD set.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "file/AtomicTestSupport.h"
#include "support/TestFiles.h"
#include "file/AtomicFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
constexpr wchar_t kChildVariable[] = L"COBRANTH_ATOMIC_CHILD";

// Runs before main in every copy of the program: only the writer copy has
// the variable, and it never returns to the tests.
const bool kIsChild = [] {
    wchar_t target[32768];
    DWORD length = GetEnvironmentVariableW(kChildVariable, target, 32768);
    if (length == 0 || length >= 32768) return false;
    writeForever(fs::path(std::wstring(target, length)));
}();

// Starts the writer, lets it run for `delay`, then kills it.
void runAndKill(const fs::path& target, std::chrono::milliseconds delay) {
    wchar_t exe[MAX_PATH];
    ASSERT_NE(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    std::wstring commandLine = L"\"" + std::wstring(exe) + L"\"";
    SetEnvironmentVariableW(kChildVariable, target.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process);
    SetEnvironmentVariableW(kChildVariable, nullptr);
    ASSERT_TRUE(started);
    std::this_thread::sleep_for(delay);
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
// A new Wine process takes a moment to start; give it time to write.
constexpr int kEarlyMs = 800, kLateMs = 2500;
#else
void runAndKill(const fs::path& target, std::chrono::milliseconds delay) {
    contentA(), contentB();  // build them before the fork, not in the timed window
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) writeForever(target);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}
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
