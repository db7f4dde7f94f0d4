#pragma once
// The reader: file bytes in, the tree out (part of XmlDocument).
#include <cstddef>
#include <string>

#include "xml/XmlStatus.h"
#include "xml/XmlTree.h"

namespace cobranth::xml {

// Where a parse stopped and why.
struct ParseFailure {
    XmlStatus status = XmlStatus::Ok;
    std::size_t offset = 0;  // in tree.held
    std::string reason;      // without the offset
};

// Builds the tree from `tree.held` (an empty tree otherwise). False, with
// `failure` set, if the bytes are no complete document; the tree is then left
// for the caller to clear.
bool parseTree(Tree& tree, ParseFailure& failure);

}  // namespace cobranth::xml
