#pragma once
// Overwrite and Append: copies of the source pool's children behind the
// target pool's children, and Append's removal of later duplicates.
#include <string>
#include <string_view>
#include <vector>

#include "pool/Pause.h"
#include "pool/PoolFormat.h"

namespace cobranth {

class XmlDocument;

// Copies source children 1 to sourceCount behind target children 1 to
// targetCount as new "stk" elements with empty text that carry exactly the
// listed attributes in list order (a missing one set empty). In TdxStatePool
// the copy of a source leading element is deleted again. Pauses once per
// copied child.
void appendMembers(XmlDocument& target, std::string_view targetPoolPath, int targetCount,
                   const XmlDocument& source, std::string_view sourcePoolPath, int sourceCount,
                   const std::vector<std::string>& attributes, PoolFormat format,
                   const Pause& pause = {});

// Deletes every child of the target pool whose key equals that of an earlier
// child: the lowest position of each group stays, so position 1 never goes.
// Pauses once per key read.
void removeDuplicateMembers(XmlDocument& target, std::string_view targetPoolPath,
                            PoolFormat format, const Pause& pause = {});

}  // namespace cobranth
