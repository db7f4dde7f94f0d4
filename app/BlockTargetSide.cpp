#include "app/BlockTargetSide.h"

#include "app/MessageText.h"
#include "app/WindowSide.h"
#include "file/AtomicFile.h"

namespace cobranth {

bool isBlockPath(const std::u16string& path) {
    if (path.size() < 4) return false;
    std::u16string end = path.substr(path.size() - 4);
    for (char16_t& c : end) {
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    }
    return end == u".blk";
}

std::optional<WindowMessage> readBlockTarget(const std::u16string& path, BlockRead& block) {
    std::string bytes;
    FileError error;
    if (!readWholeFile(pathFromWindowText(path), bytes, &error))
        return fileReadFailedMessage(Side::Target, error);
    block = readBlock(bytes);
    if (block.refusal != BlockRefusal::None)
        return WindowMessage{u"目标板块不是通达信的板块文件", {}};
    return std::nullopt;
}

std::u16string blockLoadedText(std::size_t members, std::size_t unreadLines) {
    std::u16string text = concat({u"目标文件OK（自选股板块，", digits(long(members)), u" 支）"});
    if (unreadLines > 0)
        text += concat({u"（保留 ", digits(long(unreadLines)), u" 行未识别的行）"});
    return text;
}

std::string blockListLine(const std::u16string& path, std::size_t members) {
    return listLineBytes(concat({u"自选股板块：", fileNameOf(pathFromWindowText(path)), u"（",
                                 digits(long(members)), u" 支）"}));
}

}  // namespace cobranth
