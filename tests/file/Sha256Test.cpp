// SHA-256 against the standard's published examples, and the same digest
// however the bytes are handed over in pieces (the save hashes as it writes).
#include <gtest/gtest.h>

#include <string>

#include "file/Sha256.h"

namespace cobranth {
namespace {

// The digest is 64 lower-case hex digits, the form toHex has to give for the comparison to hold.
struct Vector {
    std::string message;
    const char* digest;
};

TEST(Sha256, PublishedVectors) {
    // The lengths are 0, 3, 56, 112 and 1000000 bytes. At 56 the padding spills into a second
    // block; a million is exactly 15625 blocks, so its padding fills one of its own.
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnop"
         "qrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(toHex(sha256(v.message)), v.digest) << v.message.size() << " bytes";
    }
}

// Lengths around the block (64) and the padding's edge (55/56), cut at every place.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    // Padding takes at least 9 bytes, a marker and an 8-byte length: 55 + 9 fills one block
    // exactly, 56 needs a second. 119 and 120 are the same edge one block later.
    for (std::size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 200}) {
        std::string bytes;
        // 37 is odd, so no byte value repeats within 256 bytes and a lost or swapped byte shows.
        for (std::size_t i = 0; i < length; ++i) bytes += char(i * 37 + 11);
        Sha256Digest whole = sha256(bytes);
        // The cuts at 0 and at the full length hand update an empty piece, which must change
        // nothing.
        for (std::size_t cut = 0; cut <= length; ++cut) {
            Sha256 hash;
            hash.update(std::string_view(bytes).substr(0, cut));
            hash.update(std::string_view(bytes).substr(cut));
            EXPECT_EQ(hash.finish(), whole) << length << " cut at " << cut;
        }
        Sha256 byteByByte;
        for (char c : bytes) byteByByte.update(std::string_view(&c, 1));
        EXPECT_EQ(byteByByte.finish(), whole) << length;
    }
}

TEST(Sha256, AnyChangedByteChangesTheDigest) {
    std::string bytes(300, 'x');
    Sha256Digest original = sha256(bytes);
    // Offsets 0, 37 and so on to 296 touch each of the five blocks.
    for (std::size_t i = 0; i < bytes.size(); i += 37) {
        std::string changed = bytes;
        changed[i] = 'y';
        EXPECT_NE(sha256(changed), original) << i;
    }
    EXPECT_NE(sha256(bytes + '\0'), original);
}

TEST(Sha256, ResetStartsOver) {
    Sha256 hash;
    // Leaves a part-filled block and a count of 4 bytes, both of which reset must drop.
    hash.update("junk");
    hash.reset();
    hash.update("abc");
    EXPECT_EQ(toHex(hash.finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace cobranth
