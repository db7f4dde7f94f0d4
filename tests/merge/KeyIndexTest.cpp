// The key index against plain nested scans written here: for random pools
// with duplicates, empty and missing keys, leading elements, long keys and
// keys that share a prefix or only their concatenation, the index finds the
// same first positions, and Append, Intersection and Difference keep and
// delete exactly the children the nested scans say, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "merge/KeyIndex.h"
#include "merge/MemberKey.h"
#include "merge/SourceMembers.h"
#include "merge/appendMembers.h"
#include "merge/intersectOrSubtract.h"
#include "pool/loadPoolCatalogue.h"
#include "support/PoolFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

using testing::Attributes;
using testing::Node;
using Key = std::pair<std::string, std::string>;

// Every expectation here comes from a slow scan or a short table written out by hand, and the
// index or the operation built on it must give the same answer. Three tests work on key lists
// alone: single inserts and finds, the batched calls against the single ones, and a fixed list of
// awkward splits. The last one builds random target and source pools, runs each operation on
// parsed documents and compares the serialised target with a file made from expectedChildren. Both
// files of that comparison come from memberNode and fileOf, so they can differ only in which
// children are there and in what form.
constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// Texts that make equal and nearly equal keys likely: shared prefixes, the
// same concatenation split elsewhere, lengths on both sides of 7, 8, 14, 16
// and 256 bytes, and lengths that agree in their low byte only.
std::vector<std::string> texts() {
    std::vector<std::string> out = {"",     "1",      "12",      "a",        "ab",
                                    "bc",   "c",      "abc",     "600000",   "60000",
                                    "6000", "600001", "SH60000", "SH600000", "SH6000000"};
    // Each length gives three texts: all k, the last byte changed, and both end bytes changed. A
    // comparison that skips the first or the last bytes would take two of them for equal. Lengths
    // 20 and 276 share the low byte 20, as 276 is 256 + 20.
    for (std::size_t length : {7u, 8u, 13u, 14u, 15u, 16u, 17u, 20u, 40u, 256u, 257u, 276u}) {
        std::string text(length, 'k');
        out.push_back(text);
        text.back() = 'm';
        out.push_back(text);
        text.front() = 'm';
        out.push_back(text);
    }
    // Length 1 has the same low byte as 257.
    out.push_back(std::string(1, 'k'));
    // With these, a long key can be split in several ways: 20 k's and abc, 20 k's with ab and then
    // c, or the whole text and an empty second half.
    out.push_back(std::string(20, 'k') + "abc");
    out.push_back(std::string(20, 'k') + "ab");
    return out;
}

// A seeded engine, so a failing round comes back when the test is run again with the same build.
struct Random {
    explicit Random(unsigned seed) : engine(seed) {}
    // Gives 0 to n - 1. n must be at least 1, since 0 - 1 wraps round to the largest size_t.
    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    }
    const std::string& pick(const std::vector<std::string>& from) {
        return from[below(from.size())];
    }
    std::mt19937 engine;
};

// A key list drawn from a few texts, so that many keys repeat.
std::vector<Key> randomKeys(Random& random, std::size_t n) {
    const std::vector<std::string> all = texts();
    std::vector<std::string> few;
    // One to eight texts make at most 64 different pairs. With a single text all keys of the list
    // are equal.
    const std::size_t kinds = 1 + random.below(8);
    for (std::size_t k = 0; k < kinds; ++k) few.push_back(random.pick(all));
    std::vector<Key> keys;
    for (std::size_t i = 0; i < n; ++i) keys.emplace_back(random.pick(few), random.pick(few));
    return keys;
}

// Keeps the order, so position i in the result is position i in the vector and the scans'
// positions can be compared directly with those of the index.
MemberKeys memberKeys(const std::vector<Key>& keys) {
    MemberKeys out;
    for (const Key& key : keys) out.append(key.first, key.second);
    return out;
}

TEST(KeyIndex, FirstPositionsAgreeWithANestedScan) {
    Random random(20240105);
    for (int round = 0; round < 400; ++round) {
        const std::vector<Key> keys = randomKeys(random, random.below(60));
        const MemberKeys list = memberKeys(keys);
        KeyIndex index(list);
        // Keys go in from the front, so the first of several equal keys is the one held. For the
        // keys X, Y, X the answers are 0, 1, 0. The scan needs no end check, as it stops at i at
        // the latest.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::size_t first = 0;
            while (keys[first] != keys[i]) ++first;
            ASSERT_EQ(index.insert(i), first) << "round " << round << " key " << i;
        }
        // Found again from another list, also for keys it does not hold.
        const std::vector<Key> probes = randomKeys(random, 20);
        const MemberKeys probeList = memberKeys(probes);
        for (std::size_t j = 0; j < probes.size(); ++j) {
            std::size_t first = 0;
            while (first < keys.size() && keys[first] != probes[j]) ++first;
            ASSERT_EQ(index.find(probeList, j), first < keys.size() ? first : KeyIndex::npos)
                << "round " << round << " probe " << j;
        }
    }
}

// The batched calls, which hash keys ahead, answer what the single ones
// answer, in order, over ranges that start anywhere and are shorter and
// longer than the distance they look ahead.
TEST(KeyIndex, BatchedCallsAgreeWithSingleOnes) {
    Random random(20261226);
    for (int round = 0; round < 300; ++round) {
        const std::vector<Key> keys = randomKeys(random, random.below(40));
        const MemberKeys list = memberKeys(keys);
        // The start may equal the size, which makes an empty range. Keys before the start are
        // never inserted and so are never found: for X, Y, X with start 1 the answers are 1 and 2,
        // not 0.
        const std::size_t start = keys.empty() ? 0 : random.below(keys.size() + 1);
        KeyIndex single(list), batched(list);
        std::vector<std::size_t> expected, actual;
        for (std::size_t i = start; i < keys.size(); ++i) expected.push_back(single.insert(i));
        // The check on i requires the callbacks to come in order without a gap; the comparison
        // after the loop also catches a call too few.
        batched.insertEach(start, keys.size(), [&](std::size_t i, std::size_t held) {
            EXPECT_EQ(i, start + actual.size());
            actual.push_back(held);
        });
        ASSERT_EQ(actual, expected) << "round " << round;

        // These probes go against indexes that hold only the keys from start on, so a key that
        // stands only before start must come back as npos from both.
        const std::vector<Key> probes = randomKeys(random, random.below(30));
        const MemberKeys probeList = memberKeys(probes);
        expected.clear();
        actual.clear();
        for (std::size_t j = 0; j < probes.size(); ++j) expected.push_back(single.find(probeList, j));
        batched.findEach(probeList, 0, probes.size(),
                         [&](std::size_t, std::size_t found) { actual.push_back(found); });
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

TEST(KeyIndex, SplitAndLengthMatter) {
    const std::vector<Key> keys = {{"a", "bc"},
                                   {"ab", "c"},
                                   {"", "abc"},
                                   {"abc", ""},
                                   {"", ""},
                                   {"", "a"},
                                   {"a", ""},
                                   {"ab", "c"},
                                   {"", ""},
                                   {std::string(300, 'x'), std::string(2, 'y')},
                                   {std::string(300, 'x') + "y", "y"}};
    const MemberKeys list = memberKeys(keys);
    KeyIndex index(list);
    // Only two keys repeat: the second ab, c is held at 1 and the second empty pair at 4. The last
    // two keys are the same 302 bytes when joined, split after 300 and after 301, and stay apart
    // as 9 and 10.
    const std::size_t expected[] = {0, 1, 2, 3, 4, 5, 6, 1, 4, 9, 10};
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(index.insert(i), expected[i]) << i;
    // The first probe shares its first half with key 3, and the second differs from the empty pair
    // by one space. Neither may be found.
    const MemberKeys none = memberKeys({{"abc", "x"}, {"", " "}});
    EXPECT_EQ(index.find(none, 0), KeyIndex::npos);
    EXPECT_EQ(index.find(none, 1), KeyIndex::npos);
    const MemberKeys empty;
    EXPECT_EQ(KeyIndex(empty).find(list, 0), KeyIndex::npos);
}

// ---- the operations on random pools

struct Member {
    std::string name;
    // What the nested scans compare. In DzhStatePool the first half is always empty, because only
    // the second is written, as the label.
    Key key;
    bool keyMissing;  // the attributes are absent, which reads as empty
    std::string tag;  // the other attributes' value, to tell children apart
};

// Builds a child as it stands in a file or, with asCopy, as Append writes it into the target:
// named stk whatever its name was, and with the key attributes present but empty where the source
// had none. The order of the attributes counts, since files are compared by bytes.
Node memberNode(PoolFormat format, const Member& m, bool asCopy) {
    Attributes attributes;
    const auto add = [&](const char* name, const std::string& value) {
        attributes.emplace_back(name, value);
    };
    if (format == Tdx) {
        if (!m.keyMissing || asCopy) {
            add("setcode", m.key.first);
            add("code", m.key.second);
        }
        for (const char* name : {"indate", "intime", "inprice", "income", "now", "rise", "volume"})
            add(name, m.tag);
    } else {
        add("p", m.tag);
        add("t", m.tag);
        if (!m.keyMissing || asCopy) add("label", m.key.second);
    }
    return Node{asCopy ? "stk" : m.name, attributes, {}, {}};
}

std::vector<Member> randomPool(Random& random, PoolFormat format, const std::string& side) {
    const std::vector<Key> keys = randomKeys(random, random.below(24));
    std::vector<Member> pool;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // About one member in eight has no key attributes. The tag is the side and the position,
        // such as t0 or s3, so the bytes show which of several members with equal keys was kept.
        Member m{"stk", keys[i], random.below(8) == 0, side + std::to_string(i)};
        if (format == Dzh) m.key.first.clear();
        // A missing key has to equal one that is present but empty, so the scans see the same
        // empty pair for both.
        if (m.keyMissing) m.key = Key{};
        // A first child of another name is a leading element in TdxStatePool.
        if (i == 0 && random.below(2) == 0) m.name = "lead";
        pool.push_back(std::move(m));
    }
    return pool;
}

// One pool per file, which runOperation relies on when it looks for a single catalogue row and
// uses one path for both documents.
std::string fileOf(PoolFormat format, const std::vector<Node>& children) {
    Node pool{
        "pool", {{"id", "1"}, {"type", testing::stateType(format)}, {"text", "p"}}, children, {}};
    return testing::layoutFile(format, {pool});
}

std::vector<Node> nodes(PoolFormat format, const std::vector<Member>& pool) {
    std::vector<Node> out;
    for (const Member& m : pool) out.push_back(memberNode(format, m, false));
    return out;
}

// In DzhStatePool a first child named lead is an ordinary member, so this is false there.
bool leading(PoolFormat format, const std::vector<Member>& pool) {
    return format == Tdx && !pool.empty() && pool[0].name != "stk";
}

// What each operation must leave, by nested scans over the keys.
std::vector<Node> expectedChildren(PoolFormat format, MergeOperation operation,
                                   const std::vector<Member>& target,
                                   const std::vector<Member>& source) {
    std::vector<Node> out;
    if (operation == MergeOperation::Append) {
        std::vector<std::pair<Node, Key>> all;
        // The target's leading element is in this list with its key. Being first it is kept, and a
        // later child with an equal key is dropped because of it. The target's own repeats go as
        // well: X, Y, X with Y, Z from the source leaves X, Y, Z.
        for (const Member& m : target) all.emplace_back(memberNode(format, m, false), m.key);
        for (std::size_t j = leading(format, source) ? 1 : 0; j < source.size(); ++j)
            all.emplace_back(memberNode(format, source[j], true), source[j].key);
        for (std::size_t i = 0; i < all.size(); ++i) {
            bool earlier = false;
            for (std::size_t e = 0; e < i; ++e) earlier = earlier || all[e].second == all[i].second;
            if (!earlier) out.push_back(all[i].first);
        }
        return out;
    }
    // An empty source leaves the target as it is, even for Intersection. A source with nothing but
    // a leading element is not empty: Intersection then drops all members.
    if (target.empty() || source.empty()) return nodes(format, target);
    for (std::size_t c = 0; c < target.size(); ++c) {
        // Both operations drop the target's leading element, whatever its key.
        if (c == 0 && leading(format, target)) continue;
        bool inSource = false;
        for (std::size_t j = leading(format, source) ? 1 : 0; j < source.size(); ++j)
            inSource = inSource || source[j].key == target[c].key;
        // Intersection keeps the members found in the source and Difference the others. Repeats
        // stay: from X, X, Y with source X, Intersection leaves X, X and Difference leaves Y.
        if (inSource == (operation == MergeOperation::Intersection))
            out.push_back(memberNode(format, target[c], false));
    }
    return out;
}

// The operation on the pool of each document, in memory, as a run makes it.
bool runOperation(PoolFormat format, XmlDocument& target, const XmlDocument& source,
                  MergeOperation operation) {
    PoolCatalogue catalogue;
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(target, filler, format);
    if (catalogue.rowCount() != 1) return false;
    const XmlNode targetPool = target.find(catalogue.row(1).poolPath);
    // The path was read from the target's catalogue. It fits the source too, as fileOf lays out
    // both in the same way.
    const XmlNode sourcePool = source.find(catalogue.row(1).poolPath);
    SourceMembers members(format);
    if (!takeSourceMembers(source, sourcePool, format, operation, members)) return false;
    if (operation == MergeOperation::Append) {
        int added = 0, removed = 0;
        return appendNewMembers(target, targetPool, members, format, added, removed);
    }
    // The same early exit as in expectedChildren. It counts children and not members, so a leading
    // element alone is enough to go on.
    if (target.childCount(targetPool) < 1 || members.children < 1) return true;
    PoolChange change;
    return intersectOrSubtractKeys(target, targetPool, members.keys, members.leading, format,
                                   operation, change);
}

TEST(KeyIndex, OperationsKeepWhatNestedScansKeep) {
    Random random(7);
    for (int round = 0; round < 300; ++round) {
        for (PoolFormat format : {Tdx, Dzh}) {
            const std::vector<Member> target = randomPool(random, format, "t");
            const std::vector<Member> source = randomPool(random, format, "s");
            for (MergeOperation operation : {MergeOperation::Append, MergeOperation::Intersection,
                                             MergeOperation::Difference}) {
                SCOPED_TRACE("round " + std::to_string(round) + " operation " +
                             std::to_string(static_cast<int>(operation)));
                // Parsed anew for each operation, because the one before has changed its target
                // document.
                XmlDocument targetDocument, sourceDocument;
                ASSERT_TRUE(targetDocument.openBytes(fileOf(format, nodes(format, target))));
                ASSERT_TRUE(sourceDocument.openBytes(fileOf(format, nodes(format, source))));
                ASSERT_TRUE(runOperation(format, targetDocument, sourceDocument, operation));
                StringSink sink;
                ASSERT_TRUE(targetDocument.serialise(sink));
                ASSERT_EQ(sink.bytes,
                          fileOf(format, expectedChildren(format, operation, target, source)));
            }
        }
    }
}

}  // namespace
}  // namespace cobranth
