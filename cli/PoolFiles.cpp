#include "cli/PoolFiles.h"

#include <functional>
#include <utility>

#include "cli/Arguments.h"
#include "merge/copyCatalogueRow.h"
#include "file/existsEntry.h"
#include "file/PlatformPath.h"
#include "file/SiblingFiles.h"
#include "pool/loadPoolCatalogue.h"
#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth::cli {

namespace {

// The file layer's own words, after a phrase of ours.
std::string withSystemText(const std::string& phrase, const XmlError& error) {
    return error.systemText.empty() ? phrase : phrase + " (" + error.systemText + ")";
}

}  // namespace

// A missing file of which a save of an earlier version left a backup: the
// user's pools are in it, so the line says where, as the window does.
std::string missingFileLine(const PoolFileArg& file) {
    std::string line = file.label + " " + file.text + " does not exist";
    std::filesystem::path backup;
    if (findRemainingBackup(file.path, backup)) {
        line += "; a backup of it remains: " + backup.filename().u8string();
    }
    return line;
}

// What an open that failed says about the file, by its status.
std::string openFailureLine(const PoolFileArg& file, const XmlError& error) {
    const std::string subject = file.label + " " + file.text;
    switch (error.status) {
        // Still reachable after openPoolFiles has checked that the file exists, as the file can
        // vanish before it is opened.
        case XmlStatus::FileNotFound:
            return missingFileLine(file);
        case XmlStatus::NotAFile:
        case XmlStatus::ReadFailed:
        case XmlStatus::TooLarge:
        case XmlStatus::UnsupportedEntity:
            return subject + " cannot be read: " + withSystemText(englishPhrase(error.status), error);
        case XmlStatus::OutOfMemory:
            return subject + " cannot be read: " + englishPhrase(error.status);
        // Every status without a case above is worded as a parse failure, so a new status of
        // another kind needs its own case.
        default:
            break;
    }
    // Parse failures: the reader's reason names the offset itself, mostly.
    std::string why = error.reason;
    const std::string at = "byte " + std::to_string(error.offset);
    // With offset 12, the reason "unexpected end" becomes "unexpected end at byte 12", and an
    // empty reason becomes "at byte 12".
    if (why.find(at) == std::string::npos) why += (why.empty() ? "" : " ") + ("at " + at);
    return subject + " does not parse as XML: " + why;
}

namespace {

std::string poolsOf(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " state pool" : " state pools");
}

}  // namespace

PoolFileArg poolFileArg(std::string label, const std::string& utf8) {
    return PoolFileArg{std::move(label), utf8, pathFromUtf8(utf8)};
}

bool openPoolFile(const PoolFileArg& file, const CliHost& host, XmlDocument& document,
                  std::string& failureLine) {
    // A host without an open function gets the plain open. Either way the failure is read from
    // this document's lastError, so host.open has to work on the document it is given.
    const bool opened = host.open ? host.open(document, file.path) : document.open(file.path);
    if (!opened) failureLine = openFailureLine(file, document.lastError());
    return opened;
}

std::optional<int> openPoolFiles(const std::vector<PoolFileArg>& files, const CliHost& host,
                                 const Reporter& report, std::vector<XmlDocument>& documents) {
    // A pass of its own before the first open: when a file is missing, nothing has been parsed and
    // `documents` is still as the caller passed it.
    for (const PoolFileArg& f : files) {
        if (!existsEntry(f.path)) return report.fail(kExitFailed, missingFileLine(f));
    }
    documents.clear();
    documents.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string failureLine;
        if (!openPoolFile(files[i], host, documents[i], failureLine))
            return report.fail(kExitFailed, failureLine);
    }
    return std::nullopt;
}

std::optional<std::string> findRow(const XmlDocument& document, const PoolFileArg& file,
                                   PoolFormat format, const std::string& rowLabel,
                                   const std::string& rowText, PoolRow& row) {
    PoolCatalogue catalogue;
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(document, filler, format);
    // Rows count from 1, so 0 can stand for text that is no number. With 3 pools, "3" passes,
    // while "0", "4" and "x" all end in the error line.
    const std::size_t k = parseRow(rowText).value_or(0);
    if (k == 0 || k > catalogue.rowCount()) {
        return rowLabel + " " + rowText + " is beyond the " + poolsOf(catalogue.rowCount()) +
               " of " + file.text;
    }
    // The local catalogue ends with this function, so the row is copied out of it. The catalogue
    // was loaded from the document alone, hence the path is added here.
    row = copyCatalogueRow(catalogue, k);
    row.filePath = file.path;
    return std::nullopt;
}

std::optional<int> pickRow(const XmlDocument& document, const PoolFileArg& file, PoolFormat format,
                           const std::string& rowLabel, const std::string& rowText,
                           const Reporter& report, PoolRow& row) {
    if (auto line = findRow(document, file, format, rowLabel, rowText, row))
        return report.fail(kExitUsage, *line);
    return std::nullopt;
}

std::string notSavedLine(const PoolFileArg& file, const XmlError& error) {
    if (error.status == XmlStatus::Changed) {
        return file.label + " " + file.text +
               " was changed by another program since it was read; it is not saved";
    }
    // A small file nested deep is too large only in its saved form: say why.
    std::string why = error.nestingLevels ? nestingTooDeepPhrase(error.nestingLevels)
                                          : englishPhrase(error.status);
    // Where the user's pools are: the line names the backup as the window does.
    if (error.status == XmlStatus::BackupRemains) why += ": " + error.otherFile;
    return file.label + " " + file.text + " is not saved: " + withSystemText(why, error);
}

}  // namespace cobranth::cli
