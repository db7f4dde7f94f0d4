// Every form of a code and every refusal, for both formats; and the way back
// from a member's keys to a code a list can hold.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codelist/StockCode.h"

namespace cobranth {
namespace {

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

struct FormCase {
    const char* text;
    const char* tdxKey;  // "setcode code" of the member made, or the refusal's text
    const char* dzhKey;  // "label", or the refusal's text
};

std::string keyOrRefusal(PoolFormat format, const char* text,
                         std::optional<Exchange> bare = std::nullopt) {
    CodeRefusal why = CodeRefusal::NotACode;
    const auto code = parseStockCode(text, format, bare, why);
    if (!code) return std::string("refused: ") + refusalText(why);
    const MemberKeyTexts key = memberKeyTexts(format, *code);
    return format == Tdx ? key.first + " " + key.second : key.second;
}

TEST(StockCode, EveryFormAndRefusal) {
    const FormCase cases[] = {
        // 通达信 block lines: market digit then six digits.
        {"1600000", "1 600000", "SH600000"},
        {"0000001", "0 000001", "SZ000001"},
        {"2830799", "2 830799", "BJ830799"},
        {"3600000", "refused: unknown market", "refused: unknown market"},
        {"16000001", "refused: not a code", "refused: not a code"},
        // Market letters before, in any letter case, and after.
        {"SH600000", "1 600000", "SH600000"},
        {"sz000001", "0 000001", "SZ000001"},
        {"Bj830799", "2 830799", "BJ830799"},
        {"HK000700", "refused: unknown market", "refused: unknown market"},
        {"SH60000", "refused: not a code", "refused: not a code"},
        {"600000.SH", "1 600000", "SH600000"},
        {"000001.SZ", "0 000001", "SZ000001"},
        {"830799.bj", "2 830799", "BJ830799"},
        {"600000.SS", "refused: unknown market", "refused: unknown market"},
        // 同花顺: only 17 and 33 are taken.
        {"17:600000", "1 600000", "SH600000"},
        {"33:000001", "0 000001", "SZ000001"},
        {"151:830799", "refused: unknown market", "refused: unknown market"},
        {"17:60000", "refused: not a code", "refused: not a code"},
        // 通达信 extension markets: 通达信 pools only.
        {"31#00700", "31 00700", "refused: extension market, not in dzh pools"},
        {"47#IFL0", "47 IFL0", "refused: extension market, not in dzh pools"},
        {"31#", "refused: not a code", "refused: not a code"},
        {"31#007-00", "refused: not a code", "refused: not a code"},
        // 东方财富: "0." is 深圳 and 北京 alike, so the form is not taken.
        {"0.000001", "refused: market ambiguous", "refused: market ambiguous"},
        {"1.600000", "refused: unknown market", "refused: unknown market"},
        // The market is never guessed from the digits.
        {"000006", "refused: market not written", "refused: market not written"},
        {"830799", "refused: market not written", "refused: market not written"},
        {"代码", "refused: not a code", "refused: not a code"},
        {"SH 600000", "refused: not a code", "refused: not a code"},
        {"", "refused: not a code", "refused: not a code"},
        {"1234#00700", "refused: not a code", "refused: not a code"},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(keyOrRefusal(Tdx, c.text), c.tdxKey) << c.text;
        EXPECT_EQ(keyOrRefusal(Dzh, c.text), c.dzhKey) << c.text;
    }
}

TEST(StockCode, BareCodesTakeTheMarketTheUserNames) {
    EXPECT_EQ(keyOrRefusal(Tdx, "000006", Exchange::Shenzhen), "0 000006");
    EXPECT_EQ(keyOrRefusal(Dzh, "000001", Exchange::Shanghai), "SH000001");
    EXPECT_EQ(keyOrRefusal(Dzh, "830799", Exchange::Beijing), "BJ830799");
    // A written market wins over the user's word for bare codes.
    EXPECT_EQ(keyOrRefusal(Tdx, "SH600000", Exchange::Shenzhen), "1 600000");
    EXPECT_EQ(keyOrRefusal(Tdx, "60000", Exchange::Shenzhen), "refused: not a code");
}

struct KeyCase {
    PoolFormat format;
    const char* first;
    const char* second;
    const char* block;   // blockLine, or "" when no list can hold the member
    const char* prefix;
};

TEST(StockCode, MemberKeysBackToCodes) {
    const KeyCase cases[] = {
        {Tdx, "1", "600000", "1600000", "SH600000"},
        {Tdx, "0", "000001", "0000001", "SZ000001"},
        {Tdx, "2", "830799", "2830799", "BJ830799"},
        {Tdx, "31", "00700", "", ""},   // an extension market has no letters
        {Tdx, "01", "600000", "", ""},  // read back it would be setcode "1"
        {Tdx, "1", "60000", "", ""},
        {Tdx, "", "", "", ""},
        {Dzh, "", "SH600000", "1600000", "SH600000"},
        {Dzh, "", "BJ830799", "2830799", "BJ830799"},
        {Dzh, "", "sh600000", "", ""},  // read back it would be "SH600000", another key
        {Dzh, "", "HK00700", "", ""},
        {Dzh, "", "SH6000001", "", ""},
    };
    for (const KeyCase& c : cases) {
        const auto code = codeOfMemberKey(c.format, c.first, c.second);
        EXPECT_EQ(code ? blockLine(*code) : "", c.block) << c.first << " " << c.second;
        EXPECT_EQ(code ? prefixForm(*code) : "", c.prefix) << c.first << " " << c.second;
        if (!code) continue;
        // Written and read back, the code gives the member's own keys.
        for (const std::string& form : {blockLine(*code), prefixForm(*code)}) {
            CodeRefusal why;
            const auto back = parseStockCode(form, c.format, std::nullopt, why);
            ASSERT_TRUE(back) << form;
            const MemberKeyTexts key = memberKeyTexts(c.format, *back);
            EXPECT_EQ(key.first, c.first);
            EXPECT_EQ(key.second, c.second);
        }
    }
}

}  // namespace
}  // namespace cobranth
