#pragma once
// Shared by the atomic-write tests: what a writer may leave in a folder, and
// the means to provoke failures for real (a child process that drops root or
// lowers a limit, a small tmpfs, links made the Unix way under Wine).
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "file/AtomicFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace cobranth::testing {

// Temporary and backup files of writeFileAtomically still in `folder`.
inline std::vector<std::string> leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().u8string();
        if (name.find(".cobranth-") != std::string::npos) found.push_back(name);
    }
    return found;
}

inline void removeLeftovers(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const std::string& name : leftovers(folder))
        std::filesystem::remove(folder / std::filesystem::u8path(name), ec);
}

// A content of `size` bytes that differs from any other seed at every offset
// that matters, so a mix of two contents never passes for either.
inline std::string patterned(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + (i * 7 + i / 4096) % 61);
    return bytes;
}

inline const char* failureName(FileFailure failure) {
    static constexpr const char* kNames[] = {
        "None",     "NotFound",     "NotAFile", "TooLarge", "OutOfMemory", "ReadFailed",
        "ReadOnly", "AccessDenied", "Busy",     "DiskFull", "Changed",     "WriteFailed",
        "HardLinked", "BackupRemains",
    };
    auto i = static_cast<std::size_t>(failure);
    return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "?";
}

inline bool isAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

#ifndef _WIN32

// Runs `body` in a forked child and returns what it reported: empty when all
// its checks held, else one line per failed check (or how it died). For what
// a test must not do to its own process: drop root, lower a limit.
inline std::string inChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "pipe failed";
    pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report = body();
        for (std::size_t done = 0; done < report.size();) {
            ssize_t n = write(pipeEnds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += "child did not exit normally (status " + std::to_string(status) + ")\n";
    return report;
}

// Collects a child's failed checks for inChild.
struct ChildChecks {
    std::string failures;
    void check(bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
    }
};

// A small tmpfs mounted inside a TempDir for one test; needs root (or the
// capability to mount). Unmounted when the test ends, pass or fail.
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::filesystem::path& where, const char* options) : where_(where) {
        std::filesystem::create_directory(where_);
        mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", 0, options) == 0;
    }
    ~ScopedTmpfs() {
        if (mounted_ && umount(where_.c_str()) != 0) umount2(where_.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool mounted() const { return mounted_; }
    bool remountReadOnly() {
        return mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

#else

inline bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The Unix path of a Windows path under Wine; empty elsewhere.
inline std::wstring unixPathOf(const std::filesystem::path& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
    char* unixPath = toUnix ? toUnix(path.c_str()) : nullptr;
    if (!unixPath) return {};
    std::wstring wide = std::filesystem::u8path(unixPath).native();
    HeapFree(GetProcessHeap(), 0, unixPath);
    return wide;
}

// A symbolic link `link` -> `to`, `to` an existing file relative to the
// link's folder. Windows
// needs the right to make links; under Wine, whose own call makes none, the
// Unix ln makes it. False when neither can.
inline bool makeSymbolicLink(const std::filesystem::path& link, const std::wstring& to) {
    if (!underWine())
        return CreateSymbolicLinkW(link.c_str(), to.c_str(),
                                   SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
    std::wstring unixLink = unixPathOf(link);
    if (unixLink.empty()) return false;
    std::wstring unixTo = to;
    for (wchar_t& c : unixTo)
        if (c == L'\\') c = L'/';
    std::wstring commandLine = L"/bin/ln -s \"" + unixTo + L"\" \"" + unixLink + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\ln", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Neither the end of ln nor its exit code comes back through Wine; the
    // link itself tells, once it leads somewhere.
    std::error_code ec;
    for (int wait = 0; wait < 100 && !std::filesystem::exists(link, ec); ++wait) Sleep(50);
    return std::filesystem::exists(link, ec);
}

#endif

}  // namespace cobranth::testing
