#pragma once
// The identity of one child of a pool, by which Append, Intersection and
// Difference decide that two members are the same stock: TdxStatePool the
// pair setcode, code; DzhStatePool an empty first text and label. The keys of
// a pool are read once per run, in position order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge/Pause.h"
#include "pool/PoolFormat.h"

namespace cobranth {

class XmlDocument;
class XmlNode;

// Key i belongs to child i + 1. Both texts of every key are kept back to back
// in one buffer, so a pool's keys take two allocations, not two per key.
class MemberKeys {
public:
    std::size_t size() const { return spans_.size(); }
    std::string_view first(std::size_t i) const {
        return std::string_view(bytes_.data() + spans_[i].offset, spans_[i].firstLength);
    }
    std::string_view second(std::size_t i) const {
        const Span& s = spans_[i];
        return std::string_view(bytes_.data() + s.offset + s.firstLength, s.secondLength);
    }
    void reserve(std::size_t keys) { spans_.reserve(keys); }
    // Texts longer than 4 GiB cannot come from a document, whose files are
    // smaller than that.
    void append(std::string_view first, std::string_view second) {
        spans_.push_back({bytes_.size(), static_cast<std::uint32_t>(first.size()),
                          static_cast<std::uint32_t>(second.size())});
        bytes_.append(first);
        bytes_.append(second);
    }
    void clear() {
        bytes_.clear();
        spans_.clear();
    }
    // Keeps the first `keys` keys and gives back the room of the others.
    void truncate(std::size_t keys) {
        if (keys >= spans_.size()) return;
        bytes_.resize(spans_[keys].offset);
        spans_.resize(keys);
        spans_.shrink_to_fit();
        bytes_.shrink_to_fit();
    }
    // Every second text that names a stock in 大智慧's form, two market
    // letters and six digits (SH600000, sh600000), is made capital, so that
    // labels in any letter case are one stock (runs across the formats).
    // Other texts stay as they are: a GBK byte there may look like a letter.
    void foldStockLabels() {
        for (const Span& s : spans_) {
            if (s.secondLength != 8) continue;
            char* label = bytes_.data() + s.offset + s.firstLength;
            bool stock = true;
            for (int i = 0; i < 8 && stock; ++i) {
                const unsigned char c = static_cast<unsigned char>(label[i]);
                stock = i < 2 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : (c >= '0' && c <= '9');
            }
            if (!stock) continue;
            for (int i = 0; i < 2; ++i) label[i] = static_cast<char>(label[i] & ~0x20);
        }
    }
    // Appends keys [from, other.size()) of `other`.
    void appendFrom(const MemberKeys& other, std::size_t from) {
        if (from >= other.size()) return;
        spans_.reserve(spans_.size() + (other.size() - from));
        for (std::size_t i = from; i < other.size(); ++i) append(other.first(i), other.second(i));
    }

private:
    struct Span {
        std::size_t offset;
        std::uint32_t firstLength;
        std::uint32_t secondLength;
    };
    std::string bytes_;
    std::vector<Span> spans_;
};

// Both texts equal byte for byte: an empty text equals only an empty text,
// and "a" + "bc" is not "ab" + "c".
inline bool sameKey(const MemberKeys& a, std::size_t i, const MemberKeys& b, std::size_t j) {
    return a.second(i) == b.second(j) && a.first(i) == b.first(j);
}

// An overwrite counts by a 64-bit print of each member's key instead of the
// key itself: it reads no keys for its work, and a million of them would
// hold tens of megabytes more at the run's peak. Two stocks share a print
// with a chance of about one in 10^19 a pair (at a million members, one in
// tens of millions that a count is one off); a merge never decides by it.
std::uint64_t stockPrint(std::string_view first, std::string_view second);

// Reads the key of one child after another, as readMemberKeys does.
class KeyReader {
public:
    explicit KeyReader(PoolFormat format);
    // Appends the key of `child` (a missing attribute reads as empty) to `keys`.
    void append(const XmlDocument& document, XmlNode child, MemberKeys& keys);
    // The stockPrint of that key, with its label made capital as
    // MemberKeys::foldStockLabels makes it when `foldLabels`.
    std::uint64_t print(const XmlDocument& document, XmlNode child, bool foldLabels = false);

private:
    std::vector<std::string> names_;  // the key's attributes the format has
    bool hasFirst_ = false;
    // Reused, so reading a pool's keys allocates nothing each.
    std::vector<std::string_view> values_;
    std::vector<std::string> decoded_;
    std::vector<unsigned char> found_;
};

// Keys of every child of `pool`, whatever its name, as read out (decoded); a
// missing attribute reads as empty text. Pauses once per child read. A null
// pool has none. With room for `extra` more keys, for a list that goes on.
MemberKeys readMemberKeys(const XmlDocument& document, XmlNode pool, PoolFormat format,
                          const Pause& pause = {}, std::size_t extra = 0);

// The prints of the keys of children [first, end) of `pool`, as KeyReader::print.
std::vector<std::uint64_t> readStockPrints(const XmlDocument& document, XmlNode pool,
                                           PoolFormat format, int first, bool foldLabels = false);

}  // namespace cobranth
