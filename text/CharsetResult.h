#pragma once
// How a conversion through a character set went: the result the table's
// converters and each platform's own give alike.
#include <cstddef>

namespace cobranth::text {

enum class CharsetStatus {
    Ok,
    Unsupported,
    Invalid,
    // The text does not convert back to the bytes: the converter dropped or
    // changed characters (Big5 A2 CC reads as 十, which is A4 51), so a save
    // would lose them. Or, for a multibyte encoding of the table, the
    // text holds private-use characters: they convert back, but mean nothing
    // outside that converter, so a save in GB18030 would keep only codes.
    NotReversible,
};

struct CharsetResult {
    CharsetStatus status = CharsetStatus::Ok;
    std::size_t offset = 0;   // Invalid: the first byte that is not a character
    bool privateUse = false;  // NotReversible: for private-use characters
};

}  // namespace cobranth::text
