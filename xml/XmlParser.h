#pragma once
// The reader: file bytes in, the tree out (part of XmlDocument).
#include <cstddef>
#include <functional>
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
// `pause`, when given, is called with the share of the bytes parsed about
// every 4 MB of them: a window lets its events run there. It may throw to
// end the parse; the tree is then half made and must be reset.
bool parseTree(Tree& tree, ParseFailure& failure,
               const std::function<void(double)>* pause = nullptr);

}  // namespace cobranth::xml
