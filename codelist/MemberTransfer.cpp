/*
 * Carries a pool member from one format to the other with the stock's StockCode as the middle
 * step. transferMember checks both formats, lets stockOfKeys read the source keys into a
 * StockCode, has memberKeyTexts write that code as the target's keys, and arranges the result with
 * inListedOrder. Times take a separate path: text is checked digit by digit, turned into a count
 * of days and seconds, shifted by China's offset and written in the other form. crossFormatKey
 * reads keys through the same stockOfKeys, so two members match there by the rules that also
 * decide a transfer. No state is kept between calls.
 */
#include "codelist/MemberTransfer.h"

#include <cstdint>
#include <utility>

#include "codelist/StockCode.h"
#include "pool/PoolSchema.h"

namespace cobranth {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// China Standard Time is UTC+8 all year; the machine's own zone never counts.
constexpr std::int64_t kChinaOffsetSeconds = 8 * 3600;
// The largest t of 10 digits, in 2286.
constexpr std::int64_t kLatestT = 9999999999;

// The value of `text` when it is 1 to `maxDigits` ASCII digits.
std::optional<std::int64_t> digitsValue(std::string_view text, std::size_t maxDigits) {
    // The length limit also prevents overflow: callers here pass at most 10, and any 10-digit
    // number fits in 64 bits. Empty text is refused, so a caller for whom empty has a meaning must
    // test for it first.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table unchecked.
int daysInMonth(std::int64_t year, std::int64_t month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back; the year
// counted from March so the leap day falls at the end.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // January and February count as months 10 and 11 of the year before, so a leap day is the last
    // day of its shifted year and moves no later month.
    year -= month <= 2 ? 1 : 0;
    // Integer division rounds toward zero, so a negative year is lowered by 399 first to round
    // down: year -1 gives -400 / 400, era -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April
    // (m = 1), 61 for May (m = 2).
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01.
    // For 1970-01-01 the shifted year is 1969, so era 4 and dayOfEra 135080: 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    std::int64_t year, month, day;
};

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula of daysFromCivil: day 30 gives 152 / 153 = 0, March, and day 31
    // gives 157 / 153 = 1, April.
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February get back the year that the count from March took from them.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Days since 1970-01-01 of an indate in its form.
std::optional<std::int64_t> daysOfIndate(std::string_view indate) {
    if (indate.size() != 8) return std::nullopt;
    const auto value = digitsValue(indate, 8);
    if (!value) return std::nullopt;
    const std::int64_t year = *value / 10000;
    const std::int64_t month = *value / 100 % 100;
    const std::int64_t day = *value % 100;
    // The month is tested before daysInMonth is called, which relies on it. 20230229 is refused
    // here because that February has 28 days.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    return daysFromCivil(year, month, day);
}

// Seconds since midnight of an intime in its form; empty is midnight.
std::optional<std::int64_t> secondsOfIntime(std::string_view intime) {
    // Must come before digitsValue, which refuses empty text.
    if (intime.empty()) return 0;
    const auto value = digitsValue(intime, 6);
    if (!value) return std::nullopt;
    // Splitting the number rather than the text makes missing leading zeros harmless: 3645 gives 0
    // hours, 36 minutes and 45 seconds, 2205 in all.
    const std::int64_t hours = *value / 10000;
    const std::int64_t minutes = *value / 100 % 100;
    const std::int64_t seconds = *value % 100;
    if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

// Right for 0 to 99 only; a larger value would give a first character that is no digit.
std::string twoDigits(std::int64_t value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// The stock of a member's keys: 通达信 exactly as codeOfMemberKey takes them,
// a 大智慧 label's letters in any case.
std::optional<StockCode> stockOfKeys(PoolFormat format, std::string_view firstKey,
                                     std::string_view secondKey, TransferRefusal& why) {
    switch (format) {
        case PoolFormat::TdxStatePool: {
            // codeOfMemberKey gives nothing for a bad market and a bad code alike. Testing the
            // market first leaves the code as the one cause of a failure below, so `why` can tell
            // the two apart.
            if (firstKey != "0" && firstKey != "1" && firstKey != "2") {
                why = TransferRefusal::MarketWithoutLabel;
                return std::nullopt;
            }
            auto code = codeOfMemberKey(format, firstKey, secondKey);
            if (!code) why = TransferRefusal::CodeNotSixDigits;
            return code;
        }
        case PoolFormat::DzhStatePool: {
            std::string label(secondKey);
            // Raises the two market letters only, as codeOfMemberKey accepts capitals alone. The
            // second bound covers a label shorter than two characters.
            for (std::size_t i = 0; i < 2 && i < label.size(); ++i) {
                if (label[i] >= 'a' && label[i] <= 'z')
                    label[i] = static_cast<char>(label[i] - 'a' + 'A');
            }
            auto code = codeOfMemberKey(format, "", label);
            if (!code) why = TransferRefusal::LabelNotTdx;
            return code;
        }
    }
    why = TransferRefusal::UnknownFormat;
    return std::nullopt;
}

// The values of `to`'s listed attributes in their order: those `given`, the
// rest empty.
std::vector<std::string> inListedOrder(PoolFormat to,
                                       std::vector<std::pair<std::string, std::string>> given) {
    std::vector<std::string> values;
    // The target's list sets the order and the count; a given name that is not on it is dropped.
    for (const std::string& name : memberAttributeList(to)) {
        std::string value;
        for (auto& [givenName, givenValue] : given) {
            if (givenName == name) value = std::move(givenValue);
        }
        values.push_back(std::move(value));
    }
    return values;
}

}  // namespace

const char* refusalText(TransferRefusal refusal) {
    switch (refusal) {
        case TransferRefusal::MarketWithoutLabel:
            return "market has no dzh label";
        case TransferRefusal::CodeNotSixDigits:
            return "code is not six digits";
        case TransferRefusal::LabelNotTdx:
            return "label is not SH, SZ or BJ and six digits";
        case TransferRefusal::UnknownFormat:
            return "no such pool format";
        case TransferRefusal::NoBlockLine:
            return "cannot be written as a block line";
    }
    return "no such pool format";
}

std::string tdxTimeToDzh(std::string_view indate, std::string_view intime) {
    const auto days = daysOfIndate(indate);
    const auto seconds = secondsOfIntime(intime);
    if (!days || !seconds) return std::string();
    // China is ahead of UTC, so its offset is subtracted. 19700101 with 80001 gives 1, while 80000
    // gives 0 and is turned away below.
    const std::int64_t t = *days * kSecondsPerDay + *seconds - kChinaOffsetSeconds;
    // t "0" and a negative t say nothing to 大智慧; more than 10 digits we
    // would not read back.
    if (t <= 0 || t > kLatestT) return std::string();
    return std::to_string(t);
}

TdxTime dzhTimeToTdx(std::string_view t) {
    const auto seconds = digitsValue(t, 10);
    // Compares the value, not the text, so "0000" is no time either.
    if (!seconds || *seconds == 0) return TdxTime{};
    // Positive from here on and at most 10000028799, so the division and remainder below need no
    // care for negative numbers and the year keeps four digits.
    const std::int64_t local = *seconds + kChinaOffsetSeconds;
    const CivilDate date = civilFromDays(local / kSecondsPerDay);
    const std::int64_t ofDay = local % kSecondsPerDay;
    // For t "1" the local time is 28801 seconds into day 0, giving 8 * 10000 + 0 * 100 + 1 =
    // 80001.
    const std::int64_t hhmmss = ofDay / 3600 * 10000 + ofDay / 60 % 60 * 100 + ofDay % 60;
    return TdxTime{std::to_string(date.year) + twoDigits(date.month) + twoDigits(date.day),
                   std::to_string(hhmmss)};
}

std::optional<std::string> crossFormatKey(PoolFormat format, std::string_view firstKey,
                                          std::string_view secondKey) {
    // stockOfKeys needs somewhere to put its reason; it is dropped here, as callers learn only
    // that there is no key.
    TransferRefusal why = TransferRefusal::UnknownFormat;
    const auto code = stockOfKeys(format, firstKey, secondKey, why);
    if (!code) return std::nullopt;
    return blockLine(*code);
}

std::optional<std::vector<std::string>> transferMember(PoolFormat from, PoolFormat to,
                                                       const MemberAttributeLookup& source,
                                                       TransferRefusal& why) {
    const auto value = [&source](std::string_view name) {
        return source(name).value_or(std::string());
    };
    const auto known = [](PoolFormat format) {
        return format == PoolFormat::TdxStatePool || format == PoolFormat::DzhStatePool;
    };
    // Tested before the schema or attribute list of either format is asked for.
    if (!known(from) || !known(to)) {
        why = TransferRefusal::UnknownFormat;
        return std::nullopt;
    }
    // The stock is not looked at within one format, so a member of an extension market is copied
    // here though it could not change format.
    if (from == to) {
        std::vector<std::string> values;
        for (const std::string& name : memberAttributeList(to)) values.push_back(value(name));
        return values;
    }
    const PoolSchema& schema = poolSchema(from);
    // An empty attribute name means the format has no first key, and no lookup is made for it.
    const std::string firstKey = *schema.firstKeyAttribute ? value(schema.firstKeyAttribute) : "";
    // `why` is written only on failure; after a success it still holds what the caller put there.
    const auto code = stockOfKeys(from, firstKey, value(schema.secondKeyAttribute), why);
    if (!code) return std::nullopt;
    const MemberKeyTexts key = memberKeyTexts(to, *code);
    if (to == PoolFormat::DzhStatePool) {
        // The price passes as text, neither parsed nor rounded.
        return inListedOrder(to, {{"p", value("inprice")},
                                  {"t", tdxTimeToDzh(value("indate"), value("intime"))},
                                  {"label", key.second}});
    }
    TdxTime time = dzhTimeToTdx(value("t"));
    return inListedOrder(to, {{"setcode", key.first},
                              {"code", key.second},
                              {"indate", std::move(time.indate)},
                              {"intime", std::move(time.intime)},
                              {"inprice", value("p")}});
}

}  // namespace cobranth
