#pragma once
// A pool of one format made into a pool of the other, in memory: each member
// as transferMember makes it, so that a run across the formats takes it as
// it takes a pool of its own format.
#include <string>
#include <vector>

#include "codelist/CodeListPool.h"
#include "codelist/MemberTransfer.h"
#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// A member that has no place in the other format.
struct LeftOutMember {
    int member = 0;    // its place among the pool's members, from 1
    std::string what;  // its keys as the tool names them ("setcode 31, code 00700"), GBK
    TransferRefusal why = TransferRefusal::UnknownFormat;
};

// The members of `pool` (a `from` pool of `source`; a leading element is
// none) made for a `to` pool, in order, into `made`; those that cannot be
// are left out and named in `leftOut`. False when it does not fit in memory.
bool buildTransferredPool(const XmlDocument& source, XmlNode pool, PoolFormat from, PoolFormat to,
                          CodeListPool& made, std::vector<LeftOutMember>& leftOut);

}  // namespace cobranth
