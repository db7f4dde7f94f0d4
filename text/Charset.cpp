// The names pool files and other XML files declare, and which converter
// each one goes to. Both platforms read a name through this one table, so
// they agree on what it means; where glibc's name would differ from the
// Windows code page (Shift_JIS, EUC-KR), iconv is given the name of the
// code page's own variant.
#include "text/Charset.h"

#include "text/detail/Platform.h"

namespace cobranth::text {

namespace {

// One converter target together with the spellings that lead to it. A spelling added to names must
// already be in the form folded() produces, or listHas can never match it: "Latin-1" would have to
// be entered as "latin1".
struct Row {
    // findCharset hands out the address of this member, so rows have to live as long as the
    // program does.
    Charset charset;
    // Every name of the row, lower-case without '-', '_' and '.', one space
    // between names.
    const char* names;
};

constexpr CharsetFamily kGbk = CharsetFamily::Gbk, kPlatform = CharsetFamily::Platform;

// Searched from the top, so a spelling entered in two rows belongs to the earlier one. The GBK row
// must stay first, because findCharset returns kRows[0] for its prefix matches. Rows outside the
// Platform family carry code page 0 and a null iconv name; platformToUtf16 turns them away before
// either could reach the converter.
const Row kRows[] = {
    {{kGbk, "GBK", 0, nullptr},
     "gbk gb2312 gb18030 cp936 ms936 windows936 xgbk euccn xeuccn gb231280 csgb2312 csgbk "
     "chinese isoir58 csiso58gb231280 936"},
    {{CharsetFamily::Utf8, "UTF-8", 0, nullptr}, "utf8 unicode11utf8 unicode20utf8 xunicode20utf8"},
    {{CharsetFamily::Utf16, "UTF-16", 0, nullptr},
     "utf16 utf16le utf16be ucs2 iso10646ucs2 csunicode unicode unicodefeff unicodefffe utf32 "
     "utf32le utf32be ucs4 iso10646ucs4"},
    {{CharsetFamily::Ascii, "US-ASCII", 0, nullptr},
     "usascii ascii ansix341968 ansix341986 iso646us iso646irv1991 us csascii isoir6 ibm367 cp367"},
    {{kPlatform, "Big5", 950, "BIG5"}, "big5 csbig5 cnbig5 xxbig5 cp950 ms950 windows950"},
    {{kPlatform, "Shift_JIS", 932, "CP932"},
     "shiftjis sjis xsjis mskanji csshiftjis windows31j cswindows31j cp932 ms932 windows932"},
    {{kPlatform, "EUC-JP", 20932, "EUC-JP"},
     "eucjp xeucjp cseucpkdfmtjapanese extendedunixcodepackedformatforjapanese ujis"},
    {{kPlatform, "EUC-KR", 949, "CP949"},
     "euckr cseuckr ksc56011987 ksc5601 csksc56011987 isoir149 korean cp949 uhc windows949 ms949"},
    {{kPlatform, "ISO-8859-1", 28591, "ISO-8859-1"},
     "iso88591 latin1 l1 isoir100 csisolatin1 cp819 ibm819"},
    {{kPlatform, "ISO-8859-2", 28592, "ISO-8859-2"}, "iso88592 latin2 l2 isoir101 csisolatin2"},
    {{kPlatform, "ISO-8859-3", 28593, "ISO-8859-3"}, "iso88593 latin3 l3 isoir109 csisolatin3"},
    {{kPlatform, "ISO-8859-4", 28594, "ISO-8859-4"}, "iso88594 latin4 l4 isoir110 csisolatin4"},
    {{kPlatform, "ISO-8859-5", 28595, "ISO-8859-5"},
     "iso88595 cyrillic isoir144 csisolatincyrillic"},
    {{kPlatform, "ISO-8859-6", 28596, "ISO-8859-6"},
     "iso88596 arabic isoir127 csisolatinarabic ecma114 asmo708"},
    {{kPlatform, "ISO-8859-7", 28597, "ISO-8859-7"},
     "iso88597 greek greek8 isoir126 csisolatingreek elot928 ecma118"},
    {{kPlatform, "ISO-8859-8", 28598, "ISO-8859-8"},
     "iso88598 hebrew isoir138 csisolatinhebrew iso88598e"},
    // Logical order: the same characters as ISO-8859-8, its own code page.
    {{kPlatform, "ISO-8859-8-I", 38598, "ISO-8859-8"}, "iso88598i csiso88598i logical"},
    {{kPlatform, "ISO-8859-9", 28599, "ISO-8859-9"}, "iso88599 latin5 l5 isoir148 csisolatin5"},
    {{kPlatform, "ISO-8859-13", 28603, "ISO-8859-13"}, "iso885913 latin7 l7 csisolatin7"},
    {{kPlatform, "ISO-8859-15", 28605, "ISO-8859-15"},
     "iso885915 latin9 l9 latin0 csisolatin9 csiso885915"},
    {{kPlatform, "windows-874", 874, "CP874"}, "windows874 cp874 xwindows874 dos874 tis620"},
    {{kPlatform, "windows-1250", 1250, "CP1250"}, "windows1250 cp1250 xcp1250"},
    {{kPlatform, "windows-1251", 1251, "CP1251"}, "windows1251 cp1251 xcp1251"},
    {{kPlatform, "windows-1252", 1252, "CP1252"}, "windows1252 cp1252 xcp1252"},
    {{kPlatform, "windows-1253", 1253, "CP1253"}, "windows1253 cp1253 xcp1253"},
    {{kPlatform, "windows-1254", 1254, "CP1254"}, "windows1254 cp1254 xcp1254"},
    {{kPlatform, "windows-1255", 1255, "CP1255"}, "windows1255 cp1255 xcp1255"},
    {{kPlatform, "windows-1256", 1256, "CP1256"}, "windows1256 cp1256 xcp1256"},
    {{kPlatform, "windows-1257", 1257, "CP1257"}, "windows1257 cp1257 xcp1257"},
    {{kPlatform, "windows-1258", 1258, "CP1258"}, "windows1258 cp1258 xcp1258"},
    {{kPlatform, "KOI8-R", 20866, "KOI8-R"}, "koi8r cskoi8r koi8"},
    {{kPlatform, "KOI8-U", 21866, "KOI8-U"}, "koi8u cskoi8u"},
    {{kPlatform, "IBM437", 437, "CP437"}, "ibm437 cp437 437 cspc8codepage437"},
    {{kPlatform, "IBM850", 850, "CP850"}, "ibm850 cp850 850 cspc850multilingual"},
    {{kPlatform, "IBM00858", 858, "CP858"}, "ibm00858 ibm858 cp858 cp00858 ccsid00858 pc850euro"},
    {{kPlatform, "IBM866", 866, "CP866"}, "ibm866 cp866 866 csibm866"},
};

// Brings a declared name to the table's spelling: "ISO_8859-1" and "iso8859-1" both become
// "iso88591". Other characters, spaces and bytes from 0x80 included, pass through unchanged.
std::string folded(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_' || c == '.') continue;
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// Compares whole entries, not substrings: a plain find for "windows" would hit "windows936" and
// report GBK. Since entries are split at spaces, a wanted name that contains a space matches none.
bool listHas(std::string_view names, std::string_view wanted) {
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find(' ', start);
        // The last entry has no space behind it, so it runs to the end of the list; start then
        // moves past the end and the loop stops.
        if (end == std::string_view::npos) end = names.size();
        if (names.substr(start, end - start) == wanted) return true;
        start = end + 1;
    }
    return false;
}

// Plain ASCII ranges keep the answer independent of the locale and reject bytes from 0x80, whether
// char is signed or not.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The table's encodings of two bytes and more: Big5, Shift_JIS, EUC-KR, EUC-JP.
bool isMultibyte(const Charset& charset) {
    return charset.codePage == 950 || charset.codePage == 932 || charset.codePage == 949 ||
           charset.codePage == 20932;
}

// U+E000-U+F8FF, or a lead surrogate of planes 15 and 16 (U+F0000-U+10FFFF).
bool holdsPrivateUse(std::u16string_view text) {
    for (const char16_t c : text)
        if ((c >= 0xE000 && c <= 0xF8FF) || (c >= 0xDB80 && c <= 0xDBFF)) return true;
    return false;
}

}  // namespace

// Tries the exact entries first, then the GBK prefixes. "GB18030-2005" folds to "gb180302005",
// which no row lists, but it begins with "gb18030" and so gets the first row. The result points
// into the static table and is not the caller's to free.
const Charset* findCharset(std::string_view name) {
    std::string wanted = folded(name);
    // A name made only of separators, such as "-._", folds to nothing.
    if (wanted.empty()) return nullptr;
    for (const Row& row : kRows)
        if (listHas(row.names, wanted)) return &row.charset;
    // Editions and variants pool files are declared in ("GB18030-2005",
    // "GB2312-1980") are GBK as well.
    for (std::string_view gbk : {"gb2312", "gbk", "gb18030"})
        if (wanted.compare(0, gbk.size(), gbk) == 0) return &kRows[0].charset;
    return nullptr;
}

bool isEncodingName(std::string_view name) {
    // The empty test must come first, since name[0] may not be read on an empty view. A leading
    // digit fails as well, so platformToUtf16 refuses "437" although findCharset has a row for it.
    if (name.empty() || !isLetter(name[0])) return false;
    for (char c : name)
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

CharsetResult platformToUtf16(std::string_view name, std::string_view bytes, std::u16string& out) {
    if (!isEncodingName(name)) return {CharsetStatus::Unsupported};
    const Charset* charset = findCharset(name);
    if (charset && charset->family != CharsetFamily::Platform) return {CharsetStatus::Unsupported};
    // A name outside the table still goes to iconv, which knows many more;
    // Windows has no code page for it.
    std::string asWritten(name);
    std::u16string text;
    CharsetResult result = detail::decodeWithPlatform(
        charset ? charset->iconvName : asWritten.c_str(), charset ? charset->codePage : 0, bytes,
        text);
    if (result.status != CharsetStatus::Ok) return result;
    if (charset && isMultibyte(*charset) && holdsPrivateUse(text)) {
        result.status = CharsetStatus::NotReversible;
        result.privateUse = true;
        return result;
    }
    out = std::move(text);
    return result;
}

}  // namespace cobranth::text
