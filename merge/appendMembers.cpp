/*
 * Adds a source pool's members to a target pool in memory, either as they come, in place of the
 * old members, or only where their key is new. The keyed way is split in two: planAppend decides
 * from keys alone, and applyAppendPlan then deletes and inserts by that plan. appendNewMembers
 * does both at once. A PlannedAppend carries the plan between reads instead, and needs
 * takeTargetKeys, planFromSource and appendPlanned called in that order. Nothing here saves a
 * document, so a caller can still drop a half-made change.
 */
#include "merge/appendMembers.h"

#include "merge/KeyIndex.h"
#include "merge/MemberKey.h"
#include "merge/SourceMembers.h"
#include "xml/XmlCopies.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// The pauses all come before the one insertion, so a pause that throws leaves the target as it
// was.
bool appendMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                   int& copies, const Pause& pause) {
    copies = static_cast<int>(source.copies.size());
    if (source.leading) pause();  // the leading element's turn, as every child has one
    for (int c = 0; c < copies; ++c) pause();
    return copies == 0 || target.insertCopies(targetPool, source.copies);
}

bool replaceMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                    PoolFormat format, int& removed, int& copies, const Pause& pause) {
    // Set before the pauses, so a throwing pause leaves 0 here and the pool's members in place.
    removed = 0;
    copies = static_cast<int>(source.copies.size());
    if (source.leading) pause();  // the leading element's turn, as every child has one
    for (int c = 0; c < copies; ++c) pause();
    // A leading element of the target stays.
    const int first = startsWithLeadingElement(format, target, targetPool) ? 2 : 1;
    removed = target.replaceChildren(targetPool, first, source.copies);
    // A negative count is the failure sign, and `removed` then holds it: use the count only after
    // true.
    return removed >= 0;
}

// With target keys A, B, A and source keys B, C, C the joined list is A B A B C C. Position 2
// repeats 0, so targetGoes is 0 0 1 and firstRepeated is set; position 3 repeats 1 and position 5
// repeats 4, so leaveOut is 1 0 1. Only position 4 is new: added is 1, removed is 1.
AppendPlan planAppend(MemberKeys& targetKeys, const MemberKeys& sourceKeys, bool sourceLeading) {
    // The target's keys, then each source member's behind them; the index
    // holds the first position of every key, so a key found there is a
    // later duplicate.
    AppendPlan plan;
    const std::size_t own = targetKeys.size();
    const std::size_t firstKey = sourceLeading ? 1 : 0;
    // Skipping the leading element's key keeps leaveOut in step with the source's copies, which
    // have none for it either.
    targetKeys.appendFrom(sourceKeys, firstKey);
    plan.targetGoes.assign(own, 0);
    plan.leaveOut.assign(targetKeys.size() - own, 0);
    {
        // The block ends the index before truncate cuts the keys it was built on.
        KeyIndex index(targetKeys, targetKeys.size());
        index.insertEach(0, targetKeys.size(), [&](std::size_t i, std::size_t held) {
            if (held == i) {
                if (i >= own) ++plan.added;
            } else if (i < own) {
                plan.targetGoes[i] = 1;
                ++plan.removed;
                // Set whether or not the first child is a leading element; appendChange combines
                // it with targetLeading.
                if (held == 0) plan.firstRepeated = true;
            } else {
                plan.leaveOut[i - own] = 1;
            }
        });
    }
    // appendPlanned later compares these keys by target position, so the source's must not stay
    // behind them.
    targetKeys.truncate(own);
    return plan;
}

bool applyAppendPlan(XmlDocument& target, XmlNode targetPool, const AppendPlan& plan,
                     bool sourceLeading, XmlCopies& copies,
                     const std::vector<unsigned char>& leaveOut, const Pause& pause) {
    // The deletions come before the pauses: if a pause throws, the duplicates are gone but no copy
    // is in, and the document must be dropped unsaved.
    if (plan.removed > 0 &&
        target.deleteMarkedChildren(targetPool, plan.targetGoes) != plan.removed)
        return false;
    if (sourceLeading) pause();  // the leading element's turn, as every child has one
    // Counted by the plan's own marks, not by the `leaveOut` argument, which is empty when the
    // copies were already picked.
    for (std::size_t m = 0; m < plan.leaveOut.size(); ++m) {
        pause();  // the key read
        pause();  // the copy's turn
    }
    return plan.added == 0 || target.insertCopies(targetPool, copies, leaveOut);
}

bool appendNewMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                      PoolFormat format, int& added, int& removed, const Pause& pause) {
    added = removed = 0;
    const int targetCount = target.childCount(targetPool);
    const std::size_t members = source.copies.size();
    // One child or none in the end: nothing can be a duplicate.
    if (static_cast<std::size_t>(targetCount) + members <= 1)
        return appendMembers(target, targetPool, source, added, pause);

    AppendPlan plan;
    {
        // Keys and index go before the copies take their room.
        MemberKeys keys = readMemberKeys(target, targetPool, format, pause, members);
        plan = planAppend(keys, source.keys, source.leading);
        source.keys = MemberKeys();
    }
    added = plan.added;
    removed = plan.removed;
    return applyAppendPlan(target, targetPool, plan, source.leading, source.copies, plan.leaveOut,
                           pause);
}

PlannedAppend::PlannedAppend(PoolFormat format)
    : copies(kMemberElementName, memberAttributeList(format), OtherAttributes::CopyAfter) {}

// Must run before planFromSource, which works from the count and keys set here. No pause is
// passed; appendPlanned pauses when it reads the keys again.
void takeTargetKeys(const XmlDocument& target, XmlNode targetPool, PoolFormat format,
                    PlannedAppend& planned) {
    planned.targetCount = target.childCount(targetPool);
    planned.targetLeading = startsWithLeadingElement(format, target, targetPool);
    planned.targetKeys = readMemberKeys(target, targetPool, format);
}

bool planFromSource(const XmlDocument& source, XmlNode sourcePool, PoolFormat format,
                    PlannedAppend& planned) {
    const int children = source.childCount(sourcePool);
    planned.sourceLeading = startsWithLeadingElement(format, source, sourcePool);
    const int first = planned.sourceLeading ? 2 : 1;
    // Three children with a leading element give first 2 and 2 members; a leading element alone
    // gives first 2 and 0 members.
    const std::size_t members = children >= first ? static_cast<std::size_t>(children - first + 1) : 0;
    // One child or none in the end: nothing can be a duplicate.
    planned.dedupe = static_cast<std::size_t>(planned.targetCount) + members > 1;
    if (planned.dedupe) {
        const MemberKeys sourceKeys = readMemberKeys(source, sourcePool, format);
        planned.targetKeys.reserve(planned.targetKeys.size() + members);
        planned.plan = planAppend(planned.targetKeys, sourceKeys, planned.sourceLeading);
    } else {
        planned.targetKeys = MemberKeys();
        planned.plan = AppendPlan{};
        planned.plan.leaveOut.assign(members, 0);
        planned.plan.added = static_cast<int>(members);
    }
    planned.copies.reserveFor(source, sourcePool, first, planned.plan.leaveOut);
    for (std::size_t m = 0; m < members; ++m) {
        // `copies` ends up with just the plan's additions, so its positions no longer match
        // leaveOut.
        if (planned.plan.leaveOut[m]) continue;
        if (!planned.copies.add(source, source.child(sourcePool, first + static_cast<int>(m))))
            return false;
    }
    return true;
}

// Take a leading element with key A, members B, A, B and one new source member C. The plan removes
// 2 and sets firstRepeated. Before: 3 members, 3 - (2 - 1) = 2 stocks. After: 3 - 2 + 1 = 2
// members and as many stocks.
PoolChange appendChange(const PlannedAppend& planned) {
    // A leading element's stock held by members too leaves with them: the
    // members go as its repeats.
    const AppendPlan& plan = planned.plan;
    const bool leadingShared = planned.targetLeading && plan.firstRepeated;
    PoolChange change;
    change.before.members = planned.targetCount - (planned.targetLeading ? 1 : 0);
    change.before.stocks = change.before.members - (plan.removed - (leadingShared ? 1 : 0));
    change.after.members = change.before.members - plan.removed + plan.added;
    change.after.stocks = change.after.members;
    change.added = plan.added;
    // Counts stocks, not lines: a deleted repeat of a member leaves its stock in the pool, while a
    // repeat of the leading element takes its stock out of the members.
    change.removed = leadingShared ? 1 : 0;
    return change;
}

PlannedRun appendPlanned(XmlDocument& target, XmlNode targetPool, PoolFormat format,
                         PlannedAppend& planned, int& added, int& removed, const Pause& pause) {
    added = removed = 0;
    // Checked first because the loop below uses this count for both the children and the kept
    // keys.
    if (target.childCount(targetPool) != planned.targetCount) return PlannedRun::TargetChanged;
    if (planned.dedupe) {
        // Each key read again is compared as it comes, not kept.
        KeyReader reader(format);
        MemberKeys one;
        for (int i = 1; i <= planned.targetCount; ++i) {
            one.clear();
            reader.append(target, target.child(targetPool, i), one);
            pause();
            // Children count from 1 and keys from 0. Every key is compared before the first
            // change, so TargetChanged leaves the pool untouched.
            if (!sameKey(one, 0, planned.targetKeys, static_cast<std::size_t>(i - 1)))
                return PlannedRun::TargetChanged;
        }
    }
    // The keys have served their purpose and make room before the copies go in; the plan cannot be
    // run a second time.
    planned.targetKeys = MemberKeys();
    added = planned.plan.added;
    removed = planned.plan.removed;
    bool done = false;
    if (planned.dedupe) {
        // Every copy taken is one to add: none is left out.
        done = applyAppendPlan(target, targetPool, planned.plan, planned.sourceLeading,
                               planned.copies, {}, pause);
    } else {
        // Only a wrapper for appendMembers, which reads the leading flag and the copies but no
        // keys.
        SourceMembers members(format);
        members.leading = planned.sourceLeading;
        members.copies = std::move(planned.copies);
        int copies = 0;
        done = appendMembers(target, targetPool, members, copies, pause);
    }
    return done ? PlannedRun::Done : PlannedRun::OutOfMemory;
}

bool appendMembers(XmlDocument& target, XmlNode targetPool, const XmlDocument& source,
                   XmlNode sourcePool, PoolFormat format, int& copies, const Pause& pause) {
    copies = 0;
    SourceMembers members(format);
    // If the source members cannot be taken, the target is not touched and `copies` stays 0.
    return takeSourceMembers(source, sourcePool, format, MergeOperation::Overwrite, members) &&
           appendMembers(target, targetPool, members, copies, pause);
}

bool appendNewMembers(XmlDocument& target, XmlNode targetPool, const XmlDocument& source,
                      XmlNode sourcePool, PoolFormat format, int& added, int& removed,
                      const Pause& pause) {
    added = removed = 0;
    SourceMembers members(format);
    return takeSourceMembers(source, sourcePool, format, MergeOperation::Append, members) &&
           appendNewMembers(target, targetPool, members, format, added, removed, pause);
}

bool removeDuplicateMembers(XmlDocument& target, XmlNode targetPool, PoolFormat format,
                            std::vector<unsigned char>& marks, const Pause& pause) {
    const int n = target.childCount(targetPool);
    // Sized before the early return, so the caller gets one mark per child even when nothing is
    // compared.
    marks.assign(static_cast<std::size_t>(n), 0);
    if (n <= 1) return true;
    const MemberKeys keys = readMemberKeys(target, targetPool, format, pause);
    KeyIndex index(keys);
    int duplicates = 0;
    // Keys A, B, A, A give marks 0 0 1 1 and 2 duplicates, the number the deletion below must
    // report for success.
    index.insertEach(0, keys.size(), [&](std::size_t i, std::size_t held) {
        if (held != i) {
            marks[i] = 1;
            ++duplicates;
        }
    });
    return duplicates == 0 || target.deleteMarkedChildren(targetPool, marks) == duplicates;
}

}  // namespace cobranth
