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
#include "file/existsEntry.h"
#include "merge/SourceMembers.h"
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
int runOnePool(CommandKind kind, const Invocation& inv, std::ostream& out, const Reporter& report,
               const CliHost& host) {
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

// The rows come from the documents the merge runs on, so they always still
// describe their pools; what is left is a run that does not fit in memory.
std::string mergeFailureLine(const MergeReport& result) {
    if (result.failure == MergeFailure::OutOfMemory) {
        return "the merge does not fit in memory; nothing was saved";
    }
    return "the merge was not carried out: " + result.reason;
}

// The end of merge and import once the merge ran in memory: the save unless
// it is a dry run, the counts.
int saveAndPrint(const Invocation& inv, XmlDocument& target, const PoolRow& targetRow,
                 const MergeReport& result, const PoolFileArg& targetFile, std::ostream& out,
                 const Reporter& report, const CliHost& host) {
    if (inv.dryRun) {
        // Every check the save makes before it writes, so that a dry run
        // fails where the run would.
        if (auto code = checkTarget(target, targetFile, report)) return *code;
    } else {
        if (auto code = saveTarget(target, targetFile, host, report)) return *code;
    }
    // Counted on the document in memory: after a save, the one that was saved.
    const int after = countPoolMembers(inv.format, target, targetRow.poolPath);
    printMerge(out, result, after, !inv.dryRun, inv.json);
    return finish(out, report, host, !inv.dryRun);
}

// A failure found while the source was read, reported once the target was
// read, so that the target's failures come first as the tool names them.
struct HeldFailure {
    int code = kExitOk;
    std::string line;
    explicit operator bool() const { return code != kExitOk; }
};

int runMerge(const Invocation& inv, std::ostream& out, const Reporter& report,
             const CliHost& host) {
    if (auto code = checkRowText("TROW", inv.positionals[1], report)) return *code;
    if (auto code = checkRowText("SROW", inv.positionals[3], report)) return *code;
    const PoolFileArg targetFile = poolFileArg("target file", inv.positionals[0]);
    const PoolFileArg sourceFile = poolFileArg("source file", inv.positionals[2]);
    for (const PoolFileArg* file : {&targetFile, &sourceFile}) {
        if (!existsEntry(file->path)) return report.fail(kExitFailed, missingFileLine(*file));
    }

    // The source is read first and reduced to what the operation needs of it,
    // so that the two documents are never held at once; each argument is
    // still read once, also when both name the same file. Its failures wait:
    // one that stops the read after the target's, one of its row after the
    // target's row. One document reads both, the target's open reusing the
    // memory the source's took.
    SourceMembers members(inv.format);
    HeldFailure sourceUnread, sourceRowFailure;
    XmlDocument document;
    {
        const XmlDocument& source = document;
        PoolRow sourceRow;
        MergeReport taken;
        if (!openPoolFile(sourceFile, host, document, sourceUnread.line)) {
            sourceUnread.code = kExitFailed;
        } else if (auto line = findRow(source, sourceFile, inv.format, "source row",
                                       inv.positionals[3], sourceRow)) {
            sourceRowFailure = HeldFailure{kExitUsage, *line};
        } else if (!takeSourcePool(inv.format, source, sourceRow, inv.operation, members,
                                   &taken)) {
            sourceRowFailure = HeldFailure{kExitFailed, mergeFailureLine(taken)};
        }
    }
    XmlDocument& target = document;
    std::string unread;
    if (!openPoolFile(targetFile, host, target, unread)) return report.fail(kExitFailed, unread);
    if (sourceUnread) return report.fail(sourceUnread.code, sourceUnread.line);
    PoolRow targetRow;
    if (auto code = pickRow(target, targetFile, inv.format, "target row", inv.positionals[1],
                            report, targetRow)) {
        return *code;
    }
    if (sourceRowFailure) return report.fail(sourceRowFailure.code, sourceRowFailure.line);

    MergeReport result;
    if (!mergeTakenSource(inv.format, target, targetRow, members, inv.operation, &result))
        return report.fail(kExitFailed, mergeFailureLine(result));
    return saveAndPrint(inv, target, targetRow, result, targetFile, out, report, host);
}

// Lines of a list that are not imported, one a line on standard error:
// notes, not failures, so without the tool's prefix.
void reportSkippedLines(const CodeList& list, std::ostream& err) {
    for (const SkippedLine& skipped : list.skipped) {
        err << "line " << skipped.line << ": " << oneLine(skipped.text) << ": "
            << refusalText(skipped.why) << '\n';
    }
    err.flush();
}

// A list with no code to import would leave the pool empty: that is never
// what the user meant.
bool emptiesPool(const CodeList& list, MergeOperation operation) {
    return list.codes.empty() &&
           (operation == MergeOperation::Overwrite || operation == MergeOperation::Intersection);
}

std::string readFailureLine(const PoolFileArg& list, const FileError& error) {
    if (error.failure == FileFailure::NotFound) return list.label + " " + list.text + " does not exist";
    std::string why = englishPhrase(error.failure);
    if (!error.systemText.empty()) why += " (" + error.systemText + ")";
    return list.label + " " + list.text + " cannot be read: " + why;
}

int runImport(const Invocation& inv, std::ostream& out, std::ostream& err, const Reporter& report,
              const CliHost& host) {
    if (auto code = checkRowText("ROW", inv.positionals[1], report)) return *code;
    const std::vector<PoolFileArg> files{poolFileArg("target file", inv.positionals[0])};
    const PoolFileArg list = poolFileArg("list file", inv.positionals[2]);
    // Missing files first, the target's before the list's, as merge does.
    if (existsEntry(files[0].path) && !existsEntry(list.path)) {
        return report.fail(kExitFailed, list.label + " " + list.text + " does not exist");
    }
    std::vector<XmlDocument> documents;
    if (auto code = openPoolFiles(files, host, report, documents)) return *code;
    XmlDocument& target = documents[0];
    PoolRow targetRow;
    if (auto code =
            pickRow(target, files[0], inv.format, "row", inv.positionals[1], report, targetRow)) {
        return *code;
    }

    CodeListOptions options;
    options.format = inv.format;
    options.bareCodeMarket = inv.bareCodeMarket;
    CodeList codes;
    FileError readError;
    if (!readCodeList(list.path, options, codes, &readError)) {
        return report.fail(kExitFailed, readFailureLine(list, readError));
    }
    reportSkippedLines(codes, err);
    if (emptiesPool(codes, inv.operation)) {
        return report.fail(kExitFailed, list.label + " " + list.text +
                                            " holds no code to import; the target is not changed");
    }
    CodeListPool source;
    if (!buildCodeListPool(inv.format, codes, source)) {
        return report.fail(kExitFailed, "the list does not fit in memory; nothing was saved");
    }
    source.row.filePath = list.path;
    MergeReport result;
    if (!mergeDocuments(inv.format, target, targetRow, source.document, source.row, inv.operation,
                        &result)) {
        return report.fail(kExitFailed, mergeFailureLine(result));
    }
    source.document.close();  // its memory is not needed for the save
    return saveAndPrint(inv, target, targetRow, result, files[0], out, report, host);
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
        if (auto code = codeOfMemberKey(inv.format, firstKey, secondKey)) {
            codes.push_back(std::move(*code));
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
            return runMerge(inv, out, report, host);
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
