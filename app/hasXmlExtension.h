#pragma once
#include <string_view>

namespace cobranth {

// Whether a dropped text names a file with the extension xml in any letter case.
bool hasXmlExtension(std::u16string_view text);

}  // namespace cobranth
