#pragma once
// The layout of each pool file format: the only place that knows where a
// format keeps its pool table, how it marks a state pool and what a member is.
#include <string>
#include <vector>

#include "pool/PoolFormat.h"

namespace cobranth {

struct PoolSchema {
    const char* cellsParentPath;    // NodePath of the element searched for the pool table
    const char* stateTypeCode;      // a state pool's "type", compared exactly
    const char* memberAttributes;   // member attribute names in read/write order, joined by ","
    bool hasLeadingElement;         // a first child not named "stk" is not a member
    const char* firstKeyAttribute;  // identifying attributes of a member ("" = none)
    const char* secondKeyAttribute;
};

inline constexpr const char* kPoolTableName = "cells";
inline constexpr const char* kMemberElementName = "stk";

// The schema of a format. A value that is no format gets a schema whose paths
// reach nothing, so every operation on it finds no pools and no members.
const PoolSchema& poolSchema(PoolFormat format);

// memberAttributes split at ",": 9 names for TdxStatePool, 3 for DzhStatePool.
std::vector<std::string> memberAttributeList(PoolFormat format);

}  // namespace cobranth
