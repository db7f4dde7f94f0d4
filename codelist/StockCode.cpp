/*
 * Reads the written forms of a stock code into a StockCode and writes them back. parseStockCode
 * picks a form by length and character kinds, and leaves what has a market number in front to
 * parseNumberedForm; failures pass through refuse, which records the reason. codeOfMemberKey is
 * the stricter reader for a pool member's own keys, with memberKeyTexts as its counterpart for
 * writing. Both directions share the kMarkets table, so market letters and numbers cannot drift
 * apart.
 */
#include "codelist/StockCode.h"

#include <cstddef>

namespace cobranth {

namespace {

// Compares with the ASCII range because std::isdigit is undefined for negative values, which bytes
// of UTF-8 text have where char is signed.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Empty text is not a number, so "#00700" with nothing before the sign has no market.
bool allDigits(std::string_view text) {
    for (char c : text) {
        if (!isDigit(c)) return false;
    }
    return !text.empty();
}

bool isSixDigits(std::string_view text) { return text.size() == 6 && allDigits(text); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct MarketName {
    Exchange exchange;
    const char* letters;
};
// The letters must be two ASCII capitals: exchangeOfLetters raises its input before comparing, and
// codeOfMemberKey compares without raising.
constexpr MarketName kMarkets[] = {
    {Exchange::Shenzhen, "SZ"},
    {Exchange::Shanghai, "SH"},
    {Exchange::Beijing, "BJ"},
};

// Two letters in any case; nothing for letters that name none of our markets.
std::optional<Exchange> exchangeOfLetters(std::string_view letters) {
    // The length test keeps both index reads below in range.
    if (letters.size() != 2) return std::nullopt;
    for (const MarketName& m : kMarkets) {
        if (upper(letters[0]) == m.letters[0] && upper(letters[1]) == m.letters[1]) {
            return m.exchange;
        }
    }
    return std::nullopt;
}

// 同花顺's market numbers; its others are not documented well enough to take.
std::optional<Exchange> exchangeOfTonghuashun(std::string_view number) {
    if (number == "17") return Exchange::Shanghai;
    if (number == "33") return Exchange::Shenzhen;
    return std::nullopt;
}

// The enum's values are the market numbers themselves, so the cast is the whole conversion.
StockCode onExchange(Exchange exchange, std::string_view code) {
    return StockCode{static_cast<int>(exchange), false, std::string(code)};
}

// A market number before "#", ":" or ".": one to three digits.
bool isMarketNumber(std::string_view text) { return text.size() <= 3 && allDigits(text); }

bool isExtensionCode(std::string_view text) {
    if (text.empty() || text.size() > 16) return false;
    for (char c : text) {
        if (!isDigit(c) && !isAsciiLetter(c)) return false;
    }
    return true;
}

std::optional<StockCode> refuse(CodeRefusal refusal, CodeRefusal& why) {
    why = refusal;
    return std::nullopt;
}

// "N#code", "N:code", "N.code": the forms whose market is a number first.
std::optional<StockCode> parseNumberedForm(std::string_view text, PoolFormat format,
                                           CodeRefusal& why) {
    // Only the first separator splits the text; a later one stays in the code part and fails its
    // check. "31#00700" gives number "31" and code "00700".
    const std::size_t at = text.find_first_of("#:.");
    if (at == std::string_view::npos || !isMarketNumber(text.substr(0, at))) {
        return refuse(CodeRefusal::NotACode, why);
    }
    const std::string_view number = text.substr(0, at);
    const std::string_view code = text.substr(at + 1);
    switch (text[at]) {
        case '#': {
            // The shape is tested before the format, so a malformed code is NotACode for either
            // format.
            if (!isExtensionCode(code)) return refuse(CodeRefusal::NotACode, why);
            if (format == PoolFormat::DzhStatePool) {
                return refuse(CodeRefusal::ExtensionMarketDzh, why);
            }
            // Three digits at most, so this cannot overflow. Leading zeros vanish: "031" and "31"
            // are the same market.
            int market = 0;
            for (char c : number) market = market * 10 + (c - '0');
            return StockCode{market, true, std::string(code)};
        }
        case ':': {
            // The digits are tested before the market: "17:60000" is NotACode, "99:600000" is
            // UnknownMarket.
            if (!isSixDigits(code)) return refuse(CodeRefusal::NotACode, why);
            if (auto exchange = exchangeOfTonghuashun(number)) return onExchange(*exchange, code);
            return refuse(CodeRefusal::UnknownMarket, why);
        }
        // Only "." arrives here, since find_first_of stops at one of three characters. No branch
        // yields a code; "0.000001" is ambiguous and "1.600000" an unknown market.
        default: {
            // 东方财富's "0." stands for 深圳 and 北京 alike, so the form is not taken.
            if (!isSixDigits(code)) return refuse(CodeRefusal::NotACode, why);
            return refuse(number == "0" ? CodeRefusal::AmbiguousMarket : CodeRefusal::UnknownMarket,
                          why);
        }
    }
}

}  // namespace

const char* refusalText(CodeRefusal refusal) {
    switch (refusal) {
        case CodeRefusal::NotACode:
            return "not a code";
        case CodeRefusal::MarketNotWritten:
            return "market not written";
        case CodeRefusal::UnknownMarket:
            return "unknown market";
        case CodeRefusal::AmbiguousMarket:
            return "market ambiguous";
        case CodeRefusal::ExtensionMarketDzh:
            return "extension market, not in dzh pools";
        case CodeRefusal::IncompleteLine:
            return "incomplete line (the file ends in half a character)";
    }
    return "not a code";
}

const char* marketLetters(const StockCode& code) {
    // Tested before the number, because an extension market may carry 0, 1 or 2 as well: "1#ABC"
    // is stored as market 1 and must not be given the letters SH.
    if (code.extension) return nullptr;
    for (const MarketName& m : kMarkets) {
        if (static_cast<int>(m.exchange) == code.tdxMarket) return m.letters;
    }
    return nullptr;
}

std::optional<StockCode> parseStockCode(std::string_view text, PoolFormat format,
                                        std::optional<Exchange> bareCodeMarket,
                                        CodeRefusal& why) {
    // Text of digits alone is settled in this block. Empty text is not counted as digits; it falls
    // through to parseNumberedForm, which finds no separator and answers NotACode.
    if (allDigits(text)) {
        if (text.size() == 6) {
            if (bareCodeMarket) return onExchange(*bareCodeMarket, text);
            return refuse(CodeRefusal::MarketNotWritten, why);
        }
        if (text.size() != 7) return refuse(CodeRefusal::NotACode, why);
        // The text is known to be digits, so the upper bound is enough: "3600000" is refused,
        // while "1600000" gives market 1 and code 600000.
        if (text[0] > '2') return refuse(CodeRefusal::UnknownMarket, why);
        return StockCode{text[0] - '0', false, std::string(text.substr(1))};
    }
    // The length is tested first, so the reads of single characters stay in range. "HK600000" has
    // the right shape and is refused for its market, not as NotACode.
    if (text.size() == 8 && isAsciiLetter(text[0]) && isAsciiLetter(text[1]) &&
        isSixDigits(text.substr(2))) {
        if (auto exchange = exchangeOfLetters(text.substr(0, 2))) {
            return onExchange(*exchange, text.substr(2));
        }
        return refuse(CodeRefusal::UnknownMarket, why);
    }
    // Has to precede parseNumberedForm, which would also split at the "." and reject "600000" as
    // too long for a market number.
    if (text.size() == 9 && isSixDigits(text.substr(0, 6)) && text[6] == '.' &&
        isAsciiLetter(text[7]) && isAsciiLetter(text[8])) {
        if (auto exchange = exchangeOfLetters(text.substr(7))) {
            return onExchange(*exchange, text.substr(0, 6));
        }
        return refuse(CodeRefusal::UnknownMarket, why);
    }
    return parseNumberedForm(text, format, why);
}

MemberKeyTexts memberKeyTexts(PoolFormat format, const StockCode& code) {
    if (format == PoolFormat::DzhStatePool) {
        // Null letters become empty text, since building a std::string from a null pointer is
        // undefined. An extension code would then get a label without a market.
        const char* letters = marketLetters(code);
        return {std::string(), std::string(letters ? letters : "") + code.code};
    }
    return {std::to_string(code.tdxMarket), code.code};
}

std::optional<StockCode> codeOfMemberKey(PoolFormat format, std::string_view first,
                                         std::string_view second) {
    if (format == PoolFormat::DzhStatePool) {
        // The length test comes first because substr(2) throws on text shorter than two
        // characters. `first` is ignored for this format.
        if (second.size() != 8 || !isSixDigits(second.substr(2))) return std::nullopt;
        for (const MarketName& m : kMarkets) {
            // Exactly as a list's import writes it: capitals only.
            if (second.substr(0, 2) == m.letters) return onExchange(m.exchange, second.substr(2));
        }
        return std::nullopt;
    }
    // The length of `first` is tested before its character is read, so an empty setcode is
    // refused, as are "01" and "31".
    if (first.size() != 1 || first[0] < '0' || first[0] > '2' || !isSixDigits(second)) {
        return std::nullopt;
    }
    return StockCode{first[0] - '0', false, std::string(second)};
}

// The market must be a single digit, as it is added to the character '0': market 31 would come out
// as the letter O.
std::string blockLine(const StockCode& code) {
    return std::string(1, static_cast<char>('0' + code.tdxMarket)) + code.code;
}

std::string prefixForm(const StockCode& code) {
    const char* letters = marketLetters(code);
    return std::string(letters ? letters : "") + code.code;
}

}  // namespace cobranth
