#include "cli/Program.h"

#include <iostream>

#include "cli/Cli.h"
#include "cli/StandardOutput.h"
#include "cli/StopSignals.h"

namespace cobranth::cli {

int runProgram(const std::vector<std::string>& args) {
    prepareProcessSignals();
    StandardOutput standardOutput;
    std::ostream out(&standardOutput);
    CliHost host;
    host.catchStops = catchStopSignals;
    host.stopRequested = stopRequested;
    host.outputFailure = [&standardOutput] { return standardOutput.failure(); };
    // Whatever the stream holds is written out first, still in the old mode.
    host.rawOutput = [&out] {
        out.flush();
        passStandardOutputBytesThrough();
    };
    const int code = runCli(args, out, std::cerr, host);
    runEnded();
    return code;
}

}  // namespace cobranth::cli
