#pragma once
// References and escaping: how values and texts pass between the form the file
// holds and the form callers read and give.
//
// Reading decodes the five predefined references and "&quote;" and leaves
// every other reference ("&#20013;", "&nbsp;") as it is; giving a value
// escapes & < > " ' (writes them as references). Values and texts read from a file are held in file
// form, repaired only where they would not read back the same once saved.
#include <cstddef>
#include <string>
#include <string_view>

namespace cobranth::xml {

// Length of the reference starting with '&' at s[i] ("&name;", "&#123;",
// "&#x1F;"), or 0 when the '&' starts none.
std::size_t referenceLength(std::string_view s, std::size_t i);

// `held` with the references reading decodes turned into their characters,
// into `out` (left as it was if memory runs out).
void decodeReferences(std::string_view held, std::string& out);
std::string decodeReferences(std::string_view held);

// `given` with & < > " ' written as references, appended to `out`.
void appendEscaped(std::string_view given, std::string& out);

// A held value as setAttribute(getAttribute(...)) would hold it, except that
// references reading leaves undecoded stay as they are, appended to `out`; so
// a copy means to other readers what the source meant.
void appendRecodedKeepingReferences(std::string_view held, std::string& out);

// What a value or text read from the file needs before it can be written back
// in double quotes and still read as the same thing: a '"' (from a
// single-quoted value) or '<' in a value, a '&' that starts no reference, and
// in text the '>' of "]]>". False when `raw` is fine as it is; else true with
// the repaired form in `out`.
bool repairForSave(std::string_view raw, bool inValue, std::string& out);

}  // namespace cobranth::xml
