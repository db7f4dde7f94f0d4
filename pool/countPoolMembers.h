#pragma once
// The members of a pool: its children, less a leading element in formats
// that have one (a first child not named "stk").
#include <filesystem>
#include <string>

#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// Members of the pool at `poolPath` in `file`, read from disk now. 0 when the
// file or the pool cannot be reached.
int countPoolMembers(PoolFormat format, const std::filesystem::path& file,
                     const std::string& poolPath);

// The same on a document already open.
int countPoolMembers(PoolFormat format, const XmlDocument& document, const std::string& poolPath);
int countPoolMembers(PoolFormat format, const XmlDocument& document, XmlNode pool);

// Whether the pool's first child is a leading element, and so no member.
bool startsWithLeadingElement(PoolFormat format, const XmlDocument& document, XmlNode pool);

}  // namespace cobranth
