#pragma once
// A 通达信 自选股 block (.blk) on the target side of the window, beside the
// pool files: its one line in the list and its texts. The block is read from
// its file whenever it is needed (drop, 刷新, a count), as a pool file is.
#include <optional>
#include <string>

#include "app/FailureMessages.h"
#include "merge/BlockTarget.h"

namespace cobranth {

// Whether a dropped or labelled path names a 自选股 block (.blk in any letter case).
bool isBlockPath(const std::u16string& path);

// The block at `path` into `block`; the message when it cannot be a target
// ("目标文件不存在", "目标板块不是通达信的板块文件").
std::optional<WindowMessage> readBlockTarget(const std::u16string& path, BlockRead& block);

// "目标文件OK（自选股板块，N 支）", then "（保留 K 行未识别的行）" when K > 0.
std::u16string blockLoadedText(std::size_t members, std::size_t unreadLines);

// The target list's one line, GBK: "自选股板块：<文件名>（N 支）".
std::string blockListLine(const std::u16string& path, std::size_t members);

}  // namespace cobranth
