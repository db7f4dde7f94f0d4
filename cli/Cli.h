#pragma once
// cobranth-cli without its process: the commands pools, count, members,
// merge, import and export on UTF-8 arguments, writing to the given streams, so tests run it
// in-process.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliHost.h"

namespace cobranth::cli {

// `utf8Args` are the arguments after the program name. Results go to `out`
// (UTF-8); every error is one line on `err` (a usage error is followed by the
// usage) and leaves `out` untouched. When `out` cannot be written the result
// is kExitFailed with one line on `err`.
int runCli(const std::vector<std::string>& utf8Args, std::ostream& out, std::ostream& err,
           const CliHost& host = {});

}  // namespace cobranth::cli
