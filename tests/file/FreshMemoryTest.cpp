// reuseOrRenewRoom: what it says is mapped already decides where the next
// fill asks the system for pages, so too much would leave fresh pages to
// faults and past the memory would be a range that is not the room's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file/FreshMemory.h"

namespace cobranth {
namespace {

TEST(ReuseOrRenewRoom, CountsOnlyWhatAnEarlierFillWroteIntoMemoryItKeeps) {
    const struct {
        const char* what;
        std::size_t capacity, filledBefore, size;
        std::size_t mapped;
    } cases[] = {
        {"large enough: the earlier fill's elements", 1000, 600, 800, 600},
        {"large enough, the fill smaller than asked", 1000, 600, 400, 600},
        {"filled past the memory (a caller's slip)", 1000, 5000, 800, 1000},
        {"too small: renewed", 1000, 1000, 1001, 0},
        {"nothing held before", 0, 0, 500, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> room;
        room.reserve(c.capacity);
        const std::size_t mapped = reuseOrRenewRoom(room, c.size, c.filledBefore);
        EXPECT_GE(room.capacity(), c.size);
        EXPECT_TRUE(room.empty());
        EXPECT_EQ(mapped, c.mapped);
        EXPECT_LE(mapped, room.capacity());
    }
    std::string bytes(100000, 'x');
    const std::size_t filled = bytes.size();
    bytes.clear();
    EXPECT_EQ(reuseOrRenewRoom(bytes, 50000, filled), filled);
}

}  // namespace
}  // namespace cobranth
