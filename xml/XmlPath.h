#pragma once
// NodePath resolution (see XmlDocument.h for the form), part of XmlDocument.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xml/XmlTree.h"

namespace cobranth::xml {

// The element `path` names, or kNone; with `indexInParent`, its position
// among its siblings from 0. Each "@N" step is O(1); a name step scans the
// children for the first of that name.
std::uint32_t resolvePath(const Tree& tree, std::string_view path,
                          std::size_t* indexInParent = nullptr);

}  // namespace cobranth::xml
