#pragma once
// Overwrite and Append: copies of the source pool's members behind the
// target pool's children, and Append's removal of later duplicates.
#include <string>
#include <vector>

#include "merge/MemberKey.h"
#include "merge/Pause.h"
#include "merge/PoolChange.h"
#include "pool/PoolFormat.h"
#include "xml/XmlCopies.h"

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

// What Append does, decided from the keys alone: the target's children that
// go (the later of two with one key) and the source members that stay out
// (a key the target or an earlier member has).
struct AppendPlan {
    std::vector<unsigned char> targetGoes;  // by target position, from 0
    std::vector<unsigned char> leaveOut;    // by source member, from 0 (a leading element is none)
    int removed = 0;                        // target children that go
    int added = 0;                          // source members that come
    // A later target child has the key of the first (which, as a leading
    // element, is no member: that stock then leaves the pool's members).
    bool firstRepeated = false;
};

// The plan from `targetKeys`, the key of every target child, and
// `sourceKeys`, that of every source child (a leading element's first when
// `sourceLeading`). `targetKeys` is used as room for both and holds the
// target's keys again at the end.
AppendPlan planAppend(MemberKeys& targetKeys, const MemberKeys& sourceKeys, bool sourceLeading);

// Carries out `plan` on the target pool: its children that go are deleted,
// then `copies` behind the rest except those `leaveOut` marks (see
// insertCopies). Pauses as appendNewMembers does after the target's key
// reads. False when the target could not be changed (out of memory).
bool applyAppendPlan(XmlDocument& target, XmlNode targetPool, const AppendPlan& plan,
                     bool sourceLeading, XmlCopies& copies,
                     const std::vector<unsigned char>& leaveOut, const Pause& pause = {});

// Append in three reads, as mergePools makes it, so that neither two
// documents nor copies of members that would not be added are held at once:
// the target's keys from a first read, then the plan and the copies of the
// members it adds from the source, then the run on the target read again,
// whose keys must still be those the plan was made from.
struct PlannedAppend {
    explicit PlannedAppend(PoolFormat format);

    int targetCount = 0;  // the target pool's children at the first read
    bool targetLeading = false;  // the first of them is a leading element
    // False when the pool holds one child or none in the end: nothing is
    // decided from keys then, and none are read.
    bool dedupe = false;
    bool sourceLeading = false;
    MemberKeys targetKeys;  // with dedupe: those of the first read
    AppendPlan plan;
    XmlCopies copies;  // of the members the plan adds, in order
};

// From the first read: the target pool's child count and keys.
void takeTargetKeys(const XmlDocument& target, XmlNode targetPool, PoolFormat format,
                    PlannedAppend& planned);
// From the source: the plan and the copies of the members it adds. False
// when out of memory.
bool planFromSource(const XmlDocument& source, XmlNode sourcePool, PoolFormat format,
                    PlannedAppend& planned);

// What the planned Append does to the target pool's members and stocks: the
// plan says it all, since Append leaves every stock on one line.
PoolChange appendChange(const PlannedAppend& planned);

enum class PlannedRun { Done, TargetChanged, OutOfMemory };
// The run on the target read again: TargetChanged, nothing changed, when
// its pool's child count or keys are not those of the first read. Pauses
// as appendNewMembers does, the target's key reads those of this read.
// Uses `planned` up.
PlannedRun appendPlanned(XmlDocument& target, XmlNode targetPool, PoolFormat format,
                         PlannedAppend& planned, int& added, int& removed,
                         const Pause& pause = {});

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
