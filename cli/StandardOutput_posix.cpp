/*
 * Makes one write call on descriptor 1, leaving short writes and retries to the caller.
 */
#include <unistd.h>

#include "cli/StandardOutput.h"

namespace cobranth::cli {

long writeToStandardOutput(const char* bytes, std::size_t count) {
    return static_cast<long>(write(1, bytes, count));
}

void passStandardOutputBytesThrough() {}

}  // namespace cobranth::cli
