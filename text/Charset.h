#pragma once
// Encoding names as XML declarations write them, and text in the encodings
// that only the platform's own converter knows (iconv on POSIX, Windows code
// pages), decoded to UTF-16 the same way on both.
#include <cstddef>
#include <string>
#include <string_view>

namespace cobranth::text {

enum class CharsetFamily {
    Gbk,  // GB2312, GBK, GB18030, CP936: what pool files hold
    Utf8,
    Utf16,     // UTF-16 and UTF-32 in either byte order: never 8-bit bytes
    Ascii,     // US-ASCII: checked without any converter
    Platform,  // the rest: iconv or a Windows code page
};

struct Charset {
    CharsetFamily family;
    const char* name;       // the usual spelling, for messages
    unsigned codePage;      // Platform: the Windows code page
    const char* iconvName;  // Platform: the name iconv is given
};

// The row for a declared name, in any letter case and ignoring '-', '_' and
// '.'; null for a name no row has.
const Charset* findCharset(std::string_view name);

// A name XML allows in a declaration: a letter, then letters, digits, '.',
// '_' or '-'. Anything else (iconv's "//IGNORE" suffixes among them) is no
// encoding name.
bool isEncodingName(std::string_view name);

enum class CharsetStatus {
    Ok,
    Unsupported,
    Invalid,
    // The text does not convert back to the bytes: the converter dropped or
    // changed characters (Big5 A2 CC reads as 十, which is A4 51), so a save
    // would lose them. Or, for a multibyte encoding of the table, the
    // text holds private-use characters: they convert back, but mean nothing
    // outside that converter, so a save in GB18030 would keep only codes.
    NotReversible,
};

struct CharsetResult {
    CharsetStatus status = CharsetStatus::Ok;
    std::size_t offset = 0;   // Invalid: the first byte that is not a character
    bool privateUse = false;  // NotReversible: for private-use characters
};

// `bytes` in the encoding `name` as UTF-16, through the platform's converter.
// Unsupported for a name of another family, a name that is no encoding name,
// and one the platform does not know: on Windows only the table's names, on
// POSIX whatever iconv knows. Ok only when the text converted back gives
// `bytes` again and, in Big5, Shift_JIS, EUC-JP and EUC-KR, holds no
// private-use character (U+E000-U+F8FF, planes 15 and 16): their converters
// read user-defined and vendor codes so, differently from one system to the
// next. `out` is changed only on Ok.
CharsetResult platformToUtf16(std::string_view name, std::string_view bytes, std::u16string& out);

}  // namespace cobranth::text
