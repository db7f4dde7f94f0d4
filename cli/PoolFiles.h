#pragma once
// The pool files named on the command line: each read once into a document,
// its rows looked up, the target saved, and every failure turned into the
// tool's error line by its status.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliHost.h"
#include "cli/Reporter.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth::cli {

// One pool file named on the command line; `label` names it in messages.
struct PoolFileArg {
    std::string label;  // "file", "target file", "source file"
    std::string text;   // as given, UTF-8
    std::filesystem::path path;
};

// Arguments are UTF-8 on every platform; on Windows the path is built from
// UTF-16, never through the ANSI code page.
PoolFileArg poolFileArg(std::string label, const std::string& utf8);

// Reads each of `files` once, in order, through `host.open`: documents[i] is
// files[i], a separate document also when two arguments name the same file.
// A missing file is reported before a file that cannot be read or does not
// parse, in argument order for each. The exit code of the failure, or nothing.
std::optional<int> openPoolFiles(const std::vector<PoolFileArg>& files, const CliHost& host,
                                 const Reporter& report, std::vector<XmlDocument>& documents);

// Reads one file through `host.open`; on failure `failureLine` receives the
// tool's error line for it.
bool openPoolFile(const PoolFileArg& file, const CliHost& host, XmlDocument& document,
                  std::string& failureLine);

// The error line of a missing file ("source file x.xml does not exist").
std::string missingFileLine(const PoolFileArg& file);

// pickRow without the report: the usage error's line, or nothing.
std::optional<std::string> findRow(const XmlDocument& document, const PoolFileArg& file,
                                   PoolFormat format, const std::string& rowLabel,
                                   const std::string& rowText, PoolRow& row);

// Row `rowText` (already known to be a positive number) of the state pools
// of `document`, as a request row with the file's path; a row beyond the
// catalogue is a usage error ("target row 4 is beyond the 3 state pools of ...").
std::optional<int> pickRow(const XmlDocument& document, const PoolFileArg& file, PoolFormat format,
                           const std::string& rowLabel, const std::string& rowText,
                           const Reporter& report, PoolRow& row);

// What an open that failed says about the file, by its status.
std::string openFailureLine(const PoolFileArg& file, const XmlError& error);

// Why the target was not saved (or, in a dry run, would not be).
std::string notSavedLine(const PoolFileArg& file, const XmlError& error);

}  // namespace cobranth::cli
