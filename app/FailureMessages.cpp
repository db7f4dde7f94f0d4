#include "app/FailureMessages.h"

#include <string_view>

#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth {

namespace {

constexpr char16_t kSideMark = u'%';  // stands for 来源 or 目标 in the tables

// A file that exists but did not open for a reason other than its content.
// `inRun` follows "执行失败，目标文件未改动：", `onOpen` follows "来源文件无法读取：".
struct ReadReason {
    XmlStatus status;
    const char16_t* inRun;
    const char16_t* onOpen;
};
constexpr ReadReason kReadReasons[] = {
    {XmlStatus::FileNotFound, u"%文件不存在", u"文件不存在"},
    {XmlStatus::NotAFile, u"%文件无法读取", u"不是普通文件"},
    {XmlStatus::AccessDenied, u"没有读取%文件的权限", u"没有读取权限"},
    {XmlStatus::Busy, u"%文件被其他程序占用", u"被其他程序占用"},
    {XmlStatus::TooLarge, u"%文件过大", u"文件过大"},
    {XmlStatus::OutOfMemory, u"内存不足", u"内存不足"},
};
constexpr ReadReason kOtherReadReason = {XmlStatus::ReadFailed, u"%文件无法读取", u"读取出错"};

// The target could not be written; anything else is 保存失败 and the system's words.
struct SaveReason {
    XmlStatus status;
    const char16_t* text;
};
constexpr SaveReason kSaveReasons[] = {
    {XmlStatus::ReadOnly, u"目标文件只读"},
    {XmlStatus::AccessDenied, u"没有写入目标文件的权限"},
    {XmlStatus::Busy, u"目标文件被其他程序占用"},
    {XmlStatus::DiskFull, u"磁盘空间不足"},
    {XmlStatus::Changed, u"目标文件在执行中被其他程序改动"},
};

std::u16string sideName(Side side) { return side == Side::Source ? u"来源" : u"目标"; }

std::u16string withSide(std::u16string_view text, Side side) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == kSideMark)
            out += sideName(side);
        else
            out += c;
    }
    return out;
}

std::u16string number(std::size_t n) {
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// One line of the system's message, without the line end it usually has.
std::u16string systemWords(const std::string& utf8) {
    std::u16string text = text::utf8ToUtf16(utf8);
    std::size_t end = text.find_first_of(u"\r\n");
    if (end != std::u16string::npos) text.resize(end);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
    return text;
}

bool isNotXml(XmlStatus status) {
    switch (status) {
        case XmlStatus::BadEncoding:
        case XmlStatus::NoRoot:
        case XmlStatus::BadMarkup:
        case XmlStatus::Unterminated:
        case XmlStatus::UnclosedTag:
        case XmlStatus::MismatchedTag:
        case XmlStatus::ContentAfterRoot:
            return true;
        default:
            return false;
    }
}

// "不是有效的 XML（第 N 行）"; an empty file has no line to name.
std::u16string notXml(const XmlError& error) {
    std::u16string text = u"不是有效的 XML";
    if (error.line > 0) text += u"（第 " + number(error.line) + u" 行）";
    return text;
}

std::u16string unsupportedEncoding(const XmlError& error) {
    return u"文件编码 " + text::utf8ToUtf16(error.encoding) + u" 无法识别";
}

const ReadReason& readReason(XmlStatus status) {
    for (const ReadReason& r : kReadReasons) {
        if (r.status == status) return r;
    }
    return kOtherReadReason;
}

// Why the side's file did not open, after "执行失败，目标文件未改动：".
std::u16string unreadableInRun(Side side, const XmlError& error) {
    if (isNotXml(error.status)) return sideName(side) + u"文件" + notXml(error);
    if (error.status == XmlStatus::UnsupportedEncoding) return unsupportedEncoding(error);
    return withSide(readReason(error.status).inRun, side);
}

std::u16string runFailureReason(const MergeReport& report) {
    switch (report.failure) {
        case MergeFailure::SourceMissing:
            return u"来源文件不存在";
        case MergeFailure::TargetMissing:
            return u"目标文件不存在";
        case MergeFailure::SourceUnreadable:
            return unreadableInRun(Side::Source, report.error);
        case MergeFailure::TargetUnreadable:
            return unreadableInRun(Side::Target, report.error);
        case MergeFailure::SourcePoolMissing:
        case MergeFailure::SourcePoolChanged:
            return u"来源池已变动，请刷新";
        case MergeFailure::TargetPoolMissing:
        case MergeFailure::TargetPoolChanged:
            return u"目标池已变动，请刷新";
        case MergeFailure::WrongFormat:
            return u"类型已改变，请刷新";
        case MergeFailure::TargetChanged:
            return u"目标文件在执行中被其他程序改动";
        case MergeFailure::SaveFailed:
            return saveFailureReason(report.error);
        case MergeFailure::OutOfMemory:
            return u"内存不足";
        case MergeFailure::None:
            break;
    }
    // A false result without a reason: the run still did not happen.
    return u"原因不明";
}

// The undo's read back of the target says as a save would say it when no
// permission or another program holding the file is what stopped it: an
// open calls both a failed read.
XmlStatus statusOfUndoRead(FileFailure failure) {
    const bool asSaved = failure == FileFailure::AccessDenied || failure == FileFailure::Busy;
    return statusOfFileFailure(failure, asSaved);
}

std::u16string saveReason(XmlStatus status, const std::string& systemText) {
    for (const SaveReason& r : kSaveReasons) {
        if (r.status == status) return r.text;
    }
    std::u16string words = systemWords(systemText);
    // Limits of the program itself come without the system's words.
    if (words.empty() && status == XmlStatus::TooLarge) words = u"文件过大";
    if (words.empty() && status == XmlStatus::OutOfMemory) words = u"内存不足";
    return words.empty() ? u"保存失败" : u"保存失败：" + words;
}

}  // namespace

std::u16string executeFailedMessage(const MergeReport& report) {
    return std::u16string(kExecuteFailedText) + u"：" + runFailureReason(report);
}

bool isExecuteFailedMessage(const std::u16string& message) {
    return message.rfind(kExecuteFailedText, 0) == 0;
}

std::u16string openFailedMessage(Side side, const XmlError& error) {
    std::u16string reason;
    if (isNotXml(error.status)) {
        reason = notXml(error);
    } else if (error.status == XmlStatus::UnsupportedEncoding) {
        reason = unsupportedEncoding(error);
    } else if (error.status == XmlStatus::ReadFailed && !systemWords(error.systemText).empty()) {
        reason = systemWords(error.systemText);
    } else {
        reason = readReason(error.status).onOpen;
    }
    return sideName(side) + u"文件无法读取：" + reason;
}

std::u16string saveFailureReason(const XmlError& error) {
    return saveReason(error.status, error.systemText);
}

std::u16string saveFailureReason(const FileError& error) {
    return saveReason(statusOfFileFailure(error.failure, true), error.systemText);
}

std::u16string targetReadFailureReason(const FileError& error) {
    return withSide(readReason(statusOfUndoRead(error.failure)).inRun, Side::Target);
}

}  // namespace cobranth
