#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

#ifdef _WIN32
#include <windows.h>

#include "text/Gb18030.h"

// wmain: the arguments arrive as UTF-16 whatever the ANSI code page is.
int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(cobranth::text::utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    }
    return cobranth::cli::runCli(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return cobranth::cli::runCli(args, std::cout, std::cerr);
}
#endif
