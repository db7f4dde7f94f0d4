// writeFileAtomically for content made while it is written: the bytes as
// they come, in pieces of any size; a content that fails, or gives another
// number of bytes than it said, leaves the target as it was and no
// temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file/AtomicFile.h"
#include "file/AtomicTestSupport.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::leftovers;
using testing::TempDir;

// `bytes` in pieces of the given sizes, round and round; it says it has
// `claimed` bytes and stops with a failure after `failAfter` pieces.
class Pieces final : public FileContent {
public:
    // The claimed size is kept apart from the bytes, so a test can make size() disagree with what
    // writeTo gives. The default failAfter is the largest size_t, a piece number no test reaches.
    // The sizes must hold at least one entry above zero: the piece number is taken modulo their
    // count, and zeros alone would never advance.
    Pieces(std::string bytes, std::vector<std::size_t> sizes, std::uint64_t claimed,
           std::size_t failAfter = static_cast<std::size_t>(-1))
        : bytes_(std::move(bytes)),
          sizes_(std::move(sizes)),
          claimed_(claimed),
          failAfter_(failAfter) {}
    std::uint64_t size() const override { return claimed_; }
    bool writeTo(ContentSink& sink) override {
        ++calls;
        std::size_t at = 0;
        for (std::size_t piece = 0; at < bytes_.size(); ++piece) {
            // Checked before the write, so 0 fails with nothing handed over, and 8 with pieces of
            // 65536 fails after 524288 bytes, half of 1 MiB.
            if (piece == failAfter_) return false;
            // The last piece is cut to what is left: 3 MiB in rounds of 0, 7 and 65536 is 47 full
            // rounds, then 0, 7 and 65200. A size of 0 still reaches the sink, as an empty write.
            const std::size_t size = std::min(sizes_[piece % sizes_.size()], bytes_.size() - at);
            if (!sink.write(bytes_.data() + at, size)) return false;
            at += size;
        }
        return true;
    }
    // Lets a test tell that writeTo was never entered.
    int calls = 0;

private:
    std::string bytes_;
    std::vector<std::size_t> sizes_;
    std::uint64_t claimed_;
    std::size_t failAfter_;
};

TEST(ContentWrite, TakesTheBytesInPiecesOfAnySize) {
    const std::string bytes = testing::patterned(3u << 20, 'p');
    const std::vector<std::size_t> cuts[] = {{1}, {0, 7, 65536}, {1u << 20}, {bytes.size()}};
    TempDir dir;
    const fs::path target = dir.file("pool.xml");
    for (const auto& sizes : cuts) {
        SCOPED_TRACE(sizes.size());
        // Put back each round, or the bytes of the round before would hide a save that wrote
        // nothing.
        testing::writeBytes(target, "old");
        Pieces content(bytes, sizes, bytes.size());
        FileError reason;
        EXPECT_TRUE(writeFileAtomically(target, content, &reason)) << reason.reason;
        EXPECT_TRUE(testing::readBytes(target) == bytes);
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
}

TEST(ContentWrite, ContentThatFailsOrMiscountsLeavesTheTargetAsItWas) {
    const std::string bytes = testing::patterned(1u << 20, 'q');
    struct Case {
        const char* name;
        std::uint64_t claimed;
        std::size_t failAfter;
    };
    // The first two claim the true size, so only the false from writeTo can stop the save. The
    // last two never fail of themselves; only the count gives them away, 1048576 bytes against a
    // claim of 1048577 or 1048575.
    const Case cases[] = {
        {"fails half way", bytes.size(), 8},
        {"fails before its first byte", bytes.size(), 0},
        {"gives fewer bytes than it said", bytes.size() + 1, static_cast<std::size_t>(-1)},
        {"gives more bytes than it said", bytes.size() - 1, static_cast<std::size_t>(-1)},
    };
    TempDir dir;
    const fs::path target = dir.file("pool.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeBytes(target, "before");
        Pieces content(bytes, {65536}, c.claimed, c.failAfter);
        FileError reason;
        EXPECT_FALSE(writeFileAtomically(target, content, &reason));
        EXPECT_EQ(reason.failure, FileFailure::WriteFailed);
        EXPECT_NE(reason.reason.find("pool.xml"), std::string::npos) << reason.reason;
        EXPECT_EQ(testing::readBytes(target), "before");
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
}

TEST(ContentWrite, ContentOverTheLimitIsRefusedBeforeAnyByteIsMade) {
    TempDir dir;
    const fs::path target = dir.file("pool.xml");
    testing::writeBytes(target, "before");
    // Holds one byte but claims one more than the limit, so the refusal can rest on size() alone.
    Pieces content("x", {1}, std::uint64_t{kMaxFileBytes} + 1);
    FileError reason;
    EXPECT_FALSE(writeFileAtomically(target, content, &reason));
    EXPECT_EQ(reason.failure, FileFailure::TooLarge);
    EXPECT_EQ(content.calls, 0);
    EXPECT_EQ(testing::readBytes(target), "before");
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace cobranth
