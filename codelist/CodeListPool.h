#pragma once
// A list of codes as a source pool: a document in memory, of the format's
// layout, holding one state pool whose members carry only their key
// attributes. A copy of such a member is what a code makes (the other
// attributes empty), so every operation of the merge takes the list as it
// takes a pool of a file, unchanged.
#include <filesystem>

#include "codelist/CodeList.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth {

struct CodeListPool {
    XmlDocument document;
    // The pool in `document` as the loader lists it; filePath is the list's
    // file when it was read from one, so messages name it.
    PoolRow row;
    int members = 0;  // one per code, in the list's order
};

// The pool of `list`'s codes for `format`. False when it does not fit in memory.
bool buildCodeListPool(PoolFormat format, const CodeList& list, CodeListPool& pool);

}  // namespace cobranth
