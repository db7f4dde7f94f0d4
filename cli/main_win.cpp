#include <windows.h>

#include <string>
#include <vector>

#include "cli/Program.h"
#include "text/Utf.h"

// wmain: the arguments arrive as UTF-16 whatever the ANSI code page is.
int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(cobranth::text::utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    }
    return cobranth::cli::runProgram(args);
}
