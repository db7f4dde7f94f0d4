#include "app/CodeListSource.h"

#include <string>

#include "app/MessageText.h"
#include "app/WindowSide.h"
#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth {

namespace {

std::u16string number(std::size_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// The file name of a window path: what follows its last "\" or "/".
std::u16string fileNameOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::string gbk(const std::u16string& text) {
    std::string out;
    // GB18030 holds every character; a lone surrogate is the only thing that
    // does not convert, and a name with one still shows.
    if (!text::utf16ToGb18030(text, out)) {
        text::utf16ToGb18030(text::utf8ToUtf16(text::utf16ToUtf8(text)), out);
    }
    return out;
}

constexpr std::size_t kSkippedLinesShown = 100;

}  // namespace

bool isCodeListPath(const std::u16string& path) {
    return isCodeListFile(pathFromWindowText(path));
}

bool readCodeListSource(const std::u16string& path, PoolFormat format, CodeList& list,
                        FileError& error) {
    CodeListOptions options;
    options.format = format;
    return readCodeList(pathFromWindowText(path), options, list, &error);
}

std::u16string codeListLoadedText(const CodeList& list) {
    return u"来源文件OK（代码列表，" + number(list.codes.size()) + u" 支，跳过 " +
           number(list.skipped.size()) + u" 行）";
}

bool isCodeListLoadedText(const std::u16string& message) {
    return message.rfind(u"来源文件OK（代码列表，", 0) == 0;
}

std::u16string skippedLinesText(const CodeList& list) {
    if (list.skipped.empty()) return u"";
    std::u16string text = u"跳过的行：";
    for (std::size_t i = 0; i < list.skipped.size() && i < kSkippedLinesShown; ++i) {
        if (i) text += u"、";
        text += number(list.skipped[i].line);
    }
    if (list.skipped.size() > kSkippedLinesShown) {
        text += u" 等 " + number(list.skipped.size()) + u" 行";
    }
    return text;
}

std::u16string codeCountText(int codes) {
    return memberCountText(codes);
}

std::string codeListLine(const std::u16string& path, const CodeList& list) {
    return gbk(u"代码列表：" + fileNameOf(path) + u"（" + number(list.codes.size()) + u" 支）");
}

PoolRow codeListRow(const std::u16string& path) {
    PoolRow row;
    row.caption = gbk(fileNameOf(path));
    return row;
}

}  // namespace cobranth
