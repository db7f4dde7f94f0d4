#include "app/win32/CommandLine.h"

#include <shellapi.h>

namespace cobranth::win32 {

namespace {

std::u16string fullPath(const wchar_t* path) {
    DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (needed > 0) {
        std::wstring full(needed, L'\0');
        DWORD got = GetFullPathNameW(path, needed, full.data(), nullptr);
        if (got > 0 && got < needed) return std::u16string(full.begin(), full.begin() + got);
    }
    // Not a path the system can complete: as given, the load then says why.
    std::wstring given(path);
    return std::u16string(given.begin(), given.end());
}

}  // namespace

std::vector<std::u16string> commandLinePaths(const wchar_t* commandLine) {
    std::vector<std::u16string> paths;
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(commandLine ? commandLine : L"", &count);
    if (!args) return paths;
    // An empty argument keeps its place: `"" TARGET` opens only a target.
    for (int i = 1; i < count; ++i) paths.push_back(args[i][0] ? fullPath(args[i]) : u"");
    LocalFree(args);
    return paths;
}

}  // namespace cobranth::win32
