#pragma once
#include <filesystem>
#include <string>

#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// Members of the pool at `poolPath` in `file`, read from disk now: its child
// count, less a leading element in formats that have one. 0 when the file or
// the pool cannot be reached.
int countPoolMembers(PoolFormat format, const std::filesystem::path& file,
                     const std::string& poolPath);

// The same on a document already open.
int countPoolMembers(PoolFormat format, const XmlDocument& document, const std::string& poolPath);

}  // namespace cobranth
