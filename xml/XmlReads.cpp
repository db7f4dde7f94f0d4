// XmlDocument's reads, through paths and through resolved elements.
#include <new>
#include <string>

#include "xml/XmlBytes.h"
#include "xml/XmlDocument.h"
#include "xml/XmlPath.h"
#include "xml/XmlReferences.h"
#include "xml/XmlTree.h"

namespace cobranth {

namespace {

// The decoded value of attribute `name` of element `id` into `value`; false
// (value untouched) if it has none.
bool readAttribute(const xml::Tree& tree, std::uint32_t id, std::string_view name,
                   std::string& value) {
    // resolvePath's kNone arrives here unchecked from the path-based getAttribute; used as an
    // index it would read far past the end of `nodes`.
    if (id == xml::kNone) return false;
    std::string_view held;
    if (!tree.findAttribute(tree.nodes[id], name, held)) return false;
    // `held` is still in file form, so a stored "a&amp;b" reaches the caller as "a&b".
    xml::decodeReferences(held, value);
    return true;
}

// The values of `names` when the run starts with them, in that order, none
// written with a reference: views into the run, and where they end in it;
// npos otherwise.
std::size_t leadingViews(std::string_view run, const std::vector<std::string>& names,
                         std::vector<std::string_view>& values) {
    // Every name gets a slot up front. On a mismatch the slots filled so far keep their views, so
    // `values` means something only when the result is not npos.
    values.resize(names.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t start = xml::valueInRun(run, at, names[i]);
        if (start == std::string_view::npos) return std::string_view::npos;
        // No bounds check is needed: in a run each value is followed by its closing quote, which
        // ends the loop. A '&' on the way gives up, since such a value needs decoding and can't be
        // handed out as a view.
        std::size_t close = start;
        for (; run[close] != '"'; ++close)
            if (run[close] == '&') return std::string_view::npos;
        values[i] = run.substr(start, close - start);
        // For the run ` a="1" b="2"` and the names a, b, the first value starts at 4 and closes at
        // 5, so b is looked for at 6. Its value closes at 11 and the result is 12, the length of
        // the run.
        at = close + 1;
    }
    return at;
}

}  // namespace

// Zero stands both for an element without children and for a path that names nothing;
// tryChildCount tells the two apart. It leaves `count` alone on failure, so the 0 set here is what
// comes back.
int XmlDocument::childCount(std::string_view path) const {
    int count = 0;
    tryChildCount(path, count);
    return count;
}

bool XmlDocument::tryChildCount(std::string_view path, int& count) const {
    const std::uint32_t id = xml::resolvePath(*impl_, path);
    if (id == xml::kNone) return false;
    count = static_cast<int>(impl_->nodes[id].childCount);
    return true;
}

// An empty result means that the path names no element or that memory ran out.
std::string XmlDocument::elementNameAt(std::string_view path) const {
    try {
        const std::uint32_t id = xml::resolvePath(*impl_, path);
        if (id == xml::kNone) return {};
        return xml::decodeReferences(impl_->view(impl_->nodes[id].name));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Running out of memory looks like a missing attribute: the result is false and `value` keeps its
// old content.
bool XmlDocument::getAttribute(std::string_view path, std::string_view name,
                               std::string& value) const {
    try {
        return readAttribute(*impl_, xml::resolvePath(*impl_, path), name, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The XmlNode carries a slot number of `nodes`, not a pointer, so it survives that vector's
// growth. The reads that take one check it with live() before they index with it.
XmlNode XmlDocument::find(std::string_view path) const {
    const std::uint32_t id = xml::resolvePath(*impl_, path);
    return id == xml::kNone ? XmlNode() : XmlNode(id);
}

int XmlDocument::childCount(XmlNode parent) const {
    if (!impl_->live(parent.index_)) return 0;
    return static_cast<int>(impl_->nodes[parent.index_].childCount);
}

XmlNode XmlDocument::child(XmlNode parent, int position) const {
    const xml::Tree& d = *impl_;
    // Positions count from 1. Values below 1 must be turned away before the cast below, which
    // would make 4294967295 of -1.
    if (!d.live(parent.index_) || position < 1) return XmlNode();
    const xml::Node& node = d.nodes[parent.index_];
    if (static_cast<std::uint32_t>(position) > node.childCount) return XmlNode();
    return XmlNode(d.children(node)[position - 1]);
}

std::string XmlDocument::elementName(XmlNode node) const {
    if (!impl_->live(node.index_)) return {};
    try {
        return xml::decodeReferences(impl_->view(impl_->nodes[node.index_].name));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool XmlDocument::getAttribute(XmlNode node, std::string_view name, std::string& value) const {
    if (!impl_->live(node.index_)) return false;
    try {
        return readAttribute(*impl_, node.index_, name, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void XmlDocument::getAttributes(XmlNode node, const std::vector<std::string>& names,
                                std::vector<std::string>& values,
                                std::vector<unsigned char>& found) const {
    // The values decoded go straight into `values`; the others are copied there.
    std::vector<std::string_view> views;
    // `values` doubles as the buffer for decoded values, so a decoded value's view points at the
    // very string it belongs in.
    getAttributeViews(node, names, views, values, found);
    try {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Equal pointers mean the value was decoded in place and is done. A plain value's view
            // points into the tree and is copied; an absent attribute's view is null, so the
            // assignment empties whatever the string held from an earlier call.
            if (views[i].data() != values[i].data())
                values[i].assign(views[i].data(), views[i].size());
        }
    } catch (const std::bad_alloc&) {
        for (std::string& value : values) value.clear();
        found.assign(names.size(), 0);
    }
}

bool XmlDocument::getExactAttributeViews(XmlNode node, const std::vector<std::string>& names,
                                         std::vector<std::string_view>& values) const {
    const xml::Tree& t = *impl_;
    if (!t.live(node.index_)) return false;
    const xml::Node& n = t.nodes[node.index_];
    if (n.attrCount != 0) return false;  // some are held one by one
    const std::string_view run = t.savedAttributes(n);
    // npos never equals a run's length, so one comparison turns down both a mismatch and left-over
    // attributes. Asking only for a in ` a="1" b="2"` gives 6 against 12, hence false.
    return leadingViews(run, names, values) == run.size();
}

// Attributes after the asked ones do no harm here, unlike in getExactAttributeViews. With no names
// at all the result is true for a live element.
bool XmlDocument::getLeadingAttributeViews(XmlNode node, const std::vector<std::string>& names,
                                           std::vector<std::string_view>& values) const {
    const xml::Tree& t = *impl_;
    if (!t.live(node.index_)) return false;
    // Attributes held one by one come after the run, and none repeats a
    // name in it.
    return leadingViews(t.savedAttributes(t.nodes[node.index_]), names, values) !=
           std::string_view::npos;
}

void XmlDocument::getAttributeViews(XmlNode node, const std::vector<std::string>& names,
                                    std::vector<std::string_view>& values,
                                    std::vector<std::string>& decoded,
                                    std::vector<unsigned char>& found) const {
    // The outputs are reset before the live check, so a dead node reports nothing found instead of
    // stale entries. `decoded` must have its final size before views point into its strings, as
    // resizing could move them.
    values.assign(names.size(), std::string_view());
    found.assign(names.size(), 0);
    decoded.resize(names.size());
    if (!impl_->live(node.index_)) return;
    try {
        // One cursor serves the whole list: names asked in the order of the saved run are each met
        // where the last one ended, and others cost a search.
        xml::AttributeCursor cursor(*impl_, impl_->nodes[node.index_]);
        xml::AttributeCursor::Found each;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!cursor.find(names[i], each)) continue;
            // A plain value holds no '&', so it reads as it is held.
            if (each.plain) {
                // This view points into the tree, the one below into `decoded`; it holds only
                // while its source stays unchanged.
                values[i] = each.value;
            } else {
                xml::decodeReferences(each.value, decoded[i]);
                values[i] = decoded[i];
            }
            // An attribute with an empty value and an absent one both give an empty view; only
            // this flag separates them.
            found[i] = 1;
        }
    } catch (const std::bad_alloc&) {
        // All or nothing: the values already read are dropped too, so a caller never takes a
        // partial list for the full one.
        values.assign(names.size(), std::string_view());
        found.assign(names.size(), 0);
    }
}

}  // namespace cobranth
