/*
 * Stores and looks up the elements of a document in flat arrays linked by 32-bit indexes. Edits
 * put their bytes behind everything held and then record spans to them, so spans already handed
 * out keep their meaning, though pointers and views into a growing array may not. An attribute is
 * looked for first in the element's saved run, then among those held one by one. Attributes in
 * `attrs` and children in `kids` must each stay contiguous per element, which is why a list that
 * can't grow in place moves to the end and leaves its old slots unused.
 */
#include "xml/XmlTree.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "xml/XmlBytes.h"

namespace cobranth::xml {

bool Tree::findAttribute(const Node& node, std::string_view name, std::string_view& value) const {
    if (name.empty()) return false;
    // The saved run is ` name="value"` repeated: names hold no '=', values no '"'.
    const std::string_view run = savedAttributes(node);
    for (std::size_t at = 0; at < run.size();) {
        const std::size_t equals = run.find('=', at);
        // Starting two past the '=' skips the opening quote, so an empty value is closed at once
        // with length 0. In ` a="1"` the '=' is at 2, the value at 4 and the close at 5, so the
        // next attribute starts at 6.
        const std::size_t close = run.find('"', equals + 2);
        const std::string_view other = run.substr(at + 1, equals - at - 1);
        if (other == name) {
            value = run.substr(equals + 2, close - equals - 2);
            return true;
        }
        at = close + 1;
    }
    // Names are never empty; length and first byte settle most comparisons.
    for (std::uint32_t a = 0; a < node.attrCount; ++a) {
        const Attr& attr = attrs[node.attrFirst + a];
        if (attr.name.len != name.size()) continue;
        const std::string_view other = view(attr.name);
        if (other[0] == name[0] && other == name) {
            value = view(attr.value);
            return true;
        }
    }
    return false;
}

// Tries the attribute right after the last one found, and only then searches the whole element. A
// miss leaves the cursor's position alone, so one absent name doesn't spoil the fast path for
// those that follow.
bool AttributeCursor::find(std::string_view name, Found& found) {
    if (name.empty()) return false;
    const std::size_t at = next_;
    if (const std::size_t value = valueInRun(run_, at, name); value != std::string_view::npos) {
        const char* start = run_.data() + value;
        const char* close = start;
        std::uint8_t classes = 0;
        for (; *close != '"'; ++close) classes |= classOf(*close);
        found.value = std::string_view(start, static_cast<std::size_t>(close - start));
        found.piece = run_.substr(at, static_cast<std::size_t>(close + 1 - (run_.data() + at)));
        found.plain = (classes & kEscaped) == 0;
        // The piece starts at `at` and ends with the closing quote, so its length leads to the
        // next attribute.
        next_ += found.piece.size();
        return true;
    }
    std::string_view value;
    if (!tree_.findAttribute(node_, name, value)) return false;
    found.value = value;
    found.piece = {};
    found.plain = true;
    for (const char c : value) found.plain = found.plain && (classOf(c) & kEscaped) == 0;
    // In the run a value is followed by its quote, so it starts before the run's end.
    const std::less_equal<const char*> atOrBefore;
    const std::less<const char*> before;
    if (atOrBefore(run_.data(), value.data()) && before(value.data(), run_.data() + run_.size())) {
        const std::size_t start =
            static_cast<std::size_t>(value.data() - run_.data()) - name.size() - 3;
        // The 3 above counts the space, '=' and opening quote before the value; the 4 adds the
        // closing one. With b's value at 10 in ` a="1" b="2"`, the piece starts at 10 - 1 - 3 = 6
        // and the next attribute at 6 + 1 + 1 + 4 = 12.
        next_ = start + name.size() + value.size() + 4;
        found.piece = run_.substr(start, next_ - start);
    }
    return true;
}

bool Tree::append(std::string_view s, Span& span) {
    const std::size_t end = held.size() + added.size();
    // Comparing with the space left avoids a sum that could overflow. It relies on `end` not being
    // past the limit already, or the subtraction would wrap.
    if (s.size() > kMaxTreeBytes - end) return false;
    span = Span{static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(s.size())};
    added.append(s.data(), s.size());
    return true;
}

bool Tree::addHeldAttribute(std::uint32_t id, std::string_view name, std::string_view value) {
    if (!validName(name) || hasAttribute(nodes[id], name)) return false;
    Span nameSpan, valueSpan;
    const std::size_t before = added.size();
    if (!append(name, nameSpan) || !append(value, valueSpan)) {
        // The name may have gone in before the value failed; cutting `added` back removes it, so a
        // refused attribute leaves no bytes behind.
        added.resize(before);
        return false;
    }
    addAttribute(id, nameSpan, valueSpan);
    return true;
}

void Tree::addAttribute(std::uint32_t id, Span name, Span value) {
    Node& node = nodes[id];
    // Keep an element's attributes contiguous: move them to the end first
    // unless they already are the last ones.
    if (node.attrCount == 0) {
        node.attrFirst = static_cast<std::uint32_t>(attrs.size());
    } else if (node.attrFirst + node.attrCount != attrs.size()) {
        const auto first = static_cast<std::uint32_t>(attrs.size());
        // Resizing comes first, so the iterators below are taken from the final storage. With 2
        // attributes at 0 and 1 and 5 in all, the copies go to 5 and 6 and the new one to 7.
        attrs.resize(attrs.size() + node.attrCount);
        std::copy_n(attrs.begin() + node.attrFirst, node.attrCount, attrs.begin() + first);
        node.attrFirst = first;
    }
    attrs.push_back(Attr{name, value});
    ++node.attrCount;
}

bool Tree::addAttributeRun(std::uint32_t id, std::size_t start, std::size_t count) {
    if (held.size() + added.size() > kMaxTreeBytes) return false;
    const std::size_t base = held.size() + start;
    const std::string_view run(added.data() + start, added.size() - start);
    Node& node = nodes[id];
    // A saved run is located only by the end of the element's name, so the bytes must begin
    // exactly there. That holds for a child just added with empty text; with text in between, the
    // attributes are held one by one.
    if (node.savedAttrs == 0 && node.attrCount == 0 && node.name.off + node.name.len == base) {
        node.savedAttrs = static_cast<std::uint32_t>(run.size());
        return true;
    }
    // One by one, with room for them first (no reserve of exactly that much
    // each time: loops of copies would then move `attrs` on every one).
    const std::size_t needed = attrs.size() + node.attrCount + count;
    if (needed > attrs.capacity()) attrs.reserve(std::max(needed, 2 * attrs.capacity()));
    // Names hold no '=', values no '"'.
    for (std::size_t at = 0; at < run.size();) {
        const std::size_t equals = run.find('=', at);
        const std::size_t close = run.find('"', equals + 2);
        const auto name = static_cast<std::uint32_t>(base + at + 1);
        const auto value = static_cast<std::uint32_t>(base + equals + 2);
        addAttribute(id, Span{name, static_cast<std::uint32_t>(equals - at - 1)},
                     Span{value, static_cast<std::uint32_t>(close - equals - 2)});
        at = close + 1;
    }
    return true;
}

void Tree::roomForChildren(std::uint32_t id, std::size_t extra) {
    Node& p = nodes[id];
    const std::size_t want = std::size_t{p.childCount} + extra;
    // This is only a preparation, so too large a request is dropped silently; addChild makes its
    // own check when it needs a slot.
    if (p.childRoom >= want || want > kNone - kids.size()) return;
    const bool last = p.childFirst + p.childRoom == kids.size();
    // A span at the end of `kids` is extended where it is; any other is copied behind the rest.
    // With 2 children, room for 4 and 5 extra, the span ends up with 7 slots.
    const std::size_t first = last ? p.childFirst : kids.size();
    kids.reserve(first + want);
    kids.resize(first + want);
    if (!last) {
        std::copy_n(kids.begin() + p.childFirst, p.childCount, kids.begin() + first);
        p.childFirst = static_cast<std::uint32_t>(first);
    }
    p.childRoom = static_cast<std::uint32_t>(want);
}

std::uint32_t Tree::addChild(std::uint32_t parent, std::string_view name, std::string_view text) {
    // Keeps each id below kNone, which has to stay free to mean no element.
    if (nodes.size() >= kNone - 1) return kNone;
    Node child;
    child.parent = parent;
    const std::size_t before = added.size();
    if (!append(name, child.name) || !append(text, child.text)) {
        added.resize(before);
        return kNone;
    }
    const auto id = static_cast<std::uint32_t>(nodes.size());
    Node& p = nodes[parent];
    if (p.childCount == p.childRoom) {
        const bool last = p.childFirst + p.childRoom == kids.size();
        // A span that is last grows in place; any other moves behind the rest.
        const std::size_t room = last ? 1 : std::max<std::size_t>(4, 2 * std::size_t{p.childCount});
        if (room > kNone - kids.size()) return kNone;
        const auto first = static_cast<std::uint32_t>(kids.size());
        kids.resize(kids.size() + room);
        if (!last) {
            std::copy_n(kids.begin() + p.childFirst, p.childCount, kids.begin() + first);
            p.childFirst = first;
            // The old slots are given up, so the room counts afresh from the new place: a full
            // span of 4 that isn't last gets 8 slots there, not 12.
            p.childRoom = 0;
        }
        p.childRoom += static_cast<std::uint32_t>(room);
    }
    nodes.push_back(child);  // `p` may dangle from here
    Node& grown = nodes[parent];
    // The parent counts the child only once its node exists, so a failing push_back leaves no
    // index to a missing element.
    kids[grown.childFirst + grown.childCount++] = id;
    return id;
}

void Tree::release(std::uint32_t top) {
    std::uint32_t id = top;
    for (;;) {
        Node& node = nodes[id];
        if (node.childCount > 0) {
            // Taking the child off the count on the way down is what ends the walk: back at the
            // parent, the next one is due, or none is left. A top with children 4 and 5 releases
            // 5, then 4, then itself.
            id = kids[node.childFirst + --node.childCount];
            continue;
        }
        // The link must be read before it is cleared, being the only way back up. A parent of
        // kNone is also what makes live() refuse a deleted element.
        const std::uint32_t up = node.parent;
        node.parent = kNone;
        node.attrCount = 0;
        node.savedAttrs = 0;
        if (id == top) return;
        id = up;
    }
}

void Tree::clear() {
    // Swapping with an empty temporary gives the memory back, which the containers' own clear()
    // need not do.
    std::string().swap(held);
    std::string().swap(added);
    std::vector<Node>().swap(nodes);
    std::vector<Attr>().swap(attrs);
    std::vector<std::uint32_t>().swap(kids);
    nodesWrittenBefore = 0;
    loaded = false;
}

void Tree::clearKeepingRoom() {
    held.clear();
    added.clear();
    // Has to be read before `nodes` is emptied, or it would be 0. Capacity stays with the
    // containers, while `loaded` keeps live() and resolvePath from using the emptied tree.
    nodesWrittenBefore = nodes.size();
    nodes.clear();
    attrs.clear();
    kids.clear();
    loaded = false;
}

}  // namespace cobranth::xml
