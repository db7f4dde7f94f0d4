#pragma once
// The window's words for what did not happen and why. The core reports
// failures as values (MergeOutcome, XmlError, FileError); only here do they
// become text. Each cause has one Chinese phrase, whatever the path (read,
// save, drop, undo) and the system's language; the system's own words go to
// the detail, which the window shows only in the label's tooltip.
#include <string>

#include "app/Controls.h"
#include "file/AtomicFile.h"
#include "merge/mergePools.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// A message for the message label, and the system's own words about it.
struct WindowMessage {
    std::u16string text;
    std::u16string detail;  // empty when the system said nothing
};

// The start of every message of a run that was not carried out.
inline constexpr char16_t kExecuteFailedText[] = u"执行失败，目标文件未改动";

// A command or a drop that came while a load or a run was at work.
inline constexpr char16_t kBusyText[] = u"正在处理，请稍候再试";

// Whether a file was being read or written when it failed: no permission
// reads differently for the two.
enum class FileAction { Read, Write };

// "来源文件" or "目标文件" and what stands in the way ("目标文件被其他程序占用");
// "内存不足" names no side.
std::u16string fileFailureText(Side side, FileFailure failure, FileAction action);
std::u16string fileFailureText(Side side, const XmlError& error, FileAction action);

// The listed pool is no longer at its place: "来源池已变动，请刷新" (or 目标).
std::u16string poolChangedText(Side side);
// 类型 is not the one the lists were loaded with: "类型已改变，请刷新".
std::u16string formatChangedText();

// "执行失败，目标文件未改动：" and the reason of a failed run.
WindowMessage executeFailedMessage(const MergeOutcome& outcome);

// Why the side's file did not open: "来源文件无法读取：被其他程序占用",
// "目标文件不存在", "来源文件编码 X 无法识别".
WindowMessage openFailedMessage(Side side, const XmlError& error);

// Why the side's file, read whole as bytes (a list, a block), could not be read.
WindowMessage fileReadFailedMessage(Side side, const FileError& error);

// The system's words of a file failure, one line, for the detail.
std::u16string systemWords(const std::string& utf8);

}  // namespace cobranth
