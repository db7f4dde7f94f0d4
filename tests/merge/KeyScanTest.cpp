// The packed key scans agree with sameKey on every pair, in both packed forms,
// and mark and find the same records as plain loops over sameKey.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/KeyScan.h"
#include "merge/MemberKey.h"

namespace cobranth {
namespace {

// sameKey is the reference for all comparisons here: pairs lists keys that are easily confused,
// and the tests ask KeyScan the same questions through same, markEqual and findFirst. The pairs
// are first compared one by one, then mixedList puts them all into one list with repeats for the
// scans over many records. The narrow form is tried only where needsWide allows it for the lists
// involved, and two scans that are compared use the same form.
std::string text(std::size_t length, char fill = 'a') { return std::string(length, fill); }

// Pairs around the packing limits: 7 bytes (8-byte form), 14 bytes (16-byte
// form), 13 leading bytes kept for longer keys.
std::vector<std::pair<MemberKey, MemberKey>> pairs() {
    // The pairs carry no expected answer, so a new one can be added without working it out; the
    // tests ask sameKey.
    std::vector<std::pair<MemberKey, MemberKey>> out = {
        {{"", "", 0}, {"", "", 0}},
        {{"1", "", 0}, {"", "1", 0}},
        {{"", "", 0}, {"", "a", 0}},
        {{"1", "23", 0}, {"12", "3", 0}},
        {{"1", "23", 0}, {"1", "23", 0}},
        {{"0", "600000", 0}, {"0", "600000", 1}},
        {{"0", "600000", 0}, {"1", "600000", 0}},
        {{"", "600000", 0}, {"", "60000", 0}},
        {{"", std::string("a\0b", 3), 0}, {"", std::string("a\0c", 3), 0}},
        {{"", std::string("a\0", 2), 0}, {"", "a", 0}},
        {{"", "\xFF", 0}, {"", "\xFE", 0}},
        {{"\xFF", "", 0}, {"\xFF", "", 0}},
        {{"abc", "defgh", 0}, {"abcd", "efgh", 0}},
        {{"abcdefg", "hijklmn", 0}, {"abcdefgh", "ijklmn", 0}},
        {{"abcdefg", "hijklmn", 0}, {"abcdefg", "hijklmn", 0}},
        {{"abcdefg", "hijklmno", 0}, {"abcdefgh", "ijklmno", 0}},
        {{"abcdefg", "hijklmno", 0}, {"abcdefg", "hijklmno", 0}},
    };
    // Equal lengths on both sides, then the last byte or the split differs.
    for (std::size_t length : {0u, 1u, 6u, 7u, 8u, 12u, 13u, 14u, 15u, 16u, 17u, 40u, 256u, 300u}) {
        out.push_back({{"", text(length), 0}, {"", text(length), 0}});
        // The same bytes on opposite sides of the split: different keys, except for length 0,
        // where both are empty.
        out.push_back({{text(length), "", 0}, {"", text(length), 0}});
        // Length 0 has no last byte to change, and length - 1 would wrap round.
        if (length > 0) {
            std::string other = text(length);
            other.back() = 'b';
            out.push_back({{"", text(length), 0}, {"", other, 0}});
            // The x adds a byte to the total, so lengths 7 and 14 here test 8 and 15 bytes with a
            // split that is not at the start.
            out.push_back({{"x", text(length), 0}, {"x", other, 0}});
            out.push_back({{"1", text(length - 1), 0}, {"", "1" + text(length - 1), 0}});
        }
    }
    // Lengths that agree in their low byte only.
    out.push_back({{"", text(1), 0}, {"", text(257), 0}});
    // 276 is 20 + 256, and the leading bytes agree too, so only the full length tells the two
    // apart.
    out.push_back({{"", text(20), 0}, {"", text(276), 0}});
    out.push_back({{text(20), text(3), 0}, {text(276), text(3), 0}});
    return out;
}

TEST(KeyScan, SameAgreesWithSameKeyInBothForms) {
    for (const auto& [a, b] : pairs()) {
        const MemberKeyList left{a}, right{b};
        const bool expected = sameKey(a, b);
        // One long key on either side rules out the narrow form for both, as the two scans must be
        // packed alike.
        const bool wideNeeded = KeyScan::needsWide(left) || KeyScan::needsWide(right);
        for (bool wide : {false, true}) {
            if (!wide && wideNeeded) continue;
            const KeyScan l(left, wide), r(right, wide);
            EXPECT_EQ(l.same(0, r, 0), expected)
                << a.firstKey << "/" << a.secondKey << " vs " << b.firstKey << "/" << b.secondKey
                << " wide " << wide;
            // Asked the other way round too, since the answer must not depend on which scan holds
            // the record.
            EXPECT_EQ(r.same(0, l, 0), expected);
        }
    }
}

// All keys of the pairs in one list, some more than once, as Append sees it.
MemberKeyList mixedList(bool shortOnly) {
    MemberKeyList keys;
    for (int round = 0; round < 3; ++round) {
        for (const auto& [a, b] : pairs()) {
            for (const MemberKey& key : {a, b}) {
                // Keeps keys of up to 7 bytes in all, so that one long key does not bar the whole
                // list from the narrow form. The three rounds give each key at least three places.
                if (shortOnly && key.firstKey.size() + key.secondKey.size() > 7) continue;
                keys.push_back(key);
            }
        }
    }
    return keys;
}

TEST(KeyScan, MarkEqualMarksWhatSameKeyMarks) {
    for (bool shortOnly : {true, false}) {
        const MemberKeyList keys = mixedList(shortOnly);
        for (bool wide : {false, true}) {
            if (!wide && KeyScan::needsWide(keys)) continue;
            const KeyScan scan(keys, wide);
            for (std::size_t c = 0; c < keys.size(); ++c) {
                // Whole vectors are compared, so a mark set on record c itself or on one before it
                // fails as well.
                std::vector<unsigned char> marks(keys.size(), 0), expected(keys.size(), 0);
                // A mark already set stays set.
                if (c + 2 < keys.size()) marks[c + 2] = expected[c + 2] = 1;
                for (std::size_t b = c + 1; b < keys.size(); ++b) {
                    if (sameKey(keys[c], keys[b])) expected[b] = 1;
                }
                // For the last record the range starts at its end and is empty, and nothing may be
                // marked.
                scan.markEqual(c, c + 1, keys.size(), marks.data());
                ASSERT_EQ(marks, expected) << "record " << c << " wide " << wide;
            }
        }
    }
}

TEST(KeyScan, FindFirstFindsTheFirstEqualRecord) {
    for (bool shortOnly : {true, false}) {
        const MemberKeyList source = mixedList(shortOnly);
        MemberKeyList target = source;
        // The two added keys are in no source record, so npos is expected for them from every
        // start.
        target.push_back({"none", "such", 0});
        target.push_back({"", "absent key longer than sixteen bytes", 0});
        for (bool wide : {false, true}) {
            if (!wide && (KeyScan::needsWide(source) || KeyScan::needsWide(target))) continue;
            const KeyScan t(target, wide), s(source, wide);
            // The short list repeats after 57 records, so 70 lies in its second copy: matches
            // before it must be passed over, while the third copy still holds every key.
            for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{70}}) {
                for (std::size_t c = 0; c < target.size(); ++c) {
                    std::size_t expected = KeyScan::npos;
                    for (std::size_t f = from; f < source.size(); ++f) {
                        if (sameKey(target[c], source[f])) {
                            expected = f;
                            break;
                        }
                    }
                    ASSERT_EQ(t.findFirst(c, s, from), expected)
                        << "record " << c << " from " << from << " wide " << wide;
                }
            }
        }
    }
}

TEST(KeyScan, EmptyListsFindNothing) {
    const MemberKeyList none, one{{"1", "600000", 0}};
    const KeyScan empty(none), single(one);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(single.findFirst(0, KeyScan(none, false), 0), KeyScan::npos);
    // A start equal to the size is allowed and finds nothing, although the only record would
    // match.
    EXPECT_EQ(single.findFirst(0, single, 1), KeyScan::npos);
    EXPECT_EQ(single.findFirst(0, single, 0), 0u);
}

}  // namespace
}  // namespace cobranth
