/*
 * Maps a pool format to a constant layout table and splits its joined attribute names. The tables
 * are static, so returned references stay valid.
 */
#include "pool/PoolSchema.h"

namespace cobranth {

namespace {

constexpr PoolSchema kTdxSchema{
    "@1/@1/", "8",       "setcode,code,indate,intime,inprice,income,now,rise,volume",
    true,     "setcode", "code",
};

constexpr PoolSchema kDzhSchema{
    "@1/", "200", "p,t,label", false, "", "label",
};

// An empty path fails at every XmlDocument read, so nothing is found through it.
constexpr PoolSchema kNoSchema{"", "", "", false, "", ""};

}  // namespace

const PoolSchema& poolSchema(PoolFormat format) {
    switch (format) {
        case PoolFormat::TdxStatePool:
            return kTdxSchema;
        case PoolFormat::DzhStatePool:
            return kDzhSchema;
    }
    return kNoSchema;
}

std::vector<std::string> memberAttributeList(PoolFormat format) {
    std::vector<std::string> names;
    const std::string joined = poolSchema(format).memberAttributes;
    // Without this return, an empty list would yield one empty name.
    if (joined.empty()) return names;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = joined.find(',', start);
        // For "p,t,label" the commas at 1 and 3 end "p" and "t"; for "label" comma is npos, and
        // substr clamps the huge count to the string's end.
        names.push_back(joined.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

}  // namespace cobranth
