/*
 * Turns the process arguments, less the program name, into strings and hands them to one function,
 * which prepares signals, output and the host hooks before it runs the command. The value that
 * function returns becomes the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/StandardOutput.h"
#include "cli/StopSignals.h"

#ifdef _WIN32
#include <windows.h>

#include "text/Gb18030.h"
#include "text/Utf.h"
#endif

namespace {

int runProgram(const std::vector<std::string>& args) {
    cobranth::cli::prepareProcessSignals();
    cobranth::cli::StandardOutput standardOutput;
    std::ostream out(&standardOutput);
    cobranth::cli::CliHost host;
    host.runWhole = cobranth::cli::runWithStopSignalsHeld;
    // The hook keeps a reference to a local object, so it must not be called once this function
    // has returned.
    host.outputFailure = [&standardOutput] { return standardOutput.failure(); };
    return cobranth::cli::runCli(args, out, std::cerr, host);
}

}  // namespace

#ifdef _WIN32
// wmain: the arguments arrive as UTF-16 whatever the ANSI code page is.
int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(cobranth::text::utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    }
    return runProgram(args);
}
#else
int main(int argc, char** argv) {
    // With argc 0 the range starts at argv itself and is empty, instead of starting past its end.
    return runProgram(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif
