#include "file/FreshMemory.h"

namespace cobranth {

// Left to first touch: no call here was measured to map fresh heap pages for less.
void mapFreshPages(void*, std::size_t) {}

}  // namespace cobranth
