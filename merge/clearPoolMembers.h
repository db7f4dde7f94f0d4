#pragma once
// The overwrite clearing: the target pool's members go, a TdxStatePool
// pool's leading element stays.
#include <string_view>

#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"

namespace cobranth {

class XmlDocument;

// Clears the pool at poolPath inside an open document, children deleted from
// the last position down. A path that names nothing changes nothing.
void clearPoolMembers(XmlDocument& document, std::string_view poolPath, PoolFormat format);

// Opens target.filePath, clears target.poolPath and saves the file. False only
// when the file does not exist; a pool without children, or a file that does
// not open as XML, leaves the file unwritten.
bool clearPoolMembers(PoolFormat format, const PoolRow& target);

}  // namespace cobranth
