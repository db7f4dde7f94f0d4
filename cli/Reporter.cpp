#include "cli/Reporter.h"

#include <utility>

#include "cli/CliHost.h"
#include "cli/OutputText.h"

namespace cobranth::cli {

Reporter::Reporter(std::ostream& err, std::string command, std::string usage)
    : err_(err), command_(std::move(command)), usage_(std::move(usage)) {}

int Reporter::fail(int code, const std::string& message) const {
    std::string line = "cobranth-cli: ";
    if (!command_.empty()) line += command_ + ": ";
    // Paths and values from the command line may hold line breaks and
    // terminal controls; the line stays one line.
    line += oneLine(message);
    err_ << line << '\n' << std::flush;
    return code;
}

int Reporter::usageError(const std::string& message) const {
    fail(kExitUsage, message);
    err_ << usage_ << std::flush;
    return kExitUsage;
}

}  // namespace cobranth::cli
