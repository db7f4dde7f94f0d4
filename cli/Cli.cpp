#include "cli/Cli.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "merge/MergeOperation.h"
#include "merge/copyCatalogueRow.h"
#include "merge/mergePools.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "pool/countPoolMembers.h"
#include "pool/existsEntry.h"
#include "pool/loadPoolCatalogue.h"
#include "text/Gb18030.h"
#include "xml/XmlDocument.h"

namespace cobranth::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTool = "cobranth-cli";

constexpr const char* kToolUsage =
    "usage: cobranth-cli COMMAND ARGS...\n"
    "\n"
    "  pools --format tdx|dzh FILE\n"
    "      lists the state pools of FILE: ROW, pool path, id and caption, tab-separated\n"
    "  count --format tdx|dzh FILE ROW\n"
    "      prints the member count of the state pool on row ROW of FILE\n"
    "  merge --format tdx|dzh --op overwrite|append|intersection|difference\n"
    "        TARGET TROW SOURCE SROW\n"
    "      merges pool SROW of SOURCE into pool TROW of TARGET, saves TARGET and\n"
    "      prints the target pool's new member count\n"
    "\n"
    "ROW counts from 1, as `pools` lists it. TARGET and SOURCE may be the same file.\n"
    "Exit status: 0 done, 1 a file is missing, not XML or not saved, 2 a usage error.\n";

struct CommandInfo {
    const char* name;
    const char* usage;
    std::vector<const char*> positionals;  // names of the arguments, in order
    bool takesOperation;
};

const CommandInfo kCommands[] = {
    {"pools", "usage: cobranth-cli pools --format tdx|dzh FILE\n", {"FILE"}, false},
    {"count", "usage: cobranth-cli count --format tdx|dzh FILE ROW\n", {"FILE", "ROW"}, false},
    {"merge",
     "usage: cobranth-cli merge --format tdx|dzh --op overwrite|append|intersection|difference "
     "TARGET TROW SOURCE SROW\n",
     {"TARGET", "TROW", "SOURCE", "SROW"},
     true},
};

// One error line on `err`, prefixed with the tool and the command.
class Reporter {
public:
    Reporter(std::ostream& err, std::string command) : err_(err), command_(std::move(command)) {}
    int fail(int code, const std::string& message) const {
        err_ << kTool << ": ";
        if (!command_.empty()) err_ << command_ << ": ";
        err_ << message << "\n";
        return code;
    }

private:
    std::ostream& err_;
    std::string command_;
};

std::optional<PoolFormat> parseFormat(std::string_view text) {
    if (text == "tdx") return PoolFormat::TdxStatePool;
    if (text == "dzh") return PoolFormat::DzhStatePool;
    return std::nullopt;
}

std::optional<MergeOperation> parseOperation(std::string_view text) {
    if (text == "overwrite") return MergeOperation::Overwrite;
    if (text == "append") return MergeOperation::Append;
    if (text == "intersection") return MergeOperation::Intersection;
    if (text == "difference") return MergeOperation::Difference;
    return std::nullopt;
}

// A positive whole number in plain decimal: digits only, no sign, no leading
// zero. A number too large for size_t saturates; it lies beyond every catalogue.
std::optional<std::size_t> parseRow(std::string_view text) {
    if (text.empty() || text[0] == '0') return std::nullopt;
    std::size_t value = 0;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const std::size_t digit = static_cast<std::size_t>(ch - '0');
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

// Arguments are UTF-8 on every platform; on Windows the path is built from
// UTF-16, never through the ANSI code page.
fs::path pathFromUtf8(const std::string& utf8) {
#ifdef _WIN32
    const std::u16string wide = text::utf8ToUtf16(utf8);
    return fs::path(std::wstring(wide.begin(), wide.end()));
#else
    return fs::path(utf8);
#endif
}

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// A lone "-" and negative numbers are arguments, not options.
bool looksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

struct Invocation {
    PoolFormat format = PoolFormat::TdxStatePool;
    MergeOperation operation = MergeOperation::Overwrite;
    std::vector<std::string> positionals;
};

// Options may stand anywhere among the arguments; "--" ends them. Returns the
// exit code of a usage error, or nothing when `inv` is complete.
std::optional<int> parseArguments(const CommandInfo& command, const std::vector<std::string>& args,
                                  const Reporter& report, Invocation& inv) {
    bool haveFormat = false;
    bool haveOperation = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !looksLikeOption(arg)) {
            inv.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const bool isFormat = name == "--format";
        const bool isOperation = command.takesOperation && name == "--op";
        if (!isFormat && !isOperation) {
            return report.fail(kExitUsage, "unknown option '" + arg + "'");
        }
        if (!value) {
            if (i + 1 >= args.size()) return report.fail(kExitUsage, name + " needs a value");
            value = args[++i];
        }
        if (isFormat) {
            if (haveFormat) return report.fail(kExitUsage, "--format is given twice");
            const auto format = parseFormat(*value);
            if (!format) {
                return report.fail(kExitUsage, "unknown format '" + *value + "' (tdx or dzh)");
            }
            inv.format = *format;
            haveFormat = true;
        } else {
            if (haveOperation) return report.fail(kExitUsage, "--op is given twice");
            const auto operation = parseOperation(*value);
            if (!operation) {
                return report.fail(kExitUsage,
                                   "unknown operation '" + *value +
                                       "' (overwrite, append, intersection or difference)");
            }
            inv.operation = *operation;
            haveOperation = true;
        }
    }
    if (!haveFormat) return report.fail(kExitUsage, "--format tdx|dzh is required");
    if (command.takesOperation && !haveOperation) {
        return report.fail(kExitUsage, "--op overwrite|append|intersection|difference is required");
    }
    if (inv.positionals.size() != command.positionals.size()) {
        std::string names;
        for (const char* n : command.positionals)
            names += std::string(names.empty() ? "" : " ") + n;
        const std::size_t n = command.positionals.size();
        return report.fail(kExitUsage, "expects " + std::to_string(n) +
                                           (n == 1 ? " argument (" : " arguments (") + names +
                                           "), got " + std::to_string(inv.positionals.size()));
    }
    return std::nullopt;
}

// One pool file named on the command line; `label` names it in messages.
struct PoolFileArg {
    std::string label;  // "file", "target file", "source file"
    std::string text;   // as given, UTF-8
    fs::path path;
};

// A missing file before a file that does not parse, in argument order for each.
std::optional<int> checkFiles(const std::vector<PoolFileArg>& files, const Reporter& report) {
    for (const PoolFileArg& f : files) {
        if (!existsEntry(f.path)) {
            return report.fail(kExitFailed, f.label + " " + f.text + " does not exist");
        }
    }
    for (const PoolFileArg& f : files) {
        XmlDocument doc;
        if (doc.open(f.path)) continue;
        const XmlError& e = doc.lastError();
        switch (e.status) {
            case XmlStatus::FileNotFound:
                return report.fail(kExitFailed, f.label + " " + f.text + " does not exist");
            case XmlStatus::NotAFile:
            case XmlStatus::ReadFailed:
                return report.fail(kExitFailed,
                                   f.label + " " + f.text + " cannot be read: " + e.reason);
            default: {
                // The reader's reason usually names the offset itself.
                std::string why = e.reason;
                const std::string at = "byte " + std::to_string(e.offset);
                if (why.find(at) == std::string::npos)
                    why += (why.empty() ? "" : " ") + ("at " + at);
                return report.fail(kExitFailed,
                                   f.label + " " + f.text + " does not parse as XML: " + why);
            }
        }
    }
    return std::nullopt;
}

std::string poolsOf(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " state pool" : " state pools");
}

// Loads the catalogue of `file` and checks that `rowText` names one of its rows.
std::optional<int> loadRow(const PoolFileArg& file, PoolFormat format, const std::string& rowLabel,
                           const std::string& rowText, const Reporter& report,
                           PoolCatalogue& catalogue, std::size_t& row) {
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(file.path, filler, format);
    row = *parseRow(rowText);
    if (row > catalogue.rowCount()) {
        return report.fail(kExitUsage, rowLabel + " " + rowText + " is beyond the " +
                                           poolsOf(catalogue.rowCount()) + " of " + file.text);
    }
    return std::nullopt;
}

int runPools(const Invocation& inv, std::ostream& out, const Reporter& report) {
    const PoolFileArg file{"file", inv.positionals[0], pathFromUtf8(inv.positionals[0])};
    if (auto code = checkFiles({file}, report)) return *code;
    PoolCatalogue catalogue;
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(file.path, filler, inv.format);
    for (std::size_t k = 1; k <= catalogue.rowCount(); ++k) {
        const PoolRow& r = catalogue.row(k);
        out << k << '\t' << r.poolPath << '\t' << text::gb18030ToUtf8Lenient(r.poolId) << '\t'
            << text::gb18030ToUtf8Lenient(r.caption) << '\n';
    }
    return kExitOk;
}

int runCount(const Invocation& inv, std::ostream& out, const Reporter& report) {
    const std::string& rowText = inv.positionals[1];
    if (!parseRow(rowText)) {
        return report.fail(kExitUsage, "ROW '" + rowText + "' is not a positive whole number");
    }
    const PoolFileArg file{"file", inv.positionals[0], pathFromUtf8(inv.positionals[0])};
    if (auto code = checkFiles({file}, report)) return *code;
    PoolCatalogue catalogue;
    std::size_t row = 0;
    if (auto code = loadRow(file, inv.format, "row", rowText, report, catalogue, row)) return *code;
    out << countPoolMembers(inv.format, file.path, catalogue.row(row).poolPath) << '\n';
    return kExitOk;
}

std::string failureText(const MergeReport& report) {
    if (!report.reason.empty()) return report.reason;
    switch (report.failure) {
        case MergeFailure::TargetMissing:
            return "the target file does not exist";
        case MergeFailure::SourceMissing:
            return "the source file does not exist";
        case MergeFailure::TargetUnreadable:
            return "the target file cannot be read as XML";
        case MergeFailure::SourceUnreadable:
            return "the source file cannot be read as XML";
        case MergeFailure::TargetPoolMissing:
            return "the target pool is no longer in its file";
        case MergeFailure::SourcePoolMissing:
            return "the source pool is no longer in its file";
        case MergeFailure::SaveFailed:
            return "the target file could not be saved";
        case MergeFailure::None:
            break;
    }
    return "the merge was not carried out";
}

int runMerge(const Invocation& inv, std::ostream& out, const Reporter& report) {
    const std::string& targetRowText = inv.positionals[1];
    const std::string& sourceRowText = inv.positionals[3];
    if (!parseRow(targetRowText)) {
        return report.fail(kExitUsage,
                           "TROW '" + targetRowText + "' is not a positive whole number");
    }
    if (!parseRow(sourceRowText)) {
        return report.fail(kExitUsage,
                           "SROW '" + sourceRowText + "' is not a positive whole number");
    }
    const PoolFileArg target{"target file", inv.positionals[0], pathFromUtf8(inv.positionals[0])};
    const PoolFileArg source{"source file", inv.positionals[2], pathFromUtf8(inv.positionals[2])};
    if (auto code = checkFiles({target, source}, report)) return *code;

    PoolCatalogue targetCatalogue;
    PoolCatalogue sourceCatalogue;
    std::size_t targetRow = 0;
    std::size_t sourceRow = 0;
    if (auto code = loadRow(target, inv.format, "target row", targetRowText, report,
                            targetCatalogue, targetRow)) {
        return *code;
    }
    if (auto code = loadRow(source, inv.format, "source row", sourceRowText, report,
                            sourceCatalogue, sourceRow)) {
        return *code;
    }

    // The request rows, as the window's Execute makes them.
    PoolRow targetRequest = copyCatalogueRow(targetCatalogue, targetRow);
    targetRequest.filePath = target.path;
    PoolRow sourceRequest = copyCatalogueRow(sourceCatalogue, sourceRow);
    sourceRequest.filePath = source.path;

    MergeReport result;
    if (!mergePools(inv.format, targetRequest, sourceRequest, inv.operation, &result)) {
        return report.fail(kExitFailed, failureText(result));
    }
    out << countPoolMembers(inv.format, target.path, targetRequest.poolPath) << '\n';
    return kExitOk;
}

}  // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Reporter toolReport(err, "");
    if (args.empty()) return toolReport.fail(kExitUsage, "no command given (try --help)");
    if (isHelp(args[0])) {
        out << kToolUsage;
        return kExitOk;
    }
    const CommandInfo* command = nullptr;
    for (const CommandInfo& c : kCommands) {
        if (args[0] == c.name) command = &c;
    }
    if (!command) {
        if (looksLikeOption(args[0])) {
            return toolReport.fail(kExitUsage, "unknown option '" + args[0] + "' (try --help)");
        }
        return toolReport.fail(kExitUsage, "unknown command '" + args[0] + "' (try --help)");
    }

    // Help wins over every other argument, up to a "--".
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        if (isHelp(args[i])) {
            out << command->usage;
            return kExitOk;
        }
    }

    const Reporter report(err, command->name);
    Invocation inv;
    if (auto code = parseArguments(*command, args, report, inv)) return *code;
    if (command->name == std::string_view("pools")) return runPools(inv, out, report);
    if (command->name == std::string_view("count")) return runCount(inv, out, report);
    return runMerge(inv, out, report);
}

}  // namespace cobranth::cli
