#include "xml/XmlPath.h"

#include <limits>

#include "xml/XmlBytes.h"

namespace cobranth::xml {

namespace {

// Parses "@N" with N >= 1; false for anything else.
bool positionStep(std::string_view step, std::size_t& n) {
    if (step.size() < 2 || step[0] != '@') return false;
    std::size_t v = 0;
    for (std::size_t i = 1; i < step.size(); ++i) {
        char c = step[i];
        if (c < '0' || c > '9') return false;
        if (v > (std::numeric_limits<std::uint32_t>::max() - 9) / 10) return false;
        v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    if (v == 0) return false;
    n = v;
    return true;
}

// The child of `parent` that `step` names; kNone if none.
std::uint32_t childByStep(const Tree& tree, std::uint32_t parent, std::string_view step,
                          bool position, std::size_t n, std::size_t* indexInParent) {
    const Node& node = tree.nodes[parent];
    const std::uint32_t* kids = tree.children(node);
    if (position) {
        if (n > node.childCount) return kNone;
        if (indexInParent) *indexInParent = n - 1;
        return kids[n - 1];
    }
    for (std::size_t k = 0; k < node.childCount; ++k) {
        if (tree.view(tree.nodes[kids[k]].name) == step) {
            if (indexInParent) *indexInParent = k;
            return kids[k];
        }
    }
    return kNone;
}

}  // namespace

std::uint32_t resolvePath(const Tree& tree, std::string_view path, std::size_t* indexInParent) {
    if (!tree.loaded || path.empty()) return kNone;
    std::uint32_t node = kNone;
    std::size_t pos = 0;
    bool first = true;
    for (;;) {
        // A two-byte character never ends in "/", but step over it whole anyway.
        const std::size_t slash = findUnit(path, pos, '/');
        const bool last = slash == std::string_view::npos;
        const std::string_view step = path.substr(pos, last ? std::string_view::npos : slash - pos);
        if (step.empty()) {
            // An empty last step names the element before it.
            if (last && !first) return node;
            return kNone;
        }
        // A step starting with '@' is a position and nothing else ('@' never
        // starts a name), so "@0" or "@1x" fail instead of matching a name.
        std::size_t n = 0;
        const bool position = step[0] == '@';
        if (position && !positionStep(step, n)) return kNone;
        if (first) {
            if (position ? n != 1 : step != tree.view(tree.nodes[0].name)) return kNone;
            node = 0;
            if (indexInParent) *indexInParent = 0;
        } else {
            node = childByStep(tree, node, step, position, n, indexInParent);
            if (node == kNone) return kNone;
        }
        first = false;
        if (last) return node;
        pos = slash + 1;
    }
}

}  // namespace cobranth::xml
