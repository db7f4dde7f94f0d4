#pragma once
// Texts as the tool prints them: one line for people (error lines, the
// tab-separated listings) and JSON strings for scripts. Both take UTF-8 and
// never let a byte through that could end a line, move a terminal's cursor
// or break the text's encoding.
#include <string>
#include <string_view>

namespace cobranth::cli {

// `utf8` with every character that would break a line or drive a terminal
// shown escaped: \n, \r, \t, other C0 controls and DEL as \xHH, C1 controls
// and the Unicode line and paragraph separators as \uHHHH. A byte that is not
// part of valid UTF-8 (a POSIX file name in another encoding) shows as \xHH.
// Backslashes stay as they are: Windows paths are full of them.
std::string oneLine(std::string_view utf8);

// oneLine for a field of a tab-separated listing, where a backslash is
// escaped too (\\), so that every escape reads back as one meaning: a
// caption holding the text \x00 differs from one holding a NUL.
std::string tabField(std::string_view utf8);

// `utf8` as a quoted JSON string: quote, backslash and controls escaped, a
// byte that is not valid UTF-8 replaced by U+FFFD, so the result is always
// valid UTF-8 JSON. Other characters (Chinese captions) stay as they are.
std::string jsonString(std::string_view utf8);
// The same, appended to `out`.
void appendJsonString(std::string& out, std::string_view utf8);

// A text held in a pool file (GBK/GB18030 bytes) in UTF-8; a byte sequence
// that does not decode becomes U+FFFD.
std::string fromFileText(std::string_view gbk);

}  // namespace cobranth::cli
