#include "app/FailureMessages.h"

#include <string_view>

#include "text/Utf.h"

namespace cobranth {

namespace {

// Every cause a file can fail for, as the window names it.
enum class Cause {
    NotFound,
    NotAFile,
    ReadFailed,
    ReadDenied,
    WriteDenied,
    Busy,
    TooLarge,
    OutOfMemory,
    NotXml,
    UnknownEncoding,
    ReadOnly,
    DiskFull,
    Changed,
    WriteFailed,
    HardLinked,
    BackupRemains,
    UnsupportedEntity,
};

// The one phrase of each cause, read after "来源文件" or "目标文件". NotXml
// and UnknownEncoding get their line and encoding name added.
struct CausePhrase {
    Cause cause;
    const char16_t* phrase;
};
// Looked up by cause, so the order of rows is free, but each Cause needs a row: one without it
// would come out as an empty phrase.
constexpr CausePhrase kCausePhrases[] = {
    {Cause::NotFound, u"不存在"},
    {Cause::NotAFile, u"不是普通文件"},
    {Cause::ReadFailed, u"读取出错"},
    {Cause::ReadDenied, u"没有读取权限"},
    {Cause::WriteDenied, u"没有写入权限"},
    {Cause::Busy, u"被其他程序占用"},
    {Cause::TooLarge, u"过大"},
    {Cause::OutOfMemory, u"内存不足"},
    {Cause::NotXml, u"不是有效的 XML"},
    {Cause::UnknownEncoding, u"编码"},
    {Cause::ReadOnly, u"是只读文件"},
    {Cause::DiskFull, u"所在磁盘空间不足"},
    {Cause::Changed, u"在执行中被其他程序改动"},
    {Cause::WriteFailed, u"写入出错"},
    {Cause::HardLinked, u"有多个硬链接"},
    {Cause::BackupRemains, u"不存在，但留有备份："},
    {Cause::UnsupportedEntity, u"使用了文档类型里声明的实体，无法处理"},
};

std::u16string sideName(Side side) { return side == Side::Source ? u"来源" : u"目标"; }

std::u16string number(std::size_t n) {
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

const char16_t* phraseOf(Cause cause) {
    for (const CausePhrase& entry : kCausePhrases) {
        if (entry.cause == cause) return entry.phrase;
    }
    return u"";
}

// What the file layer reports, as the window names it. A kind without its
// own phrase here reads as an error of reading or writing.
Cause causeOf(FileFailure failure, FileAction action) {
    const bool reading = action == FileAction::Read;
    switch (failure) {
        case FileFailure::NotFound:
            return Cause::NotFound;
        case FileFailure::NotAFile:
            return Cause::NotAFile;
        case FileFailure::TooLarge:
            return Cause::TooLarge;
        case FileFailure::OutOfMemory:
            return Cause::OutOfMemory;
        case FileFailure::ReadOnly:
            return Cause::ReadOnly;
        case FileFailure::AccessDenied:
            // The same refusal is worded by what was tried: 没有读取权限 on a read, 没有写入权限 on a write.
            return reading ? Cause::ReadDenied : Cause::WriteDenied;
        case FileFailure::Busy:
            return Cause::Busy;
        case FileFailure::DiskFull:
            return Cause::DiskFull;
        case FileFailure::Changed:
            return Cause::Changed;
        case FileFailure::HardLinked:
            return Cause::HardLinked;
        case FileFailure::BackupRemains:
            return Cause::BackupRemains;
        default:
            break;
    }
    return reading ? Cause::ReadFailed : Cause::WriteFailed;
}

// A document's status where the file layer gave no finer kind.
Cause causeOf(const XmlError& error, FileAction action) {
    // The file layer's kind wins whenever there is one, and the status below is consulted only for
    // None. A Busy kind gives 被其他程序占用 whatever the status says.
    if (error.fileFailure != FileFailure::None) return causeOf(error.fileFailure, action);
    const bool reading = action == FileAction::Read;
    switch (error.status) {
        case XmlStatus::FileNotFound:
            return Cause::NotFound;
        case XmlStatus::NotAFile:
            return Cause::NotAFile;
        case XmlStatus::TooLarge:
            return Cause::TooLarge;
        case XmlStatus::OutOfMemory:
            return Cause::OutOfMemory;
        case XmlStatus::UnsupportedEncoding:
            return Cause::UnknownEncoding;
        // These seven ways of being malformed share one phrase; the line number added in
        // phraseWithDetails is what tells the user where to look.
        case XmlStatus::BadEncoding:
        case XmlStatus::NoRoot:
        case XmlStatus::BadMarkup:
        case XmlStatus::Unterminated:
        case XmlStatus::UnclosedTag:
        case XmlStatus::MismatchedTag:
        case XmlStatus::ContentAfterRoot:
            return Cause::NotXml;
        case XmlStatus::ReadOnly:
            return Cause::ReadOnly;
        case XmlStatus::AccessDenied:
            return reading ? Cause::ReadDenied : Cause::WriteDenied;
        case XmlStatus::Busy:
            return Cause::Busy;
        case XmlStatus::DiskFull:
            return Cause::DiskFull;
        case XmlStatus::Changed:
            return Cause::Changed;
        case XmlStatus::HardLinked:
            return Cause::HardLinked;
        case XmlStatus::BackupRemains:
            return Cause::BackupRemains;
        case XmlStatus::UnsupportedEntity:
            return Cause::UnsupportedEntity;
        default:
            break;
    }
    return reading ? Cause::ReadFailed : Cause::WriteFailed;
}

// The phrase with what the error adds to it: the line of broken XML (none for
// an empty file), the name of an unknown encoding.
std::u16string phraseWithDetails(Cause cause, const XmlError* error) {
    std::u16string phrase = phraseOf(cause);
    // Callers that hold only a FileFailure, or a bare cause, pass null and get the plain phrase.
    if (!error) return phrase;
    if (cause == Cause::NotXml && error->line > 0)
        phrase += u"（第 " + number(error->line) + u" 行）";
    if (cause == Cause::UnknownEncoding)
        phrase += u" " + text::utf8ToUtf16(error->encoding) + u" 无法识别";
    if (cause == Cause::BackupRemains) phrase += text::utf8ToUtf16(error->otherFile);
    return phrase;
}

std::u16string sideFileText(Side side, Cause cause, const XmlError* error) {
    // Running out of memory belongs to neither file, so the phrase stands alone without a side.
    if (cause == Cause::OutOfMemory) return phraseOf(cause);
    return sideName(side) + u"文件" + phraseWithDetails(cause, error);
}

std::u16string runFailureReason(const MergeOutcome& report) {
    switch (report.failure) {
        case MergeFailure::SourceMissing:
            return sideFileText(Side::Source, Cause::NotFound, nullptr);
        case MergeFailure::TargetMissing:
            if (report.error.status == XmlStatus::BackupRemains)
                return sideFileText(Side::Target, Cause::BackupRemains, &report.error);
            return sideFileText(Side::Target, Cause::NotFound, nullptr);
        case MergeFailure::SourceUnreadable:
            // A list of codes is read as a file, not as XML.
            if (report.listError.failure != FileFailure::None)
                return fileFailureText(Side::Source, report.listError.failure, FileAction::Read);
            return fileFailureText(Side::Source, report.error, FileAction::Read);
        case MergeFailure::TargetUnreadable:
            return fileFailureText(Side::Target, report.error, FileAction::Read);
        case MergeFailure::SourcePoolMissing:
        case MergeFailure::SourcePoolChanged:
            return poolChangedText(Side::Source);
        case MergeFailure::TargetPoolMissing:
        case MergeFailure::TargetPoolChanged:
            return poolChangedText(Side::Target);
        case MergeFailure::WrongFormat:
            return formatChangedText();
        case MergeFailure::RowBeyondPools:
            return poolChangedText(report.side == MergeSide::Source ? Side::Source : Side::Target);
        case MergeFailure::ListHasNoCodes:
            return u"代码列表中没有可导入的代码";
        case MergeFailure::NothingTransferable:
            return u"来源池中没有可转入的股票";
        case MergeFailure::TargetNotABlock:
            return u"目标板块不是通达信的板块文件";
        case MergeFailure::TargetChanged:
            return sideFileText(Side::Target, Cause::Changed, nullptr);
        case MergeFailure::SaveFailed:
            // A small file nested deep is too large only in its saved form.
            if (report.error.nestingLevels > 0)
                return u"目标文件保存后会超过 2 GB：嵌套 " + number(report.error.nestingLevels) +
                       u" 层，每层一个制表符";
            return fileFailureText(Side::Target, report.error, FileAction::Write);
        case MergeFailure::OutOfMemory:
            return phraseOf(Cause::OutOfMemory);
        case MergeFailure::None:
        case MergeFailure::Stopped:
            break;
    }
    // A false result without a reason: the run still did not happen.
    return u"原因不明";
}

}  // namespace

std::u16string poolChangedText(Side side) { return sideName(side) + u"池已变动，请刷新"; }

std::u16string formatChangedText() { return u"类型已改变，请刷新"; }

std::u16string systemWords(const std::string& utf8) {
    std::u16string text = text::utf8ToUtf16(utf8);
    // Cuts at the first line break, then drops blanks left at the end: "Access is denied. \r\n"
    // becomes "Access is denied." Text that starts with a line break comes out empty.
    std::size_t end = text.find_first_of(u"\r\n");
    if (end != std::u16string::npos) text.resize(end);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
    return text;
}

std::u16string fileFailureText(Side side, FileFailure failure, FileAction action) {
    return sideFileText(side, causeOf(failure, action), nullptr);
}

std::u16string fileFailureText(Side side, const XmlError& error, FileAction action) {
    return sideFileText(side, causeOf(error, action), &error);
}

WindowMessage executeFailedMessage(const MergeOutcome& report) {
    // Refused before anything was tried: said alone.
    if (report.failure == MergeFailure::ListHasNoCodes ||
        report.failure == MergeFailure::NothingTransferable)
        return {runFailureReason(report), {}};
    const std::string& system = report.listError.failure != FileFailure::None
                                    ? report.listError.systemText
                                    : report.error.systemText;
    return {std::u16string(kExecuteFailedText) + u"：" + runFailureReason(report),
            systemWords(system)};
}

WindowMessage openFailedMessage(Side side, const XmlError& error) {
    Cause cause = causeOf(error, FileAction::Read);
    std::u16string text;
    // These two say it all after the file's name.
    if (cause == Cause::NotFound || cause == Cause::UnknownEncoding)
        text = sideFileText(side, cause, &error);
    else
        text = sideName(side) + u"文件无法读取：" + phraseWithDetails(cause, &error);
    return {text, systemWords(error.systemText)};
}

WindowMessage fileReadFailedMessage(Side side, const FileError& error) {
    XmlError opened;
    opened.status = statusOfFileFailure(error.failure, false);
    opened.systemText = error.systemText;
    // The file layer's kind, so a held list reads as a held pool file does.
    opened.fileFailure = error.failure;
    return openFailedMessage(side, opened);
}

}  // namespace cobranth
