#pragma once
// Memory about to be filled at once, as a whole file's bytes or a tree sized
// for it are: its pages are mapped in one system call rather than by one
// fault each on first touch.
#include <cstddef>

namespace cobranth {

// Maps the whole pages of [begin, begin + size), memory the caller owns and
// writes next; a hint only (nothing where the system has no such call, or
// below the size where a single call pays).
void mapFreshPages(void* begin, std::size_t size);

// Room for `size` elements in an emptied string or vector that may still
// hold an earlier fill's memory: kept when large enough, else given back
// before the larger is taken, so that the two are never held at once.
template <class Container>
void reuseOrRenewRoom(Container& emptied, std::size_t size) {
    if (emptied.capacity() < size) Container().swap(emptied);
    emptied.reserve(size);
}

}  // namespace cobranth
