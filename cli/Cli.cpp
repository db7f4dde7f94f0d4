#include "cli/Cli.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/OutputText.h"
#include "cli/PoolFiles.h"
#include "cli/Reporter.h"
#include "cli/Results.h"
#include "codelist/CodeList.h"
#include "codelist/CodeListPool.h"
#include "codelist/MemberTransfer.h"
#include "file/PlatformPath.h"
#include "merge/BlockTarget.h"
#include "file/existsEntry.h"
#include "merge/mergePools.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "pool/loadPoolCatalogue.h"
#include "xml/XmlDocument.h"

namespace cobranth::cli {

namespace {

// The end of every run that printed: a result that did not reach standard
// output (a full disk, a closed pipe) is a failure, not a success.
int finish(std::ostream& out, const Reporter& report, const CliHost& host, bool saved = false) {
    out.flush();
    if (out) return kExitOk;
    const std::string why = host.outputFailure ? host.outputFailure() : std::string();
    const std::string note = saved ? " (the target file was saved)" : "";
    return report.fail(saved ? kExitSavedUnreported : kExitFailed,
                       "cannot write to standard output" + note + (why.empty() ? "" : ": " + why));
}

// A ROW argument is checked before any file is read.
std::optional<int> checkRowText(const char* name, const std::string& text, const Reporter& report) {
    if (parseRow(text)) return std::nullopt;
    return report.usageError(std::string(name) + " '" + text + "' is not a positive whole number");
}

int runPools(const Invocation& inv, std::ostream& out, const Reporter& report,
             const CliHost& host) {
    const std::vector<PoolFileArg> files{poolFileArg("file", inv.positionals[0])};
    std::vector<XmlDocument> documents;
    if (auto code = openPoolFiles(files, host, report, documents)) return *code;
    PoolCatalogue catalogue;
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(documents[0], filler, inv.format);
    text::Gb18030Decoder decoder;
    printPools(out, catalogue, inv.json, decoder);
    return finish(out, report, host);
}

// count, members and export: FILE ROW, the row checked, the file read into
// documents[0] and the row picked from it.
std::optional<int> openRowOfFile(const Invocation& inv, const Reporter& report,
                                 const CliHost& host, std::vector<XmlDocument>& documents,
                                 PoolRow& row) {
    const std::string& rowText = inv.positionals[1];
    if (auto code = checkRowText("ROW", rowText, report)) return code;
    const std::vector<PoolFileArg> files{poolFileArg("file", inv.positionals[0])};
    if (auto code = openPoolFiles(files, host, report, documents)) return code;
    return pickRow(documents[0], files[0], inv.format, "row", rowText, report, row);
}

// count and members: one file, one row of it.
// A block has one row, its code lines.
std::optional<int> checkBlockRow(const std::string& label, const std::string& rowText,
                                 const PoolFileArg& file, const Reporter& report) {
    if (rowText == "1") return std::nullopt;
    return report.fail(kExitUsage, label + " " + rowText + " is beyond the one row of the block " +
                                       file.text);
}

// count and members of a block: its code lines as members of the format.
int runOneBlock(CommandKind kind, const Invocation& inv, std::ostream& out,
                const Reporter& report, const CliHost& host) {
    const PoolFileArg file = poolFileArg("file", inv.positionals[0]);
    if (!existsEntry(file.path)) return report.fail(kExitFailed, missingFileLine(file));
    std::string bytes;
    FileError error;
    if (!readWholeFile(file.path, bytes, &error)) {
        XmlError why;
        why.status = statusOfFileFailure(error.failure, false);
        why.systemText = error.systemText;
        return report.fail(kExitFailed, openFailureLine(file, why));
    }
    if (auto code = checkBlockRow("row", inv.positionals[1], file, report)) return *code;
    const BlockRead block = readBlock(bytes);
    if (block.refusal != BlockRefusal::None)
        return report.fail(kExitFailed, file.label + " " + file.text + " " +
                                            englishPhrase(MergeFailure::TargetNotABlock));
    if (kind == CommandKind::Count) {
        printCount(out, static_cast<int>(block.counts.members), inv.json);
        return finish(out, report, host);
    }
    CodeList codes;
    for (const StockCode& stock : block.stocks) codes.codes.push_back({0, stock});
    CodeListPool pool;
    if (!buildCodeListPool(inv.format, codes, pool))
        return report.fail(kExitFailed, "out of memory");
    text::Gb18030Decoder decoder;
    printMembers(out, inv.format, pool.document, pool.row.poolPath, inv.json, decoder);
    return finish(out, report, host);
}

int runOnePool(CommandKind kind, const Invocation& inv, std::ostream& out, const Reporter& report,
               const CliHost& host) {
    if (isBlockFile(pathFromUtf8(inv.positionals[0]))) {
        if (auto code = checkRowText("ROW", inv.positionals[1], report)) return *code;
        return runOneBlock(kind, inv, out, report, host);
    }
    std::vector<XmlDocument> documents;
    PoolRow row;
    if (auto code = openRowOfFile(inv, report, host, documents, row)) return *code;
    if (kind == CommandKind::Count) {
        printCount(out, countPoolMembers(inv.format, documents[0], row.poolPath), inv.json);
    } else {
        text::Gb18030Decoder decoder;
        printMembers(out, inv.format, documents[0], row.poolPath, inv.json, decoder);
    }
    return finish(out, report, host);
}

// Lines of a list that are not imported, one a line on standard error:
// notes, not failures, so without the tool's prefix.
void reportSkippedLines(const std::vector<SkippedLine>& skipped, std::ostream& err) {
    for (const SkippedLine& line : skipped) {
        err << "line " << line.line << ": " << oneLine(line.text) << ": "
            << refusalText(line.why) << '\n';
    }
    err.flush();
}

// Members of a pool of the other format that cannot go, one a line on
// standard error, notes as the list's lines are.
void reportLeftOut(const std::vector<LeftOutMember>& leftOut, std::ostream& err) {
    for (const LeftOutMember& member : leftOut) {
        err << "member " << member.member << ": " << oneLine(fromFileText(member.what)) << ": "
            << refusalText(member.why) << '\n';
    }
    err.flush();
}

std::string readFailureLine(const PoolFileArg& list, const FileError& error) {
    if (error.failure == FileFailure::NotFound) return list.label + " " + list.text + " does not exist";
    std::string why = englishPhrase(error.failure);
    if (!error.systemText.empty()) why += " (" + error.systemText + ")";
    return list.label + " " + list.text + " cannot be read: " + why;
}

std::string poolsOf(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " state pool" : " state pools");
}

// What merge and import name on the command line.
struct RunArguments {
    PoolFileArg target;
    std::string targetRowLabel;
    std::string targetRowText;
    PoolFileArg source;  // a pool file or a list
    std::string sourceRowLabel;
    std::string sourceRowText;
};

// The run's failure as the tool's error line and exit code.
int reportFailure(const MergeOutcome& result, const RunArguments& run, bool fromList,
                  const Reporter& report) {
    const bool onTarget = result.side == MergeSide::Target;
    const PoolFileArg& file = onTarget ? run.target : run.source;
    switch (result.failure) {
        case MergeFailure::TargetMissing:
        case MergeFailure::SourceMissing:
            return report.fail(kExitFailed, missingFileLine(file));
        case MergeFailure::TargetUnreadable:
            return report.fail(kExitFailed, openFailureLine(file, result.error));
        case MergeFailure::SourceUnreadable:
            return report.fail(kExitFailed, fromList ? readFailureLine(file, result.listError)
                                                     : openFailureLine(file, result.error));
        case MergeFailure::RowBeyondPools: {
            // A row beyond the catalogue is the caller's mistake, told as usage.
            return report.fail(kExitUsage,
                               (onTarget ? run.targetRowLabel : run.sourceRowLabel) + " " +
                                   (onTarget ? run.targetRowText : run.sourceRowText) +
                                   " is beyond the " + poolsOf(result.rowCount) + " of " +
                                   file.text);
        }
        case MergeFailure::TargetNotABlock:
        case MergeFailure::ListHasNoCodes:
        case MergeFailure::NothingTransferable:
            return report.fail(kExitFailed, file.label + " " + file.text + " " +
                                                englishPhrase(result.failure));
        case MergeFailure::TargetChanged:
        case MergeFailure::SaveFailed:
            return report.fail(kExitFailed, notSavedLine(run.target, result.error));
        case MergeFailure::OutOfMemory:
            return report.fail(kExitFailed, "the merge does not fit in memory; nothing was saved");
        default:
            return report.fail(kExitFailed, "the merge was not carried out: " + result.reason);
    }
}

// merge and import: one run, its notes, its failure or its counts.
int runAndReport(const Invocation& inv, const MergeRequest& request, const RunArguments& run,
                 std::ostream& out, std::ostream& err, const Reporter& report,
                 const CliHost& host) {
    MergeOptions options;
    options.open = host.open;
    if (host.catchStops) host.catchStops();
    options.stop = host.stopRequested;
    const MergeOutcome result = mergePools(request, options);
    if (result.failure == MergeFailure::Stopped)
        return report.fail(kExitFailed, "interrupted; the target is unchanged");
    // The list's notes once both files and rows were found, before the result.
    switch (result.failure) {
        case MergeFailure::TargetMissing:
        case MergeFailure::SourceMissing:
        case MergeFailure::TargetUnreadable:
        case MergeFailure::SourceUnreadable:
        case MergeFailure::RowBeyondPools:
            break;
        default:
            reportSkippedLines(result.skippedLines, err);
            reportLeftOut(result.leftOut, err);
    }
    if (!result.carriedOut()) return reportFailure(result, run, request.codeList.has_value(), report);
    printMerge(out, result, inv.json);
    const int code = finish(out, report, host, result.saved);
    if (code != kExitOk || !result.warning.folderNotFlushed) return code;
    // In place, but maybe not yet on the disk: a script must not take it as
    // safely done.
    std::string line =
        "saved, but the folder could not be flushed: the change may be lost if the power fails";
    if (!result.warning.systemText.empty()) line += " (" + result.warning.systemText + ")";
    return report.fail(kExitSavedUnreported, line);
}

// The request's target and what every run takes from the command line; a
// block's other rows are refused here, before any file is read.
std::optional<int> requestInto(const Invocation& inv, const RunArguments& run,
                               const Reporter& report, MergeRequest& request) {
    request.target.format = inv.format;
    request.target.row.filePath = run.target.path;
    request.target.rowNumber = *parseRow(run.targetRowText);
    if (isBlockFile(run.target.path)) {
        if (auto code = checkBlockRow(run.targetRowLabel, run.targetRowText, run.target, report))
            return code;
        request.blockTarget = true;
    }
    request.operation = inv.operation;
    request.dryRun = inv.dryRun;
    return std::nullopt;
}

int runMerge(const Invocation& inv, std::ostream& out, std::ostream& err, const Reporter& report,
             const CliHost& host) {
    if (auto code = checkRowText("TROW", inv.positionals[1], report)) return *code;
    if (auto code = checkRowText("SROW", inv.positionals[3], report)) return *code;
    RunArguments run{poolFileArg("target file", inv.positionals[0]), "target row",
                     inv.positionals[1], poolFileArg("source file", inv.positionals[2]),
                     "source row", inv.positionals[3]};
    MergeRequest request;
    if (auto code = requestInto(inv, run, report, request)) return *code;
    if (isCodeListFile(run.source.path)) {
        // A list of codes has one row, its codes: merge takes it as import does.
        if (inv.positionals[3] != "1")
            return report.fail(kExitUsage, run.sourceRowLabel + " " + run.sourceRowText +
                                               " is beyond the one row of the list " +
                                               run.source.text);
        run.source.label = "list file";
        request.codeList = CodeListSource{run.source.path, std::nullopt};
        return runAndReport(inv, request, run, out, err, report, host);
    }
    request.source.format = inv.sourceFormat.value_or(inv.format);
    request.source.row.filePath = run.source.path;
    request.source.rowNumber = *parseRow(inv.positionals[3]);
    return runAndReport(inv, request, run, out, err, report, host);
}

int runImport(const Invocation& inv, std::ostream& out, std::ostream& err, const Reporter& report,
              const CliHost& host) {
    if (auto code = checkRowText("ROW", inv.positionals[1], report)) return *code;
    RunArguments run{poolFileArg("target file", inv.positionals[0]), "row", inv.positionals[1],
                     poolFileArg("list file", inv.positionals[2]), "", ""};
    MergeRequest request;
    if (auto code = requestInto(inv, run, report, request)) return *code;
    request.codeList = CodeListSource{run.source.path, inv.bareCodeMarket};
    return runAndReport(inv, request, run, out, err, report, host);
}

// A member as the export names it when it cannot be written.
std::string memberKeyLine(PoolFormat format, const std::string& first, const std::string& second) {
    if (format == PoolFormat::DzhStatePool) return "label " + fromFileText(second);
    return "setcode " + fromFileText(first) + ", code " + fromFileText(second);
}

const char* formName(ExportForm form) {
    switch (form) {
        case ExportForm::Blk:
            return "blk";
        case ExportForm::Prefix:
            return "prefix";
        case ExportForm::Json:
            return "json";
    }
    return "";
}

int runExport(const Invocation& inv, std::ostream& out, std::ostream& err, const Reporter& report,
              const CliHost& host) {
    std::vector<XmlDocument> documents;
    PoolRow row;
    if (auto code = openRowOfFile(inv, report, host, documents, row)) return *code;
    const XmlDocument& document = documents[0];
    const PoolSchema& schema = poolSchema(inv.format);
    const XmlNode pool = document.find(row.poolPath);
    const int children = document.childCount(pool);
    // Members as `members` lists them: a leading element is none.
    const int first = startsWithLeadingElement(inv.format, document, pool) ? 2 : 1;
    std::vector<StockCode> codes;
    for (int i = first; i <= children; ++i) {
        const XmlNode member = document.child(pool, i);
        std::string firstKey, secondKey;
        if (*schema.firstKeyAttribute) {
            document.getAttribute(member, schema.firstKeyAttribute, firstKey);
        }
        document.getAttribute(member, schema.secondKeyAttribute, secondKey);
        // By market and code, as a run across the formats names a stock: a
        // label's letters in any case.
        if (const auto key = crossFormatKey(inv.format, firstKey, secondKey)) {
            StockCode code;
            code.tdxMarket = (*key)[0] - '0';
            code.code = key->substr(1);
            codes.push_back(std::move(code));
        } else {
            err << "member " << (i - first + 1) << ": "
                << oneLine(memberKeyLine(inv.format, firstKey, secondKey))
                << ": cannot be written in the " << formName(inv.exportForm) << " form\n";
        }
    }
    err.flush();
    // The block form's CR LF must reach the file as it is.
    if (inv.exportForm == ExportForm::Blk && host.rawOutput) host.rawOutput();
    printCodes(out, codes, inv.exportForm);
    return finish(out, report, host);
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const CliHost& host) {
    const Reporter toolReport(err, "", toolUsage());
    if (args.empty()) return toolReport.usageError("no command given (try --help)");
    if (isHelp(args[0]) || isVersion(args[0])) {
        out << (isHelp(args[0]) ? toolHelp() : versionText());
        return finish(out, toolReport, host);
    }
    const CommandInfo* command = findCommand(args[0]);
    if (!command) {
        return toolReport.usageError(
            std::string(looksLikeOption(args[0]) ? "unknown option '" : "unknown command '") +
            args[0] + "' (try --help)");
    }
    const Reporter report(err, command->name, commandUsage(*command));
    // Help wins over every other argument, up to a "--".
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        if (isHelp(args[i])) {
            out << commandUsage(*command);
            return finish(out, report, host);
        }
    }
    Invocation inv;
    if (auto message = parseArguments(*command, args, inv)) return report.usageError(*message);
    switch (command->kind) {
        case CommandKind::Pools:
            return runPools(inv, out, report, host);
        case CommandKind::Count:
        case CommandKind::Members:
            return runOnePool(command->kind, inv, out, report, host);
        case CommandKind::Merge:
            return runMerge(inv, out, err, report, host);
        case CommandKind::Import:
            return runImport(inv, out, err, report, host);
        case CommandKind::Export:
            return runExport(inv, out, err, report, host);
    }
    return kExitUsage;
}

}  // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliHost& host) {
    // The only exception the library calls let through is running out of memory.
    try {
        return runCommand(args, out, err, host);
    } catch (const std::bad_alloc&) {
        return Reporter(err, "", "").fail(kExitFailed, "out of memory");
    }
}

}  // namespace cobranth::cli
