#pragma once
// Overwrite and Append: copies of the source pool's members behind the
// target pool's children, and Append's removal of later duplicates.
#include <string>
#include <vector>

#include "merge/Pause.h"
#include "pool/PoolFormat.h"

namespace cobranth {

class XmlDocument;
class XmlNode;
struct SourceMembers;

// Puts every copy of `source` (SourceMembers::copies) behind the children of
// `targetPool`: a "stk" element with empty text that carries the format's
// member attributes in list order (one the member lacks is set empty), then
// every other attribute of the member in its order, so that nothing a newer
// version of the trading program writes on a member is lost; each value as
// the source holds it (XmlDocument::copyAttributes). A TdxStatePool leading
// element of the source has no copy. Pauses once per source child, the
// leading element too. Sets `copies` to the number of copies made; the
// copies are used up. False when the target could not be changed (out of
// memory).
bool appendMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                   int& copies, const Pause& pause = {});

// Overwrite: the same result as clearPoolMembers followed by appendMembers,
// the copies taking the places of the members they replace (one element
// each instead of two). Sets `removed` to the members deleted and `copies`
// to the copies made; pauses as appendMembers does.
bool replaceMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                    PoolFormat format, int& removed, int& copies, const Pause& pause = {});

// Append: the same result as appendMembers followed by removeDuplicateMembers,
// without adding the copies that would be deleted again. Each source member
// is looked up among the target's children and the copies taken so far and
// added only when its key is new; the target's own later duplicates are
// deleted as removeDuplicateMembers deletes them. `added` is the number of
// copies added, `removed` the number of the target's children deleted. Pauses
// as the two would: once per source child, and (unless the pool would hold
// fewer than two children) once per target child and per source member whose
// key is read. The copies and keys of `source` are used up. False when the
// target could not be changed (out of memory).
bool appendNewMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                      PoolFormat format, int& added, int& removed, const Pause& pause = {});

// The two above with the source pool read from its document.
bool appendMembers(XmlDocument& target, XmlNode targetPool, const XmlDocument& source,
                   XmlNode sourcePool, PoolFormat format, int& copies, const Pause& pause = {});
bool appendNewMembers(XmlDocument& target, XmlNode targetPool, const XmlDocument& source,
                      XmlNode sourcePool, PoolFormat format, int& added, int& removed,
                      const Pause& pause = {});

// Deletes, in one pass, every child of the target pool whose key equals that
// of an earlier child, whatever the children's names: the lowest position of
// each key stays, so position 1 never goes. `marks` receives 1 for each child
// deleted and 0 for each kept, by position before the deletion. Pauses once
// per key read (none for fewer than two children). False when the target
// could not be changed (out of memory).
bool removeDuplicateMembers(XmlDocument& target, XmlNode targetPool, PoolFormat format,
                            std::vector<unsigned char>& marks, const Pause& pause = {});

}  // namespace cobranth
