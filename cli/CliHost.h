#pragma once
// What the tool takes from the process it runs in, and the exit codes it
// gives back: shared by the commands and the parts they are made of.
#include <filesystem>
#include <functional>
#include <string>

#include "xml/XmlDocument.h"

namespace cobranth::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file is missing, unreadable or not saved, or no output
inline constexpr int kExitUsage = 2;   // bad arguments, or a row beyond its catalogue
// merge and import saved the target but could not write their result: 1
// keeps meaning "not carried out, target byte-identical".
inline constexpr int kExitSavedUnreported = 3;

// What runCli takes from the process it runs in. Every member may be left
// empty; the defaults suit a test that runs the tool in-process.
struct CliHost {
    // Reads one pool file into `document` (XmlDocument::open when empty).
    // Each file named on the command line is read through it exactly once.
    std::function<bool(XmlDocument& document, const std::filesystem::path& file)> open;
    // merge and import: from the start of their run, a stop signal asks the
    // run to stop (see StopSignals.h) instead of ending the process ...
    std::function<void()> catchStops;
    // ... and this says one came; empty: none ever does.
    std::function<bool()> stopRequested;
    // Why the last write to `out` failed, in the system's words; "" or empty
    // when unknown.
    std::function<std::string()> outputFailure;
    // Makes standard output pass every byte as it is, for output whose line
    // ends are part of it (export's CR LF, which a Windows console's text mode
    // would write as CR CR LF); when empty the output already does.
    std::function<void()> rawOutput;
};

}  // namespace cobranth::cli
