#pragma once
// Intersection and Difference: target children kept or deleted by whether
// their key occurs among the source pool's members.
#include <string_view>

#include "merge/MergeOperation.h"
#include "pool/Pause.h"
#include "pool/PoolFormat.h"

namespace cobranth {

class XmlDocument;

// Intersection keeps the target children whose key occurs in the source,
// Difference deletes them; a TdxStatePool leading element of the target is
// deleted by both, and one of the source matches nothing. Only deletes. Called
// with targetCount >= 1 and sourceCount >= 1; other operations change nothing.
// Pauses once per key read on each side.
void intersectOrSubtract(XmlDocument& target, std::string_view targetPoolPath, int targetCount,
                         const XmlDocument& source, std::string_view sourcePoolPath,
                         int sourceCount, PoolFormat format, MergeOperation operation,
                         const Pause& pause = {});

}  // namespace cobranth
