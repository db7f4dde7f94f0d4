#pragma once
// A writer that saves a target over and over until it is killed, run as a
// second process of the test program itself: natively a forked child, on
// Windows a second copy of the exe started with an environment variable
// naming the target (the copy sees it before main and never returns).
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace cobranth::testing {

using WriteForever = void (*)(const std::filesystem::path& target);

#ifdef _WIN32
// For a static initialiser of the test program: in the copy started with
// `variable` set, runs `writeForever` on the path it names; elsewhere false.
inline bool runAsWriterIfStartedSo(const wchar_t* variable, WriteForever writeForever) {
    wchar_t target[32768];
    DWORD length = GetEnvironmentVariableW(variable, target, 32768);
    if (length == 0 || length >= 32768) return false;
    writeForever(std::filesystem::path(std::wstring(target, length)));
    return true;
}
#endif

class WriterProcess {
public:
    // `variable` names the target for the Windows copy; `writeForever` is
    // what the POSIX child runs.
    WriterProcess(const std::filesystem::path& target, const wchar_t* variable,
                  WriteForever writeForever) {
#ifdef _WIN32
        (void)writeForever;
        wchar_t exe[MAX_PATH];
        if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0) return;
        std::wstring commandLine = L"\"" + std::wstring(exe) + L"\"";
        SetEnvironmentVariableW(variable, target.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_) != 0;
        SetEnvironmentVariableW(variable, nullptr);
#else
        (void)variable;
        child_ = fork();
        if (child_ == 0) writeForever(target);
        started_ = child_ > 0;
#endif
    }
    ~WriterProcess() { kill(); }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    bool started() const { return started_; }

    // Kills the writer wherever it is and waits until it is gone.
    void kill() {
        if (!started_) return;
        started_ = false;
#ifdef _WIN32
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
#else
        ::kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
#endif
    }

private:
    bool started_ = false;
#ifdef _WIN32
    PROCESS_INFORMATION process_{};
#else
    pid_t child_ = -1;
#endif
};

}  // namespace cobranth::testing
