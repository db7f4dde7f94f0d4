#pragma once
// The source members a run across the formats, or into a 自选股 block, could
// not carry over, in the window's words.
#include <string>
#include <vector>

#include "codelist/MemberTransfer.h"
#include "merge/TransferredPool.h"

namespace cobranth {

// Why a member could not go: "市场在大智慧中没有对应的代码".
std::u16string transferRefusalPhrase(TransferRefusal refusal);

// After a success text: "（K 支无法转入：<reason>）", the distinct reasons in
// order of first appearance joined by "、"; empty when none was left out.
std::u16string leftOutSuffix(const std::vector<LeftOutMember>& leftOut);

// For the message's tooltip, one member a line:
// "第 3 支：setcode 31, code 00700：市场在大智慧中没有对应的代码".
std::u16string leftOutMembersText(const std::vector<LeftOutMember>& leftOut);

}  // namespace cobranth
