#pragma once
// A list of codes (a 自选股 block, a .txt or .csv of codes) on the source side
// of the window, beside the pool files: its one line in the list and its
// texts. The list is read from its file whenever it is
// needed (drop, 刷新, 执行), as a pool file is, so what runs is what the file
// holds then.
#include <string>
#include <vector>

#include "codelist/CodeList.h"
#include "file/AtomicFile.h"
#include "merge/MergeOperation.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"

namespace cobranth {

// Whether a dropped or labelled path names a list of codes (.blk, .txt, .csv
// in any letter case).
bool isCodeListPath(const std::u16string& path);

// The list at `path` for pools of `format`; false with `error` set when the
// file cannot be read.
bool readCodeListSource(const std::u16string& path, PoolFormat format, CodeList& list,
                        FileError& error);

// "来源文件OK（代码列表，N 支，跳过 K 行）".
std::u16string codeListLoadedText(std::size_t codes, std::size_t skipped);

// The skipped lines for the message's tooltip, one line each with its
// reason, as the command-line tool reports them ("第 7 行：000006：没有写市场"):
// the first hundred, then "等 K 行"; empty when no line was skipped.
std::u16string skippedLinesText(const std::vector<SkippedLine>& skipped);

// The reason a line was not imported, in the window's words.
std::u16string refusalPhrase(CodeRefusal refusal);

// The count label for the list's codes: "共有 N 支股票".
std::u16string codeCountText(int codes);

// The source list's one line, GBK: "代码列表：<文件名>（N 支）".
std::string codeListLine(const std::u16string& path, std::size_t codes);

// The source catalogue's one row for that line: a list has no pool path in
// a file; 执行 builds its pool anew.
PoolRow codeListRow(const std::u16string& path);

}  // namespace cobranth
