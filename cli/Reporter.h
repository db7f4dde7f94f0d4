#pragma once
// The tool's error lines: one line on standard error, prefixed with the tool
// and the command, whatever the message holds (see oneLine).
#include <ostream>
#include <string>

namespace cobranth::cli {

class Reporter {
public:
    // `command` empty for errors before a command is known; `usage` is
    // printed after a usage error.
    Reporter(std::ostream& err, std::string command, std::string usage);

    // Prints the line and returns `code`, so that callers can return it.
    int fail(int code, const std::string& message) const;
    // The line, then the usage; returns kExitUsage.
    int usageError(const std::string& message) const;

private:
    std::ostream& err_;
    std::string command_;
    std::string usage_;
};

}  // namespace cobranth::cli
