// Members moved between the formats, both ways: keys, entry time in China
// Standard Time whatever the machine's zone, price byte for byte, and the
// refusals; the round trips over every day from 1970 to 2286; the
// cross-format identity of a stock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codelist/MemberTransfer.h"

namespace cobranth {
namespace {

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// A source member's attributes; an attribute not in the map is missing.
using Attributes = std::map<std::string, std::string>;

MemberAttributeLookup lookupIn(const Attributes& attributes) {
    return [&attributes](std::string_view name) -> std::optional<std::string> {
        const auto found = attributes.find(std::string(name));
        if (found == attributes.end()) return std::nullopt;
        return found->second;
    };
}

// The member made, its values joined by "|", or the refusal's text.
std::string transferred(PoolFormat from, PoolFormat to, const Attributes& attributes) {
    TransferRefusal why = TransferRefusal::UnknownFormat;
    const auto values = transferMember(from, to, lookupIn(attributes), why);
    if (!values) return std::string("refused: ") + refusalText(why);
    std::string joined;
    for (std::size_t i = 0; i < values->size(); ++i) joined += (i ? "|" : "") + (*values)[i];
    return joined;
}

struct TdxCase {
    const char* name;
    Attributes member;
    const char* dzh;  // "p|t|label", or the refusal
};

const TdxCase kTdxCases[] = {
    {"ordinary, the attributes worked out while running dropped",
     {{"setcode", "1"},
      {"code", "600000"},
      {"indate", "20231115"},
      {"intime", "160642"},
      {"inprice", "10.50"},
      {"income", "3.2"},
      {"now", "10.84"},
      {"rise", "1.1"},
      {"volume", "99"},
      {"maxrate", "5"},
      {"idaynum", "3"}},
     "10.50|1700035602|SH600000"},
    {"00:36:45 on a leap day",
     {{"setcode", "0"},
      {"code", "000001"},
      {"indate", "20240229"},
      {"intime", "3645"},
      {"inprice", "9.8"}},
     "9.8|1709138205|SZ000001"},
    {"midnight",
     {{"setcode", "0"},
      {"code", "000001"},
      {"indate", "20240301"},
      {"intime", "0"},
      {"inprice", "1"}},
     "1|1709222400|SZ000001"},
    {"midnight with its leading zeros",
     {{"setcode", "0"},
      {"code", "000001"},
      {"indate", "20240301"},
      {"intime", "000000"},
      {"inprice", "1"}},
     "1|1709222400|SZ000001"},
    {"intime empty",
     {{"setcode", "0"},
      {"code", "000001"},
      {"indate", "20240301"},
      {"intime", ""},
      {"inprice", "1"}},
     "1|1709222400|SZ000001"},
    {"intime missing, inprice missing",
     {{"setcode", "0"}, {"code", "000001"}, {"indate", "20240301"}},
     "|1709222400|SZ000001"},
    {"last second of a year",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20231231"}, {"intime", "235959"}},
     "|1704038399|SH600000"},
    {"BJ, past 2038",
     {{"setcode", "2"}, {"code", "830799"}, {"indate", "20380119"}, {"intime", "111408"}},
     "|2147483648|BJ830799"},
    {"1988, when 上海 kept summer time: still UTC+8",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "19880701"}, {"intime", "120000"}},
     "|583732800|SH600000"},
    {"400-year leap day",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20000229"}},
     "|951753600|SH600000"},
    {"first t",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "19700101"}, {"intime", "80001"}},
     "|1|SH600000"},
    {"t 0 says nothing",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "19700101"}, {"intime", "80000"}},
     "||SH600000"},
    {"before the epoch",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "19700101"}, {"intime", "0"}},
     "||SH600000"},
    {"last t of 10 digits",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "22861121"}, {"intime", "14639"}},
     "|9999999999|SH600000"},
    {"11 digits of t",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "22861121"}, {"intime", "14640"}},
     "||SH600000"},
    // Dates that are not: no t, whatever intime says.
    {"29 February of a common year",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230229"}, {"intime", "93000"}},
     "||SH600000"},
    {"29 February 2100",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "21000229"}},
     "||SH600000"},
    {"before 1970",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "19691231"}, {"intime", "235959"}},
     "||SH600000"},
    {"month 13", {{"setcode", "1"}, {"code", "600000"}, {"indate", "20231301"}}, "||SH600000"},
    {"day 0", {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230100"}}, "||SH600000"},
    {"31 April", {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230431"}}, "||SH600000"},
    {"7 digits", {{"setcode", "1"}, {"code", "600000"}, {"indate", "2023010"}}, "||SH600000"},
    {"letter O for a zero",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "2023O101"}},
     "||SH600000"},
    {"a blank before",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", " 2023010"}},
     "||SH600000"},
    {"indate empty", {{"setcode", "1"}, {"code", "600000"}, {"indate", ""}}, "||SH600000"},
    {"indate missing", {{"setcode", "1"}, {"code", "600000"}, {"intime", "93000"}}, "||SH600000"},
    // Times that are not.
    {"hour 24",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230101"}, {"intime", "240000"}},
     "||SH600000"},
    {"minute 60",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230101"}, {"intime", "6000"}},
     "||SH600000"},
    {"second 60",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230101"}, {"intime", "60"}},
     "||SH600000"},
    {"7 digits of time",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230101"}, {"intime", "0093000"}},
     "||SH600000"},
    {"signed time",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230101"}, {"intime", "-1"}},
     "||SH600000"},
    {"time with a point",
     {{"setcode", "1"}, {"code", "600000"}, {"indate", "20230101"}, {"intime", "9.5"}},
     "||SH600000"},
    // The price whatever it holds, GBK bytes and blanks as written.
    {"price as written",
     {{"setcode", "1"},
      {"code", "600000"},
      {"indate", "20231115"},
      {"intime", "160642"},
      {"inprice", " 1.50\xD4\xAA "}},
     " 1.50\xD4\xAA |1700035602|SH600000"},
    // Stocks 大智慧 has no label for.
    {"extension market",
     {{"setcode", "31"}, {"code", "00700"}, {"indate", "20231115"}},
     "refused: market has no dzh label"},
    {"market 3", {{"setcode", "3"}, {"code", "600000"}}, "refused: market has no dzh label"},
    {"market with a leading zero",
     {{"setcode", "01"}, {"code", "600000"}},
     "refused: market has no dzh label"},
    {"setcode missing", {{"code", "600000"}}, "refused: market has no dzh label"},
    {"five digits", {{"setcode", "1"}, {"code", "60000"}}, "refused: code is not six digits"},
    {"a letter in the code",
     {{"setcode", "1"}, {"code", "60000A"}},
     "refused: code is not six digits"},
    {"code missing", {{"setcode", "1"}}, "refused: code is not six digits"},
};

struct DzhCase {
    const char* name;
    Attributes member;
    const char* tdx;  // the nine values "setcode|code|indate|intime|inprice|...", or the refusal
};

const DzhCase kDzhCases[] = {
    {"ordinary, tid dropped",
     {{"p", "10.50"}, {"t", "1700035602"}, {"label", "SH600000"}, {"tid", "7"}},
     "1|600000|20231115|160642|10.50||||"},
    {"00:36:45 on a leap day",
     {{"p", "9.8"}, {"t", "1709138205"}, {"label", "SZ000001"}},
     "0|000001|20240229|3645|9.8||||"},
    {"midnight", {{"t", "1709222400"}, {"label", "SZ000001"}}, "0|000001|20240301|0|||||"},
    {"BJ, past 2038",
     {{"t", "2147483648"}, {"label", "BJ830799"}},
     "2|830799|20380119|111408|||||"},
    {"1988, when 上海 kept summer time: still UTC+8",
     {{"t", "583732800"}, {"label", "SH600000"}},
     "1|600000|19880701|120000|||||"},
    {"first t", {{"t", "1"}, {"label", "SH600000"}}, "1|600000|19700101|80001|||||"},
    {"t with leading zeros",
     {{"t", "0000000001"}, {"label", "SH600000"}},
     "1|600000|19700101|80001|||||"},
    {"last t of 10 digits",
     {{"t", "9999999999"}, {"label", "SH600000"}},
     "1|600000|22861121|14639|||||"},
    {"lower-case label",
     {{"t", "1700035602"}, {"label", "sz000001"}},
     "0|000001|20231115|160642|||||"},
    {"mixed-case label", {{"label", "Bj830799"}}, "2|830799|||||||"},
    // t that says nothing or is no number: indate and intime both empty.
    {"t 0", {{"p", "2"}, {"t", "0"}, {"label", "SH600000"}}, "1|600000|||2||||"},
    {"t 00", {{"t", "00"}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t -1", {{"t", "-1"}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t +1", {{"t", "+1"}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t 1.5", {{"t", "1.5"}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t with a blank before", {{"t", " 1"}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t with a blank after", {{"t", "1 "}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t of 11 digits", {{"t", "10000000000"}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t 1e9", {{"t", "1e9"}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t empty", {{"t", ""}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"t missing", {{"p", "3"}, {"label", "SH600000"}}, "1|600000|||3||||"},
    {"price as written",
     {{"p", " 1.50\xD4\xAA "}, {"label", "SH600000"}},
     "1|600000||| 1.50\xD4\xAA ||||"},
    // Labels 通达信 has no market for.
    {"other market letters",
     {{"label", "HK000700"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"five digits", {{"label", "SH60000"}}, "refused: label is not SH, SZ or BJ and six digits"},
    {"seven digits", {{"label", "SH6000000"}}, "refused: label is not SH, SZ or BJ and six digits"},
    {"digits after the letters",
     {{"label", "600000SH"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"a block line", {{"label", "1600000"}}, "refused: label is not SH, SZ or BJ and six digits"},
    {"a blank inside",
     {{"label", "SH 60000"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"label empty", {{"label", ""}}, "refused: label is not SH, SZ or BJ and six digits"},
    {"label missing", {{"t", "1"}}, "refused: label is not SH, SZ or BJ and six digits"},
};

void checkTdxIntoDzh() {
    for (const TdxCase& c : kTdxCases) {
        EXPECT_EQ(transferred(Tdx, Dzh, c.member), c.dzh) << c.name;
    }
}

void checkDzhIntoTdx() {
    for (const DzhCase& c : kDzhCases) {
        EXPECT_EQ(transferred(Dzh, Tdx, c.member), c.tdx) << c.name;
    }
}

TEST(MemberTransfer, TdxMembersIntoDzh) { checkTdxIntoDzh(); }

TEST(MemberTransfer, DzhMembersIntoTdx) { checkDzhIntoTdx(); }

TEST(MemberTransfer, WithinAFormatTheListedAttributesAsTheyAre) {
    EXPECT_EQ(transferred(Tdx, Tdx,
                          {{"setcode", "31"},
                           {"code", "00700"},
                           {"intime", "x"},
                           {"volume", "9"},
                           {"maxrate", "5"}}),
              "31|00700||x|||||9");
    EXPECT_EQ(transferred(Dzh, Dzh, {{"label", "hk000700"}, {"t", "-1"}, {"tid", "7"}}),
              "|-1|hk000700");
}

TEST(MemberTransfer, NoFormatRefused) {
    const PoolFormat none = static_cast<PoolFormat>(9);
    const Attributes member{{"setcode", "1"}, {"code", "600000"}, {"label", "SH600000"}};
    EXPECT_EQ(transferred(none, Dzh, member), "refused: no such pool format");
    EXPECT_EQ(transferred(Tdx, none, member), "refused: no such pool format");
    EXPECT_EQ(transferred(none, none, member), "refused: no such pool format");
}

// One round trip each way through whole members.
TEST(MemberTransfer, RoundTripsGiveTheMemberBack) {
    const Attributes tdxMembers[] = {
        {{"setcode", "1"},
         {"code", "600000"},
         {"indate", "20231115"},
         {"intime", "160642"},
         {"inprice", "10.50"}},
        {{"setcode", "0"},
         {"code", "000001"},
         {"indate", "20240229"},
         {"intime", "3645"},
         {"inprice", "\xD4\xAA"}},
        {{"setcode", "2"},
         {"code", "830799"},
         {"indate", "22861121"},
         {"intime", "14639"},
         {"inprice", ""}},
        {{"setcode", "1"},
         {"code", "600000"},
         {"indate", "19700101"},
         {"intime", "80001"},
         {"inprice", "0"}},
    };
    for (const Attributes& member : tdxMembers) {
        TransferRefusal why = TransferRefusal::UnknownFormat;
        const auto dzh = transferMember(Tdx, Dzh, lookupIn(member), why);
        ASSERT_TRUE(dzh);
        const Attributes asDzh{{"p", (*dzh)[0]}, {"t", (*dzh)[1]}, {"label", (*dzh)[2]}};
        EXPECT_EQ(transferred(Dzh, Tdx, asDzh),
                  member.at("setcode") + "|" + member.at("code") + "|" + member.at("indate") + "|" +
                      member.at("intime") + "|" + member.at("inprice") + "||||");
    }
    const Attributes dzhMembers[] = {
        {{"p", "10.50"}, {"t", "1700035602"}, {"label", "sh600000"}},
        {{"p", " 9.8"}, {"t", "1"}, {"label", "SZ000001"}},
        {{"p", ""}, {"t", "9999999999"}, {"label", "bJ830799"}},
    };
    for (const Attributes& member : dzhMembers) {
        TransferRefusal why = TransferRefusal::UnknownFormat;
        const auto tdx = transferMember(Dzh, Tdx, lookupIn(member), why);
        ASSERT_TRUE(tdx);
        const Attributes asTdx{{"setcode", (*tdx)[0]},
                               {"code", (*tdx)[1]},
                               {"indate", (*tdx)[2]},
                               {"intime", (*tdx)[3]},
                               {"inprice", (*tdx)[4]}};
        std::string label = member.at("label");
        for (std::size_t i = 0; i < 2; ++i) {
            if (label[i] >= 'a' && label[i] <= 'z')
                label[i] = static_cast<char>(label[i] - 'a' + 'A');
        }
        EXPECT_EQ(transferred(Tdx, Dzh, asTdx),
                  member.at("p") + "|" + member.at("t") + "|" + label);
    }
}

std::string twoDigits(int value) {
    return std::string(1, '0' + value / 10) + char('0' + value % 10);
}

// Every day from 1970-01-01 to 2286-11-21, counted by a calendar of the
// test's own, at a time of day that moves through the whole day: its t is
// known without any calendar (days since 1970 times 86400, plus the time,
// less 8 hours), and t gives the day and time back.
void checkEveryDay() {
    const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 1970, month = 1, day = 1;
    std::int64_t days = 0;
    int failures = 0;
    for (;; ++days) {
        const std::int64_t secondOfDay = days * 7919 % 86400;
        const std::int64_t t = days * 86400 + secondOfDay - 8 * 3600;
        const std::string indate = std::to_string(year) + twoDigits(month) + twoDigits(day);
        const std::string intime = std::to_string(secondOfDay / 3600 * 10000 +
                                                  secondOfDay / 60 % 60 * 100 + secondOfDay % 60);
        const std::string expectedT = t > 0 && t <= 9999999999 ? std::to_string(t) : "";
        const std::string gotT = tdxTimeToDzh(indate, intime);
        if (gotT != expectedT) {
            ADD_FAILURE() << indate << " " << intime << ": t " << gotT << ", not " << expectedT;
            if (++failures == 5) return;
        } else if (!expectedT.empty()) {
            const TdxTime back = dzhTimeToTdx(gotT);
            if (back.indate != indate || back.intime != intime) {
                ADD_FAILURE() << "t " << gotT << ": " << back.indate << " " << back.intime
                              << ", not " << indate << " " << intime;
                if (++failures == 5) return;
            }
        }
        if (indate == "22861121") break;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (++day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0)) {
            day = 1;
            if (++month > 12) month = 1, ++year;
        }
    }
    // The test's calendar itself: the day of t 9999999999 in China.
    EXPECT_EQ(days, (9999999999 + 8 * 3600) / 86400);
}

// t spread over all of 1 to 9999999999: the 通达信 time it gives, back to t.
void checkSpreadOfT() {
    constexpr std::int64_t kSteps = 100000;
    for (std::int64_t i = 0; i <= kSteps; ++i) {
        const std::string t = std::to_string(1 + i * (9999999999 - 1) / kSteps);
        const TdxTime tdx = dzhTimeToTdx(t);
        const std::string back = tdxTimeToDzh(tdx.indate, tdx.intime);
        if (back != t) {
            ADD_FAILURE() << "t " << t << ": " << tdx.indate << " " << tdx.intime << " gives t "
                          << back;
            return;
        }
    }
}

TEST(MemberTransfer, EveryDayFrom1970To2286BothWays) { checkEveryDay(); }

TEST(MemberTransfer, TSpreadOverItsTenDigitsRoundTrips) { checkSpreadOfT(); }

// Sets the machine's time zone for this process, as TZ does.
void useTimeZone(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone ? zone : "");
    _tzset();
#else
    if (zone) {
        setenv("TZ", zone, 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
#endif
}

// The machine's reading of 1990-06-15 12:00 local time, as seconds.
std::time_t localNoon() {
    std::tm noon{};
    noon.tm_year = 90;
    noon.tm_mon = 5;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    return std::mktime(&noon);
}

TEST(MemberTransfer, SameResultsInEveryTimeZoneOfTheMachine) {
    const char* const saved = std::getenv("TZ");
    const std::optional<std::string> original =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    std::vector<const char*> zones = {"UTC0", "CST-8", "EST5EDT", "JST-9", "NZST-12NZDT", "HST10"};
#ifndef _WIN32
    for (const char* named :
         {"America/New_York", "Asia/Shanghai", "Pacific/Kiritimati", "Australia/Lord_Howe"}) {
        zones.push_back(named);
    }
#endif
    std::vector<std::time_t> noons;
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        useTimeZone(zone);
        noons.push_back(localNoon());
        checkTdxIntoDzh();
        checkDzhIntoTdx();
        checkSpreadOfT();
    }
    useTimeZone(original ? original->c_str() : nullptr);
    // The zones took: the machine read one local noon differently in them.
    EXPECT_NE(noons[0], noons[3]) << "UTC0 and JST-9 read alike";
}

struct KeyCase {
    PoolFormat format;
    const char* first;
    const char* second;
    const char* key;  // "none" for no key
};

TEST(MemberTransfer, CrossFormatKeyOfAStock) {
    const KeyCase cases[] = {
        {Tdx, "1", "600000", "1600000"},
        {Dzh, "", "SH600000", "1600000"},
        {Dzh, "", "sh600000", "1600000"},
        {Dzh, "", "sH600000", "1600000"},
        {Tdx, "0", "000001", "0000001"},
        {Dzh, "", "SZ000001", "0000001"},
        {Tdx, "2", "830799", "2830799"},
        {Dzh, "", "bj830799", "2830799"},
        // Same digits, other market: another stock.
        {Dzh, "", "SH000001", "1000001"},
        // None to be had.
        {Tdx, "31", "00700", "none"},
        {Tdx, "01", "600000", "none"},
        {Tdx, "1", "60000", "none"},
        {Tdx, "1", " 600000", "none"},
        {Tdx, "", "", "none"},
        {Dzh, "", "HK000700", "none"},
        {Dzh, "", "SH60000", "none"},
        {Dzh, "", "", "none"},
        {static_cast<PoolFormat>(9), "1", "600000", "none"},
    };
    for (const KeyCase& c : cases) {
        const auto key = crossFormatKey(c.format, c.first, c.second);
        EXPECT_EQ(key.value_or("none"), c.key)
            << static_cast<int>(c.format) << " " << c.first << " " << c.second;
    }
}

}  // namespace
}  // namespace cobranth
