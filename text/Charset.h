#pragma once
// Encoding names as XML declarations write them, and text in the encodings
// that only the platform's own converter knows (iconv on POSIX, Windows code
// pages), decoded to UTF-16 the same way on both.
#include <cstddef>
#include <string>
#include <string_view>

#include "text/CharsetResult.h"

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
