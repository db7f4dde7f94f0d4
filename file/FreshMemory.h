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

}  // namespace cobranth
