#include "app/hasXmlExtension.h"

namespace cobranth {

namespace {

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

}  // namespace

bool hasXmlExtension(std::u16string_view text) {
    // The same answer as scanning the GBK bytes for the last ".": a GBK
    // character's second byte is never ".", so the last "." unit here is the
    // last "." character there, and what follows it is the same characters.
    // Without a "." the whole text is compared; a text ending in "." compares
    // the empty rest. Only ASCII letters fold, as in the system code page.
    std::size_t dot = text.rfind(u'.');
    std::u16string_view rest = dot == std::u16string_view::npos ? text : text.substr(dot + 1);
    return rest.size() == 3 && asciiLower(rest[0]) == u'x' && asciiLower(rest[1]) == u'm' &&
           asciiLower(rest[2]) == u'l';
}

}  // namespace cobranth
