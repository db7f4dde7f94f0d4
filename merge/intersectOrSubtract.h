#pragma once
// Intersection and Difference: target children kept or deleted by whether
// their key occurs among the source pool's members.
#include "merge/MergeOperation.h"
#include "merge/Pause.h"
#include "merge/PoolChange.h"
#include "pool/PoolFormat.h"

namespace cobranth {

class MemberKeys;
class XmlDocument;
class XmlNode;

// Intersection keeps the target children whose key occurs among the source's
// keys (readMemberKeys of the source pool, `sourceLeading` when it starts
// with a leading element), Difference deletes them; a TdxStatePool leading
// element of the target is deleted by both, and one of the source matches
// nothing. Only deletes, in one pass. Called with a child in each pool; other
// operations change nothing. Pauses once per target key read, then once for
// each source key, the turn that key's read had. Sets `change` to what it
// did to the pool's members (a leading element is none) and stocks. With
// `foldStockLabels` the target's keys are read as MemberKeys::foldStockLabels
// leaves them (the source's must be so already). False
// when the target could not be changed (out of memory).
bool intersectOrSubtractKeys(XmlDocument& target, XmlNode targetPool,
                             const MemberKeys& sourceKeys, bool sourceLeading, PoolFormat format,
                             MergeOperation operation, PoolChange& change,
                             const Pause& pause = {}, bool foldStockLabels = false);

}  // namespace cobranth
