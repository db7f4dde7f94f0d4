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

std::u16string codeListLoadedText(std::size_t codes, std::size_t skipped) {
    return u"来源文件OK（代码列表，" + number(codes) + u" 支，跳过 " + number(skipped) + u" 行）";
}

std::u16string refusalPhrase(CodeRefusal refusal) {
    switch (refusal) {
        case CodeRefusal::NotACode:
            return u"不是代码";
        case CodeRefusal::MarketNotWritten:
            return u"没有写市场";
        case CodeRefusal::UnknownMarket:
            return u"认不出的市场";
        case CodeRefusal::AmbiguousMarket:
            return u"市场不明确";
        case CodeRefusal::ExtensionMarketDzh:
            return u"大智慧没有扩展市场";
        case CodeRefusal::IncompleteLine:
            return u"最后一行不完整（文件在半个字符处结束）";
    }
    return u"不是代码";
}

std::u16string skippedLinesText(const std::vector<SkippedLine>& skipped) {
    std::u16string text;
    for (std::size_t i = 0; i < skipped.size() && i < kSkippedLinesShown; ++i) {
        if (i) text += u"\n";
        text += u"第 " + number(skipped[i].line) + u" 行：" + text::utf8ToUtf16(skipped[i].text) +
                u"：" + refusalPhrase(skipped[i].why);
    }
    if (skipped.size() > kSkippedLinesShown) text += u"\n等 " + number(skipped.size()) + u" 行";
    return text;
}

std::u16string codeCountText(int codes) {
    return memberCountText(codes);
}

std::string codeListLine(const std::u16string& path, std::size_t codes) {
    return listLineBytes(u"代码列表：" + fileNameOf(path) + u"（" + number(codes) + u" 支）");
}

PoolRow codeListRow(const std::u16string& path) {
    PoolRow row;
    row.caption = listLineBytes(fileNameOf(path));
    return row;
}

}  // namespace cobranth
