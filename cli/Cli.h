#pragma once
// cobranth-cli without its process: the commands pools, count and merge on
// UTF-8 arguments, writing to the given streams, so tests run it in-process.
#include <ostream>
#include <string>
#include <vector>

namespace cobranth::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file is missing, unreadable or not saved
inline constexpr int kExitUsage = 2;   // bad arguments, or a row beyond its catalogue

// `utf8Args` are the arguments after the program name. Results go to `out`
// (UTF-8); every error is one line on `err` and leaves `out` untouched.
int runCli(const std::vector<std::string>& utf8Args, std::ostream& out, std::ostream& err);

}  // namespace cobranth::cli
