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
#include "pool/PoolSchema.h"

namespace cobranth {
namespace {

// Short names for the two formats in the tables below. Where a test needs the other format it
// picks Dzh for Tdx and Tdx for anything else, so a third format would need that choice written
// anew.
constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// A source member's attributes; an attribute not in the map is missing.
using Attributes = std::map<std::string, std::string>;

// The lookup keeps a reference to the map, so the map must outlive it; the callers here use it up
// within one transferMember call. The name is copied into a std::string because this map cannot be
// searched by a string_view. A missing attribute gives nullopt, while one that is present but
// empty gives an empty string.
MemberAttributeLookup lookupIn(const Attributes& attributes) {
    return [&attributes](std::string_view name) -> std::optional<std::string> {
        const auto found = attributes.find(std::string(name));
        if (found == attributes.end()) return std::nullopt;
        return found->second;
    };
}

// The member made, its values joined by "|", or the refusal's text.
std::string transferred(PoolFormat from, PoolFormat to, const Attributes& attributes) {
    // Starts with a value so that refusalText never reads an unset one; it is looked at only when
    // no values came back.
    TransferRefusal why = TransferRefusal::UnknownFormat;
    const auto values = transferMember(from, to, lookupIn(attributes), why);
    if (!values) return std::string("refused: ") + refusalText(why);
    std::string joined;
    // The bar goes before each value but the first, so empty values still hold their place:
    // "|1709222400|SZ000001" is an empty price, a time and a label. Nine 通达信 values always show
    // eight bars.
    for (std::size_t i = 0; i < values->size(); ++i) joined += (i ? "|" : "") + (*values)[i];
    return joined;
}

// One 通达信 date and time with the t it must give; an empty t means that no time can be carried
// over.
struct TdxTimeCase {
    const char* name;
    const char* indate;
    const char* intime;
    const char* t;
};

// intime is a number, hour * 10000 + minute * 100 + second, so "3645" is 00:36:45. Entry times are
// UTC+8 throughout: 2023-11-15 16:06:42 there is 08:06:42 UTC, t 1700035602. The limits come in
// pairs: 08:00:00 on the first day would be t 0 and gives none, one second later gives 1; 01:46:39
// on the last day gives 9999999999, one second later would need an eleventh digit.
const TdxTimeCase kTdxTimes[] = {
    {"ordinary", "20231115", "160642", "1700035602"},
    {"00:36:45 on a leap day", "20240229", "3645", "1709138205"},
    {"midnight", "20240301", "0", "1709222400"},
    {"midnight with its leading zeros", "20240301", "000000", "1709222400"},
    {"intime empty", "20240301", "", "1709222400"},
    {"last second of a year", "20231231", "235959", "1704038399"},
    {"past 2038", "20380119", "111408", "2147483648"},
    {"1988, when 上海 kept summer time: still UTC+8", "19880701", "120000", "583732800"},
    {"400-year leap day", "20000229", "", "951753600"},
    {"first t", "19700101", "80001", "1"},
    {"t 0 says nothing", "19700101", "80000", ""},
    {"before the epoch", "19700101", "0", ""},
    {"last t of 10 digits", "22861121", "14639", "9999999999"},
    {"11 digits of t", "22861121", "14640", ""},
    // Dates that are not: no t, whatever intime says.
    {"29 February of a common year", "20230229", "93000", ""},
    {"29 February 2100", "21000229", "", ""},
    {"before 1970", "19691231", "235959", ""},
    {"month 13", "20231301", "", ""},
    {"day 0", "20230100", "", ""},
    {"31 April", "20230431", "", ""},
    {"7 digits", "2023010", "", ""},
    {"letter O for a zero", "2023O101", "", ""},
    {"a blank before", " 2023010", "", ""},
    {"indate empty", "", "93000", ""},
    // Times that are not.
    {"hour 24", "20230101", "240000", ""},
    {"minute 60", "20230101", "6000", ""},
    {"second 60", "20230101", "60", ""},
    {"7 digits of time", "20230101", "0093000", ""},
    {"signed time", "20230101", "-1", ""},
    {"time with a point", "20230101", "9.5", ""},
};

struct DzhTimeCase {
    const char* name;
    const char* t;
    const char* indateIntime;  // "indate intime", or " " for none
};

// The way back writes intime without leading zeros, so midnight is "0" even if it was once
// "000000" or empty. Leading zeros in t are read within ten digits, but a sign, a blank, a point
// or an exponent makes the whole t count as no time.
const DzhTimeCase kDzhTimes[] = {
    {"ordinary", "1700035602", "20231115 160642"},
    {"00:36:45 on a leap day", "1709138205", "20240229 3645"},
    {"midnight", "1709222400", "20240301 0"},
    {"past 2038", "2147483648", "20380119 111408"},
    {"1988, when 上海 kept summer time: still UTC+8", "583732800", "19880701 120000"},
    {"first t", "1", "19700101 80001"},
    {"leading zeros", "0000000001", "19700101 80001"},
    {"last t of 10 digits", "9999999999", "22861121 14639"},
    // t that says nothing or is no number.
    {"0", "0", " "},
    {"00", "00", " "},
    {"-1", "-1", " "},
    {"+1", "+1", " "},
    {"1.5", "1.5", " "},
    {"a blank before", " 1", " "},
    {"a blank after", "1 ", " "},
    {"11 digits", "10000000000", " "},
    {"1e9", "1e9", " "},
    {"empty", "", " "},
};

// Kept outside the test so that the time zone test can run the same tables again in each zone.
// EXPECT lets the remaining rows run after a failure.
void checkTimes() {
    for (const TdxTimeCase& c : kTdxTimes) {
        EXPECT_EQ(tdxTimeToDzh(c.indate, c.intime), c.t) << c.name;
    }
    for (const DzhTimeCase& c : kDzhTimes) {
        const TdxTime time = dzhTimeToTdx(c.t);
        // With both parts empty the joined text is the single blank that the table uses for no
        // time.
        EXPECT_EQ(time.indate + " " + time.intime, c.indateIntime) << c.name;
    }
}

// A member in one format and what the other must make of it, with the values in the order of that
// format's attribute list.
struct MemberCase {
    const char* name;
    PoolFormat from;
    Attributes member;
    const char* made;  // the other format's values joined by "|", or the refusal
};

// A bad key refuses the whole member, but a bad or missing time only leaves the time empty: 北京
// with 29 February 2023 still gives "||BJ830799". The price is never read as a number, so blanks
// and bytes outside ASCII must come through unchanged. Values from 通达信 are joined as p, t, label;
// the other way they start with setcode, code, indate, intime, inprice, and the four after these
// stay empty.
const MemberCase kMembers[] = {
    {"ordinary, what the program works out dropped",
     Tdx,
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
    {"深圳, intime missing",
     Tdx,
     {{"setcode", "0"}, {"code", "000001"}, {"indate", "20240301"}},
     "|1709222400|SZ000001"},
    {"北京, no time",
     Tdx,
     {{"setcode", "2"}, {"code", "830799"}, {"indate", "20230229"}},
     "||BJ830799"},
    {"price as written",
     Tdx,
     {{"setcode", "1"}, {"code", "600000"}, {"inprice", " 1.50\xD4\xAA "}},
     " 1.50\xD4\xAA ||SH600000"},
    {"extension market",
     Tdx,
     {{"setcode", "31"}, {"code", "00700"}, {"indate", "20231115"}},
     "refused: market has no dzh label"},
    {"market 3", Tdx, {{"setcode", "3"}, {"code", "600000"}}, "refused: market has no dzh label"},
    {"market with a leading zero",
     Tdx,
     {{"setcode", "01"}, {"code", "600000"}},
     "refused: market has no dzh label"},
    {"setcode missing", Tdx, {{"code", "600000"}}, "refused: market has no dzh label"},
    {"five digits", Tdx, {{"setcode", "1"}, {"code", "60000"}}, "refused: code is not six digits"},
    {"a letter in the code",
     Tdx,
     {{"setcode", "1"}, {"code", "60000A"}},
     "refused: code is not six digits"},
    {"code missing", Tdx, {{"setcode", "1"}}, "refused: code is not six digits"},

    {"ordinary, tid dropped",
     Dzh,
     {{"p", "10.50"}, {"t", "1700035602"}, {"label", "SH600000"}, {"tid", "7"}},
     "1|600000|20231115|160642|10.50||||"},
    {"lower-case label",
     Dzh,
     {{"t", "1709138205"}, {"label", "sz000001"}},
     "0|000001|20240229|3645|||||"},
    {"mixed-case label, t missing", Dzh, {{"p", "3"}, {"label", "Bj830799"}}, "2|830799|||3||||"},
    {"t 0", Dzh, {{"t", "0"}, {"label", "SH600000"}}, "1|600000|||||||"},
    {"price as written",
     Dzh,
     {{"p", " 1.50\xD4\xAA "}, {"label", "SH600000"}},
     "1|600000||| 1.50\xD4\xAA ||||"},
    {"other market letters",
     Dzh,
     {{"label", "HK000700"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"five digits",
     Dzh,
     {{"label", "SH60000"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"seven digits",
     Dzh,
     {{"label", "SH6000000"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"digits before the letters",
     Dzh,
     {{"label", "600000SH"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"a block line",
     Dzh,
     {{"label", "1600000"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"a blank inside",
     Dzh,
     {{"label", "SH 60000"}},
     "refused: label is not SH, SZ or BJ and six digits"},
    {"label empty", Dzh, {{"label", ""}}, "refused: label is not SH, SZ or BJ and six digits"},
    {"label missing", Dzh, {{"t", "1"}}, "refused: label is not SH, SZ or BJ and six digits"},
};

void checkMembers() {
    for (const MemberCase& c : kMembers) {
        const PoolFormat to = c.from == Tdx ? Dzh : Tdx;
        EXPECT_EQ(transferred(c.from, to, c.member), c.made) << c.name;
    }
}

TEST(MemberTransfer, EntryTimeBothWays) { checkTimes(); }

TEST(MemberTransfer, MembersIntoTheOtherFormat) { checkMembers(); }

// With the same format on both sides nothing is checked or converted: market 31, an intime of "x",
// a lower-case label and a t of -1 all pass, though the other format would refuse or blank them.
// Attributes outside the format's list, here maxrate and tid, are still dropped.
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
    // A value that is neither format. The member carries good keys for both, so a refusal can only
    // come from the format itself.
    const PoolFormat none = static_cast<PoolFormat>(9);
    const Attributes member{{"setcode", "1"}, {"code", "600000"}, {"label", "SH600000"}};
    EXPECT_EQ(transferred(none, Dzh, member), "refused: no such pool format");
    EXPECT_EQ(transferred(Tdx, none, member), "refused: no such pool format");
    // Equal formats must not skip the check: an unknown format is refused even when nothing would
    // be converted.
    EXPECT_EQ(transferred(none, none, member), "refused: no such pool format");
}

// The member made from the member made: a member's values joined by "|".
std::string thereAndBack(PoolFormat from, const Attributes& member) {
    // A refusal on the way there is returned as text, which matches no expected member, so the
    // caller's comparison fails and shows the reason.
    const PoolFormat to = from == Tdx ? Dzh : Tdx;
    TransferRefusal why = TransferRefusal::UnknownFormat;
    const auto there = transferMember(from, to, lookupIn(member), why);
    if (!there) return std::string("refused: ") + refusalText(why);
    Attributes made;
    const std::vector<std::string> names = memberAttributeList(to);
    // Pairs names and values by position, which holds only while transferMember gives its values
    // in the order of memberAttributeList. Every listed name enters the map, so on the way back an
    // empty value is present and empty, not missing.
    for (std::size_t i = 0; i < names.size(); ++i) made[names[i]] = (*there)[i];
    return transferred(to, from, made);
}

// The expected text is not always the member as it was: what the other format has no place for is
// lost, such as volume 99, and a label comes back in capitals, "sh600000" as "SH600000".
struct RoundTripCase {
    PoolFormat from;
    Attributes member;
    const char* back;
};

TEST(MemberTransfer, RoundTripsGiveTheMemberBack) {
    const RoundTripCase cases[] = {
        {Tdx,
         {{"setcode", "1"},
          {"code", "600000"},
          {"indate", "20231115"},
          {"intime", "160642"},
          {"inprice", "10.50"},
          {"volume", "99"}},
         "1|600000|20231115|160642|10.50||||"},
        {Tdx,
         {{"setcode", "0"},
          {"code", "000001"},
          {"indate", "20240229"},
          {"intime", "3645"},
          {"inprice", "\xD4\xAA"}},
         "0|000001|20240229|3645|\xD4\xAA||||"},
        {Tdx,
         {{"setcode", "2"}, {"code", "830799"}, {"indate", "22861121"}, {"intime", "14639"}},
         "2|830799|22861121|14639|||||"},
        {Tdx,
         {{"setcode", "1"}, {"code", "600000"}, {"indate", "19700101"}, {"intime", "80001"}},
         "1|600000|19700101|80001|||||"},
        {Dzh,
         {{"p", "10.50"}, {"t", "1700035602"}, {"label", "sh600000"}, {"tid", "7"}},
         "10.50|1700035602|SH600000"},
        {Dzh, {{"p", " 9.8"}, {"t", "1"}, {"label", "SZ000001"}}, " 9.8|1|SZ000001"},
        {Dzh, {{"t", "9999999999"}, {"label", "bJ830799"}}, "|9999999999|BJ830799"},
    };
    for (const RoundTripCase& c : cases) {
        EXPECT_EQ(thereAndBack(c.from, c.member), c.back) << c.back;
    }
}

// For 0 to 99 only: 7 gives "07" and 31 gives "31". The sums are ints, so the second needs its
// cast to char before it can be appended.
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
        // 7919 shares no factor with 86400, so 86400 days in a row meet each second of the day
        // once, and the 115742 days here meet them all. Day 1 falls on second 7919, which is
        // 02:11:59.
        const std::int64_t secondOfDay = days * 7919 % 86400;
        // For day 1 this is 86400 + 7919 - 28800 = 65519. Neither side of the comparison takes its
        // t from the calendar under test.
        const std::int64_t t = days * 86400 + secondOfDay - 8 * 3600;
        const std::string indate = std::to_string(year) + twoDigits(month) + twoDigits(day);
        // Built as a number, so leading zeros drop out just as in the format: second 7919 gives 2
        // * 10000 + 11 * 100 + 59, "21159".
        const std::string intime = std::to_string(secondOfDay / 3600 * 10000 +
                                                  secondOfDay / 60 % 60 * 100 + secondOfDay % 60);
        // Only the two end days have no t: 1970-01-01 at midnight would be -28800, and the last
        // day's time of day lies past t 9999999999.
        const std::string expectedT = t > 0 && t <= 9999999999 ? std::to_string(t) : "";
        const std::string gotT = tdxTimeToDzh(indate, intime);
        if (gotT != expectedT) {
            ADD_FAILURE() << indate << " " << intime << ": t " << gotT << ", not " << expectedT;
            // Five failures, counted together with those of the way back, end the run, so a broken
            // conversion does not print a line for each day.
            if (++failures == 5) return;
        } else if (!expectedT.empty()) {
            const TdxTime back = dzhTimeToTdx(gotT);
            if (back.indate != indate || back.intime != intime) {
                ADD_FAILURE() << "t " << gotT << ": " << back.indate << " " << back.intime
                              << ", not " << indate << " " << intime;
                if (++failures == 5) return;
            }
        }
        // Leaves before days is raised, so days is still the number of this last day when it is
        // compared after the loop.
        if (indate == "22861121") break;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // The day is raised first and then held against the month's length, with one more for
        // February in a leap year. 2000 is a leap year by the 400 rule; 2100 and 2200 are not.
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
        // Multiplying before dividing makes the last step land exactly on 9999999999; a step
        // rounded first to 99999 would end at 9999900001. The largest product, just under 10^15,
        // fits in 64 bits.
        const std::string t = std::to_string(1 + i * (9999999999 - 1) / kSteps);
        const TdxTime tdx = dzhTimeToTdx(t);
        const std::string back = tdxTimeToDzh(tdx.indate, tdx.intime);
        if (back != t) {
            ADD_FAILURE() << "t " << t << ": " << tdx.indate << " " << tdx.intime << " gives t "
                          << back;
            // The first failure ends the run, as one wrong t is enough to look into.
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
        // The last argument makes setenv replace a TZ that is already set.
        setenv("TZ", zone, 1);
    } else {
        unsetenv("TZ");
    }
    // Has the C library read TZ again, so that later local time calls use the new zone.
    tzset();
#endif
}

// The machine's reading of 1990-06-15 12:00 local time, as seconds.
std::time_t localNoon() {
    std::tm noon{};
    // std::tm counts years from 1900 and months from 0, so 90 and 5 are June 1990.
    noon.tm_year = 90;
    noon.tm_mon = 5;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    // A negative value leaves it to mktime to find out whether summer time holds; 0 would read
    // noon as standard time in zones that have it in June.
    noon.tm_isdst = -1;
    return std::mktime(&noon);
}

TEST(MemberTransfer, SameResultsInEveryTimeZoneOfTheMachine) {
    // getenv's pointer may go stale once TZ is changed, so the text is copied before the first
    // zone is set. Unset is kept apart from set, so that it can be restored as unset.
    const char* const saved = std::getenv("TZ");
    const std::optional<std::string> original =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    // In these strings the number is what must be added to local time to get UTC, so CST-8 is
    // eight hours ahead of UTC and HST10 ten behind. The comparison at the end takes entries 0 and
    // 3 by position, so their places matter.
    std::vector<const char*> zones = {"UTC0", "CST-8", "EST5EDT", "JST-9", "NZST-12NZDT", "HST10"};
#ifndef _WIN32
    // Named zones bring real histories: Asia/Shanghai had summer time in July 1988, so a
    // conversion through local time would give 583729200 for the 1988 row, an hour short of
    // 583732800. The Windows C library does not take such names in TZ.
    for (const char* named :
         {"America/New_York", "Asia/Shanghai", "Pacific/Kiritimati", "Australia/Lord_Howe"}) {
        zones.push_back(named);
    }
#endif
    std::vector<std::time_t> noons;
    for (const char* zone : zones) {
        // The checks' own messages do not name the zone; this adds it to each failure.
        SCOPED_TRACE(zone);
        useTimeZone(zone);
        noons.push_back(localNoon());
        checkTimes();
        checkMembers();
        checkEveryDay();
        checkSpreadOfT();
    }
    // TZ belongs to the whole process, so later tests would inherit the last zone. The checks
    // above fail without throwing or leaving this test, so the restore is reached.
    useTimeZone(original ? original->c_str() : nullptr);
    // The zones took: the machine read one local noon differently in them.
    EXPECT_NE(noons[0], noons[3]) << "UTC0 and JST-9 read alike";
}

// For 通达信 first is the setcode and second the code; for the other format the label is in second
// and first stays empty.
struct KeyCase {
    PoolFormat format;
    const char* first;
    const char* second;
    const char* key;  // "none" for no key
};

TEST(MemberTransfer, CrossFormatKeyOfAStock) {
    // The key is the market digit and the six digits, with SH as 1, SZ as 0 and BJ as 2, so
    // setcode "1" with "600000" and the label "sH600000" both give "1600000". The market has to be
    // part of it: 000001 is "0000001" in 深圳 and "1000001" in 上海. Keys are not repaired: "01" or a
    // blank before the code gives none.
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
        // "none" cannot be mistaken for a real key, since those in the table are seven digits.
        EXPECT_EQ(key.value_or("none"), c.key)
            << static_cast<int>(c.format) << " " << c.first << " " << c.second;
    }
}

}  // namespace
}  // namespace cobranth
