// XmlDocument's edits, through paths and through resolved elements. Each
// leaves the tree as it was when it fails, running out of memory included.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "xml/XmlBytes.h"
#include "xml/XmlCopies.h"
#include "xml/XmlCopyForm.h"
#include "xml/XmlDocument.h"
#include "xml/XmlPath.h"
#include "xml/XmlReferences.h"
#include "xml/XmlTree.h"

namespace cobranth {

namespace {

using Impl = xml::Document;

// Escapes the value into the document's scratch buffer before the tree is touched, then lets
// addHeldAttribute store it in file form. A false from there, or for an element that was not
// found, is passed on as it is. Running out of memory shows as bad_alloc, which both setAttribute
// overloads turn into false.
bool addAttribute(Impl& d, std::uint32_t id, std::string_view name, std::string_view value) {
    if (id == xml::kNone) return false;
    d.scratch.clear();
    xml::appendEscaped(value, d.scratch);
    return d.addHeldAttribute(id, name, d.scratch);
}

std::uint32_t addChild(Impl& d, std::uint32_t parent, std::string_view name,
                       std::string_view text) {
    // The name is checked before anything is written, since it goes to the tree as given; only the
    // text is escaped. The new element's index comes back, or kNone, which the path overload turns
    // into false and the node overload into a null node.
    if (parent == xml::kNone || !xml::validName(name)) return xml::kNone;
    d.scratch.clear();
    xml::appendEscaped(text, d.scratch);
    return d.addChild(parent, name, d.scratch);
}

// Names a copy may add to element `id`: none twice, none the element has,
// and the first `given` (the caller's) each a name. The others are names the
// source was read with, which read back as they are, stray bytes and all.
bool namesFree(const Impl& d, std::uint32_t id, const std::vector<std::string>& names,
               std::size_t given) {
    const xml::Node& node = d.nodes[id];
    // An element with neither saved nor added attributes cannot clash with a name, so the lookup
    // for each name is skipped. Duplicates within the list are still looked for.
    const bool bare = node.savedAttrs == 0 && node.attrCount == 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if ((i < given && !xml::validName(name)) || (!bare && d.hasAttribute(node, name)))
            return false;
        // Each name is compared with those before it, lengths first, because sameBytes takes one
        // length for both sides. For "a", "b", "a" the third name meets the first at j = 0 and the
        // list is refused.
        for (std::size_t j = 0; j < i; ++j) {
            if (names[j].size() == name.size() &&
                xml::sameBytes(names[j].data(), name.data(), name.size()))
                return false;
        }
    }
    return true;
}

}  // namespace

bool XmlDocument::setAttribute(std::string_view path, std::string_view name,
                               std::string_view value) {
    try {
        return addAttribute(*impl_, xml::resolvePath(*impl_, path), name, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::insertChild(std::string_view path, std::string_view name, std::string_view text) {
    try {
        return addChild(*impl_, xml::resolvePath(*impl_, path), name, text) != xml::kNone;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::deleteElement(std::string_view path) {
    Impl& d = *impl_;
    std::size_t index = 0;
    const std::uint32_t id = xml::resolvePath(d, path, &index);
    // The root is element 0 and stands in no parent's child list, so it has to be turned away
    // before the parent is looked up.
    if (id == xml::kNone || id == 0) return false;
    xml::Node& parent = d.nodes[d.nodes[id].parent];
    std::uint32_t* kids = d.kids.data() + parent.childFirst;
    // Closes the gap in the parent's run of child indices. With four children and index 1, entries
    // 2 and 3 move to 1 and 2 and the count drops to 3. Only indices move, so handles to the
    // siblings keep naming the same elements.
    std::copy(kids + index + 1, kids + parent.childCount, kids + index);
    --parent.childCount;
    d.release(id);
    return true;
}

bool XmlDocument::setAttribute(XmlNode node, std::string_view name, std::string_view value) {
    // Turns away null handles and those whose element is gone, before the index is used on the
    // tree.
    if (!impl_->live(node.index_)) return false;
    try {
        return addAttribute(*impl_, node.index_, name, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

XmlNode XmlDocument::insertChild(XmlNode parent, std::string_view name, std::string_view text) {
    if (!impl_->live(parent.index_)) return XmlNode();
    try {
        const std::uint32_t id = addChild(*impl_, parent.index_, name, text);
        return id == xml::kNone ? XmlNode() : XmlNode(id);
    } catch (const std::bad_alloc&) {
        return XmlNode();
    }
}

bool XmlDocument::copyAttribute(XmlNode to, const XmlDocument& source, XmlNode from,
                                std::string_view name) {
    Impl& d = *impl_;
    const Impl& s = *source.impl_;
    if (!d.live(to.index_)) return false;
    try {
        // Recoded aside first: the source may be this document, whose bytes grow.
        d.scratch.clear();
        std::string_view held;
        // When `from` is not live or lacks the attribute, scratch stays empty and the attribute is
        // still added, with an empty value.
        if (s.live(from.index_) && s.findAttribute(s.nodes[from.index_], name, held))
            xml::appendRecodedKeepingReferences(held, d.scratch);
        return d.addHeldAttribute(to.index_, name, d.scratch);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::copyAttributes(XmlNode to, const XmlDocument& source, XmlNode from,
                                 const std::vector<std::string>& listed, OtherAttributes others) {
    Impl& d = *impl_;
    const Impl& s = *source.impl_;
    if (!d.live(to.index_)) return false;
    // The length to cut `added` back to on failure. If 500 bytes were held and 40 were appended
    // before the run is refused, the resize at the end drops those 40 again; shrinking needs no
    // memory.
    const std::size_t before = d.added.size();
    try {
        if (others == OtherAttributes::CopyAfter)
            xml::listedThenOthers(s, from.index_, listed, d.scratchNames);
        const std::vector<std::string>& names =
            others == OtherAttributes::CopyAfter ? d.scratchNames : listed;
        // In both modes the caller's names come first in `names`, so listed.size() tells namesFree
        // how many of them must be checked as names. This runs before any byte is appended, so
        // returning here needs no undoing.
        if (!namesFree(d, to.index_, names, listed.size())) return false;
        const std::size_t plainSize = xml::findCopies(s, from.index_, names, d.scratchFound);
        // Straight behind the added bytes, unless the source is this
        // document: its values may be among them and would move.
        if (&s != &d) {
            xml::appendCopies(d.added, names, d.scratchFound, plainSize);
        } else {
            d.scratch.clear();
            xml::appendCopies(d.scratch, names, d.scratchFound, plainSize);
            d.added += d.scratch;
        }
        if (d.addAttributeRun(to.index_, before, names.size())) return true;
    } catch (const std::bad_alloc&) {
    }
    d.added.resize(before);
    return false;
}

namespace {

// How many copies of `copies` are not left out.
std::size_t keptCopies(const XmlCopies& copies, const std::vector<unsigned char>& leaveOut) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) kept += i >= leaveOut.size() || leaveOut[i] == 0;
    return kept;
}

}  // namespace

bool XmlDocument::takeCopyBytes(XmlCopies& copies, std::size_t newNodes, std::size_t& base) {
    Impl& d = *impl_;
    // Offsets run through the held bytes first and then the added ones, so the copies will start
    // at the sum of both sizes.
    base = d.held.size() + d.added.size();
    // Both limits are tested by subtracting from the maximum, so that a large request cannot wrap
    // around in an addition. The second keeps every new element's index below kNone, which means
    // "no element".
    if (copies.bytes_.size() > xml::kMaxTreeBytes - base || newNodes > xml::kNone - 1 - d.nodes.size())
        return false;
    const std::size_t addedBefore = d.added.size();
    try {
        // Reserved before the bytes are taken, so that placeCopy can append elements without
        // allocating. It may move the element array: references into d.nodes taken before this
        // call must not be used after it.
        d.nodes.reserve(d.nodes.size() + newNodes);
        if (d.added.empty()) {
            d.added = std::move(copies.bytes_);
        } else {
            d.added += copies.bytes_;
        }
    } catch (const std::bad_alloc&) {
        // Reached before `copies` has given up anything, so the caller still holds the full set
        // and only `added` needs its old length back.
        d.added.resize(addedBefore);
        return false;
    }
    return true;
}

void XmlDocument::placeCopy(const XmlCopies& copies, std::size_t i, std::size_t base,
                            std::size_t end, std::uint32_t parent, std::uint32_t slot) {
    Impl& d = *impl_;
    const auto nameLength = static_cast<std::uint32_t>(copies.name_.size());
    const std::size_t start = base + copies.starts_[i];
    // A copy ends where the next one starts, the last one at `end`. Each is the shared name
    // followed by its attribute run. With base 1000, a name of 4 bytes, starts 0 and 30 and 50
    // bytes in all, copy 0 has its name at 1000 and a run of 26 bytes, copy 1 its name at 1030 and
    // a run of 16.
    const std::size_t next = i + 1 < copies.size() ? base + copies.starts_[i + 1] : end;
    xml::Node child;
    child.parent = parent;
    child.name = xml::Span{static_cast<std::uint32_t>(start), nameLength};
    child.text = xml::Span{static_cast<std::uint32_t>(start + nameLength), 0};
    child.savedAttrs = static_cast<std::uint32_t>(next - start - nameLength);
    if (slot == xml::kNone) {
        d.nodes.push_back(child);  // room was taken
        xml::Node& p = d.nodes[parent];
        d.kids[p.childFirst + p.childCount++] = static_cast<std::uint32_t>(d.nodes.size() - 1);
    } else {
        // The whole element is overwritten, so nothing of the old one's children or attributes
        // stays, while its index, and with it the parent's child entry, is unchanged.
        d.nodes[slot] = child;
    }
}

bool XmlDocument::insertCopies(XmlNode parent, XmlCopies& copies,
                               const std::vector<unsigned char>& leaveOut) {
    Impl& d = *impl_;
    if (!d.live(parent.index_)) return false;
    const std::size_t kept = keptCopies(copies, leaveOut);
    try {
        d.roomForChildren(parent.index_, kept);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const xml::Node& p = d.nodes[parent.index_];
    // roomForChildren can also fall short without throwing, so the room is checked before any
    // bytes are taken.
    if (p.childRoom < p.childCount + kept) return false;
    std::size_t base = 0;
    // Read before takeCopyBytes, which may move the string away and leave its size meaningless.
    // The bytes of copies left out are taken over too, only no element refers to them.
    const std::size_t bytes = copies.bytes_.size();
    if (!takeCopyBytes(copies, kept, base)) return false;
    // Nothing below allocates: the room was taken above.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (i < leaveOut.size() && leaveOut[i] != 0) continue;
        placeCopy(copies, i, base, base + bytes, parent.index_, xml::kNone);
    }
    copies.bytes_.clear();
    copies.starts_.clear();
    return true;
}

int XmlDocument::replaceChildren(XmlNode parent, int first, XmlCopies& copies) {
    Impl& d = *impl_;
    if (!d.live(parent.index_) || first < 1) return -1;
    const std::size_t from = static_cast<std::size_t>(first - 1);
    const std::size_t count = d.nodes[parent.index_].childCount;
    // With 5 children, first = 3 and 2 copies, `from` is 2, 3 children are replaced, 2 slots are
    // reused and none is added. With 6 copies, 3 slots are reused and 3 copies added.
    const std::size_t replaced = count > from ? count - from : 0;
    const std::size_t reused = std::min(replaced, copies.size());
    const std::size_t added = copies.size() - reused;
    try {
        d.roomForChildren(parent.index_, added);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const xml::Node& p = d.nodes[parent.index_];
    if (p.childRoom < p.childCount + added) return -1;
    std::size_t base = 0;
    const std::size_t bytes = copies.bytes_.size();
    if (!takeCopyBytes(copies, added, base)) return -1;
    // Nothing below allocates: the room was taken above. Each replaced
    // child's subtree is let go and its slot takes the copy; children past
    // the copies go, copies past the children come behind.
    std::uint32_t* kids = d.kids.data() + d.nodes[parent.index_].childFirst;
    // Must come before the copies are placed: once a slot holds its copy, the old child's subtree
    // can no longer be reached through it.
    for (std::size_t k = from; k < count; ++k) d.release(kids[k]);
    for (std::size_t i = 0; i < reused; ++i)
        placeCopy(copies, i, base, base + bytes, parent.index_, kids[from + i]);
    // Set before the remaining copies are appended, because placeCopy writes each new entry at the
    // current count. The min covers a `first` past the end: with 2 children and first = 5 the
    // count stays 2, and the copies follow directly without a gap.
    d.nodes[parent.index_].childCount = static_cast<std::uint32_t>(std::min(from, count) + reused);
    for (std::size_t i = reused; i < copies.size(); ++i)
        placeCopy(copies, i, base, base + bytes, parent.index_, xml::kNone);
    copies.bytes_.clear();
    copies.starts_.clear();
    return static_cast<int>(replaced);
}

int XmlDocument::deleteMarkedChildren(XmlNode parent, const std::vector<unsigned char>& marks) {
    Impl& d = *impl_;
    if (!d.live(parent.index_)) return 0;
    xml::Node& node = d.nodes[parent.index_];
    std::uint32_t* kids = d.kids.data() + node.childFirst;
    const std::size_t marked = std::min<std::size_t>(marks.size(), node.childCount);
    std::uint32_t kept = 0;
    // Compacts the run in place; `kept` never passes i, so no entry is overwritten before it is
    // read. Children A, B, C, D with marks 0, 1, 1 leave A and D: D lies past the marks and stays,
    // and 2 is returned.
    for (std::size_t i = 0; i < node.childCount; ++i) {
        if (i < marked && marks[i] != 0)
            d.release(kids[i]);
        else
            kids[kept++] = kids[i];
    }
    const int deleted = static_cast<int>(node.childCount - kept);
    node.childCount = kept;
    return deleted;
}

}  // namespace cobranth
