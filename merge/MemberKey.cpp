#include "merge/MemberKey.h"

#include <cstring>

#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

namespace {

constexpr std::uint64_t kStir = 0x9E3779B97F4A7C15ull;

// Up to eight bytes of a text as one word, the rest zero: a fixed-size copy
// for a whole word, byte by byte for the last (a call to memcpy would cost
// more than the print).
std::uint64_t wordAt(std::string_view text, std::size_t at) {
    std::uint64_t word = 0;
    if (text.size() - at >= 8) {
        std::memcpy(&word, text.data() + at, 8);
        return word;
    }
    for (std::size_t i = 0; at + i < text.size(); ++i)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
    return word;
}

std::uint64_t stir(std::uint64_t state, std::uint64_t word) {
    // The 128-bit product of the two, folded: every bit of each moves many.
    const unsigned __int128 product = static_cast<unsigned __int128>(state ^ word) * kStir;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace

std::uint64_t stockPrint(std::string_view first, std::string_view second) {
    // Both lengths first, so "a" + "bc" is not "ab" + "c", nor a text one
    // zero byte longer the same.
    std::uint64_t state = stir(0x243F6A8885A308D3ull, first.size() | (second.size() << 32));
    for (std::size_t at = 0; at < first.size(); at += 8) state = stir(state, wordAt(first, at));
    for (std::size_t at = 0; at < second.size(); at += 8) state = stir(state, wordAt(second, at));
    return stir(state, kStir);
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
