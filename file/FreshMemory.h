#pragma once
// Memory about to be filled at once, as a whole file's bytes or a tree sized
// for it are: its pages are mapped in one system call rather than by one
// fault each on first touch.
#include <algorithm>
#include <cstddef>

namespace cobranth {

// Maps the whole pages of [begin, begin + size), memory the caller owns and
// writes next; a hint only (nothing where the system has no such call, or
// below the size where a single call pays).
void mapFreshPages(void* begin, std::size_t size);

// Room for `size` elements in an emptied string or vector that may still
// hold an earlier fill's memory: kept when large enough, else given back
// before the larger is taken, so that the two are never held at once.
// `filledBefore` is how many elements the earlier fill wrote; returned is
// how many of the room's first elements that leaves in pages already mapped
// (0 for new memory), which need no mapping again: asking the system to map
// pages it has mapped still walks every one of them.
template <class Container>
std::size_t reuseOrRenewRoom(Container& emptied, std::size_t size, std::size_t filledBefore = 0) {
    if (emptied.capacity() < size) {
        Container().swap(emptied);
        filledBefore = 0;
    }
    emptied.reserve(size);
    return std::min(filledBefore, emptied.capacity());
}

}  // namespace cobranth
