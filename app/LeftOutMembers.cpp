#include "app/LeftOutMembers.h"

#include <algorithm>

#include "app/MessageText.h"
#include "text/Gb18030.h"

namespace cobranth {

std::u16string transferRefusalPhrase(TransferRefusal refusal) {
    switch (refusal) {
        case TransferRefusal::MarketWithoutLabel:
            return u"市场在大智慧中没有对应的代码";
        case TransferRefusal::CodeNotSixDigits:
            return u"代码不是 6 位数字";
        case TransferRefusal::LabelNotTdx:
            return u"不是 SH、SZ 或 BJ 加 6 位数字";
        case TransferRefusal::NoBlockLine:
            return u"无法写成板块行";
        case TransferRefusal::UnknownFormat:
            break;
    }
    return u"类型不明";
}

std::u16string leftOutSuffix(const std::vector<LeftOutMember>& leftOut) {
    if (leftOut.empty()) return {};
    std::vector<TransferRefusal> reasons;
    for (const LeftOutMember& member : leftOut) {
        if (std::find(reasons.begin(), reasons.end(), member.why) == reasons.end())
            reasons.push_back(member.why);
    }
    std::u16string text = concat({u"（", digits(long(leftOut.size())), u" 支无法转入："});
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        if (i) text += u"、";
        text += transferRefusalPhrase(reasons[i]);
    }
    return text + u"）";
}

std::u16string leftOutMembersText(const std::vector<LeftOutMember>& leftOut) {
    std::u16string text;
    for (const LeftOutMember& member : leftOut) {
        if (!text.empty()) text += u"\n";
        text += concat({u"第 ", digits(member.member), u" 支：",
                        text::gb18030ToUtf16Lenient(member.what), u"：",
                        transferRefusalPhrase(member.why)});
    }
    return text;
}

}  // namespace cobranth
