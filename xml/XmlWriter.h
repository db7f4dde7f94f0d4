#pragma once
// The writer: the tree out in save form (part of XmlDocument). Values and
// texts are held in file form, so each start tag is copied together from its
// pieces.
#include "xml/ByteSink.h"
#include "xml/XmlDocument.h"
#include "xml/XmlTree.h"

namespace cobranth::xml {

// The whole document in save form, in chunks to `sink`.
void writeTree(const Tree& tree, const SaveOptions& options, ByteSink& sink);

}  // namespace cobranth::xml
