#pragma once
// The window's words for what did not happen and why. The core reports
// failures as values (MergeReport, XmlError, FileError); only here do they
// become text, each one short line that fits the message label.
#include <string>

#include "app/Controls.h"
#include "merge/mergePools.h"
#include "file/AtomicFile.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// The start of every message of a run that was not carried out.
inline constexpr char16_t kExecuteFailedText[] = u"执行失败，目标文件未改动";

// A command or a drop that came while a load or a run was at work.
inline constexpr char16_t kBusyText[] = u"正在处理，请稍候再试";

// "执行失败，目标文件未改动：" and the reason of a failed run.
std::u16string executeFailedMessage(const MergeReport& report);

// Whether `message` is one that executeFailedMessage gives.
bool isExecuteFailedMessage(const std::u16string& message);

// "来源文件无法读取：" (or 目标) and why the side's file did not open.
std::u16string openFailedMessage(Side side, const XmlError& error);

// Why the target file could not be written, as a run's save or an undo's
// write reports it.
std::u16string saveFailureReason(const XmlError& error);
std::u16string saveFailureReason(const FileError& error);

// Why the target file could not be read back before an undo.
std::u16string targetReadFailureReason(const FileError& error);

}  // namespace cobranth
