// Other encodings through Windows code pages. Each code page becomes a table
// of its characters, read from MultiByteToWideChar one character at a time
// and corrected where Windows (or Wine) reads a byte otherwise than iconv, so
// that both builds convert a file to the same characters or both refuse it:
//  - undefined bytes of the windows-125x, 874, 932 and 949 code pages come
//    back as C1 controls (0x81 as U+0081): iconv refuses them, and so does
//    this. In ISO-8859, Big5 and EUC-JP C1 controls are characters.
//  - the user-defined codes of Big5, EUC-KR and EUC-JP come back as
//    private-use characters: iconv refuses those, and so does this.
//  - a few bytes are read by the table below: Wine's older ISO-8859-7 and -8
//    tables lack or misread them, code page 21866 reads two of KOI8-U's
//    box-drawing bytes as Belarusian letters, and 1255 has a Hebrew point
//    iconv does not.
//  - EUC-JP writes JIS X 0212 in three bytes (8F hi lo); code page 20932
//    takes it as two (hi, lo - 0x80) and that form is no EUC-JP.
// A text converts back to its bytes only where each character has one form;
// a character two forms read as must be in the one Windows writes.
// One difference stays: iconv joins windows-1255 and -1258 letters with the
// marks after them into one character, Windows keeps them apart; the text is
// the same, in other code points.
// A table costs up to 32,000 calls (about 2 ms), made only when a file is in
// such an encoding; nothing is kept between files.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/detail/Platform.h"

namespace cobranth::text::detail {

namespace {

constexpr char16_t kNone = 0xFFFF;  // no character of any of these encodings
constexpr unsigned kEucJp = 20932;

struct Override {
    unsigned codePage;
    std::uint16_t code;  // one byte, or lead << 8 | trail
    char16_t character;
};

const Override kOverrides[] = {
    {21866, 0xAE, 0x255D},
    {21866, 0xBE, 0x256C},
    {28597, 0xA1, 0x2018},
    {28597, 0xA2, 0x2019},
    {28597, 0xA4, 0x20AC},
    {28597, 0xA5, 0x20AF},
    {28597, 0xAA, 0x037A},
    {28598, 0xAF, 0x00AF},
    {28598, 0xFD, 0x200E},
    {28598, 0xFE, 0x200F},
    {1255, 0xCA, kNone},
    // JIS X 0212 0x2237 (8F A2 B7): a full-width tilde, where 20932 gives '~'.
    {kEucJp, 0xA237, 0xFF5E},
};

bool isCharacter(unsigned codePage, char16_t c) {
    if (c == kNone) return false;
    bool c1Undefined = codePage == 874 || codePage == 932 || codePage == 949 ||
                       (codePage >= 1250 && codePage <= 1258);
    return !(c >= 0x80 && c <= 0x9F && c1Undefined);
}

struct LeadRange {
    unsigned codePage;
    unsigned first, last;
};

// Rows of user-defined codes, which Windows reads as private-use characters.
const LeadRange kUserDefinedRows[] = {
    {950, 0x81, 0xA0}, {950, 0xFA, 0xFE},    {949, 0xC9, 0xC9},
    {949, 0xFE, 0xFE}, {kEucJp, 0xF5, 0xFE},
};

bool isUserDefined(unsigned codePage, unsigned lead) {
    for (const LeadRange& r : kUserDefinedRows)
        if (r.codePage == codePage && lead >= r.first && lead <= r.last) return true;
    return false;
}

char16_t decodeOne(unsigned codePage, const char* bytes, int size) {
    wchar_t wide[2];
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, wide, 2) != 1)
        return kNone;
    return static_cast<char16_t>(wide[0]);
}

struct CodePageTable {
    std::vector<char16_t> single;  // by byte
    std::vector<char16_t> pair;    // by lead << 8 | trail; empty for single-byte code pages
};

CodePageTable buildTable(unsigned codePage) {
    CodePageTable table;
    table.single.assign(256, kNone);
    for (unsigned b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        table.single[b] = decodeOne(codePage, &byte, 1);
    }
    CPINFO info;
    if (GetCPInfo(codePage, &info) && info.MaxCharSize > 1) {
        table.pair.assign(65536, kNone);
        for (unsigned lead = 0x80; lead < 256; ++lead) {
            if (!IsDBCSLeadByteEx(codePage, static_cast<BYTE>(lead)) ||
                isUserDefined(codePage, lead))
                continue;
            for (unsigned trail = 0; trail < 256; ++trail) {
                char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                table.pair[lead << 8 | trail] = decodeOne(codePage, bytes, 2);
            }
        }
    }
    for (const Override& o : kOverrides) {
        if (o.codePage != codePage) continue;
        if (o.code < 0x100) table.single[o.code] = o.character;
        if (o.code >= 0x100 && !table.pair.empty()) table.pair[o.code] = o.character;
    }
    for (char16_t& c : table.single)
        if (!isCharacter(codePage, c)) c = kNone;
    for (char16_t& c : table.pair)
        if (!isCharacter(codePage, c)) c = kNone;
    return table;
}

// The character at `pos` and its length in bytes; kNone when the bytes
// there are no character.
char16_t characterAt(const CodePageTable& table, bool eucJp, std::string_view bytes,
                     std::size_t pos, std::size_t& length) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto eucTrail = [&](std::size_t i) { return i < bytes.size() && at(i) >= 0xA1; };
    unsigned lead = at(pos);
    length = 1;
    if (table.pair.empty()) return table.single[lead];
    if (eucJp && lead == 0x8F) {
        length = 3;
        if (!eucTrail(pos + 1) || !eucTrail(pos + 2)) return kNone;
        return table.pair[at(pos + 1) << 8 | (at(pos + 2) - 0x80)];
    }
    // EUC-JP's two-byte leads are 8E and A1-FE, each with a trail from A1.
    bool eucLead = lead == 0x8E || lead >= 0xA1;
    if (eucJp ? !eucLead : table.single[lead] != kNone) return table.single[lead];
    length = 2;
    if (pos + 1 >= bytes.size() || (eucJp && !eucTrail(pos + 1))) return kNone;
    return table.pair[lead << 8 | at(pos + 1)];
}

// How many byte forms the table reads as each character (2 for two or
// more): each form characterAt can reach once.
std::vector<std::uint8_t> formsPerCharacter(const CodePageTable& table, bool eucJp) {
    std::vector<std::uint8_t> forms(65536, 0);
    auto count = [&](char16_t c) {
        if (c != kNone && forms[c] < 2) ++forms[c];
    };
    auto eucLead = [](unsigned b) { return b == 0x8E || b == 0x8F || b >= 0xA1; };
    for (unsigned b = 0; b < 256; ++b) {
        const bool lead =
            !table.pair.empty() && (eucJp ? eucLead(b) : table.single[b] == kNone);
        if (!lead) count(table.single[b]);
    }
    if (table.pair.empty()) return forms;
    for (unsigned lead = 0x80; lead < 256; ++lead) {
        if (eucJp ? lead == 0x8F || !eucLead(lead) : table.single[lead] != kNone) continue;
        for (unsigned trail = eucJp ? 0xA1 : 0; trail < 256; ++trail)
            count(table.pair[lead << 8 | trail]);
    }
    if (eucJp) {  // 8F hi lo, read at hi << 8 | (lo - 0x80)
        for (unsigned hi = 0xA1; hi < 256; ++hi)
            for (unsigned lo = 0xA1; lo < 256; ++lo) count(table.pair[hi << 8 | (lo - 0x80)]);
    }
    return forms;
}

// The bytes Windows writes for `c`; empty when it has none of its own.
std::string writtenForm(unsigned codePage, char16_t c) {
    const wchar_t wide = static_cast<wchar_t>(c);
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(codePage, 0, &wide, 1, bytes, sizeof bytes, nullptr,
                                         &usedDefault);
    if (size <= 0 || usedDefault) return {};
    return std::string(bytes, static_cast<std::size_t>(size));
}

}  // namespace

CharsetResult decodeWithPlatform(const char* /*iconvName*/, unsigned codePage,
                                 std::string_view bytes, std::u16string& out) {
    if (codePage == 0 || !IsValidCodePage(codePage)) return {CharsetStatus::Unsupported};
    const CodePageTable table = buildTable(codePage);
    const bool eucJp = codePage == kEucJp;
    std::u16string result;
    result.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t length = 1;
        char16_t c = characterAt(table, eucJp, bytes, pos, length);
        if (c == kNone) return {CharsetStatus::Invalid, pos};
        result += c;
        pos += length;
    }
    // Every character of the table has one form, so the text converts back to
    // these bytes, unless a character read from two forms is written in the
    // other one: checked where the text holds such a character.
    const std::vector<std::uint8_t> forms = formsPerCharacter(table, eucJp);
    std::map<char16_t, std::string> written;
    std::size_t pos = 0;
    for (const char16_t c : result) {
        std::size_t length = 1;
        characterAt(table, eucJp, bytes, pos, length);
        if (forms[c] > 1) {
            if (written[c].empty()) written[c] = writtenForm(codePage, c);
            if (bytes.substr(pos, length) != written[c]) return {CharsetStatus::NotReversible};
        }
        pos += length;
    }
    out = std::move(result);
    return {};
}

}  // namespace cobranth::text::detail
