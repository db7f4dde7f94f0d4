#pragma once
#include <string>

#include "app/Catalogues.h"
#include "app/MainWindowControls.h"
#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// What showMemberCount found.
struct MemberCountShown {
    enum class Outcome {
        Shown,          // "共有 N 支股票"
        NoLine,         // no selected line with its row: the label is left alone
        PoolChanged,    // the element at the line's path is not the listed pool
        FileUnreadable, // see error
        FormatChanged,  // 类型 is not the one the list was loaded with
    };
    Outcome outcome = Outcome::NoLine;
    XmlError error;
};

// Writes "共有 N 支股票" for the pool of the side's line `line` into its count
// label, read from `file` (the side's) now, when the element at the line's path is still
// the pool the line lists and 类型 still reads the side as `loadedFormat`; "共有 ? 支股票"
// otherwise, for a count that cannot be that pool's.
MemberCountShown showMemberCount(MainWindowControls& controls, const Catalogues& catalogues,
                                 Side side, int line, PoolFormat loadedFormat,
                                 const std::u16string& file);

}  // namespace cobranth
