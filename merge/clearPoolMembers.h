#pragma once
// The overwrite clearing: the target pool's members go, a TdxStatePool
// pool's leading element stays. Overwrite itself clears and copies in one
// step (replaceMembers), which must leave what this and appendMembers leave.
#include "pool/PoolFormat.h"

namespace cobranth {

class XmlDocument;
class XmlNode;

// Clears `pool` inside an open document in one pass and sets `removed` to
// the number of members deleted. A null pool changes nothing. False only when
// the document could not be changed (out of memory).
bool clearPoolMembers(XmlDocument& document, XmlNode pool, PoolFormat format, int& removed);

}  // namespace cobranth
