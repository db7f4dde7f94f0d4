#include "merge/MemberKey.h"

#include <cstring>

#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    return x ^ (x >> 32);
}

// The text's bytes eight at a time, each word stirred into the state; the
// length goes in first, so texts that differ only in trailing zero bytes
// differ.
std::uint64_t printOf(std::string_view text, std::uint64_t state) {
    state = mix(state ^ (text.size() * 0x9E3779B97F4A7C15ull));
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        state = mix(state ^ word) + 0x9E3779B97F4A7C15ull;
    }
    if (at < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        state = mix(state ^ word) + 0x9E3779B97F4A7C15ull;
    }
    return state;
}

}  // namespace

std::uint64_t stockPrint(std::string_view first, std::string_view second) {
    // Each text with its own length, so "a" + "bc" is not "ab" + "c".
    return mix(printOf(second, printOf(first, 0x243F6A8885A308D3ull)));
}

KeyReader::KeyReader(PoolFormat format) {
    const PoolSchema& schema = poolSchema(format);
    hasFirst_ = !std::string_view(schema.firstKeyAttribute).empty();
    if (hasFirst_) names_.emplace_back(schema.firstKeyAttribute);
    names_.emplace_back(schema.secondKeyAttribute);
}

void KeyReader::append(const XmlDocument& document, XmlNode child, MemberKeys& keys) {
    // A missing attribute reads as empty; a format without a first key
    // (DzhStatePool) keeps it empty. Members mostly start with their key,
    // written plain: read then in one step.
    if (!document.getLeadingAttributeViews(child, names_, values_))
        document.getAttributeViews(child, names_, values_, decoded_, found_);
    keys.append(hasFirst_ ? values_[0] : std::string_view(), values_.back());
}

std::uint64_t KeyReader::print(const XmlDocument& document, XmlNode child, bool foldLabels) {
    if (!document.getLeadingAttributeViews(child, names_, values_))
        document.getAttributeViews(child, names_, values_, decoded_, found_);
    const std::string_view first = hasFirst_ ? values_[0] : std::string_view();
    if (foldLabels) {
        MemberKeys one;
        one.append(first, values_.back());
        one.foldStockLabels();
        return stockPrint(one.first(0), one.second(0));
    }
    return stockPrint(first, values_.back());
}

std::vector<std::uint64_t> readStockPrints(const XmlDocument& document, XmlNode pool,
                                           PoolFormat format, int first, bool foldLabels) {
    KeyReader reader(format);
    const int n = document.childCount(pool);
    std::vector<std::uint64_t> prints;
    prints.reserve(n >= first ? static_cast<std::size_t>(n - first + 1) : 0);
    for (int i = first; i <= n; ++i)
        prints.push_back(reader.print(document, document.child(pool, i), foldLabels));
    return prints;
}

MemberKeys readMemberKeys(const XmlDocument& document, XmlNode pool, PoolFormat format,
                          const Pause& pause, std::size_t extra) {
    KeyReader reader(format);
    const int n = document.childCount(pool);
    MemberKeys keys;
    keys.reserve(static_cast<std::size_t>(n) + extra);
    for (int i = 1; i <= n; ++i) {
        reader.append(document, document.child(pool, i), keys);
        pause();
    }
    return keys;
}

}  // namespace cobranth
