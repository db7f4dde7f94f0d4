#include <fcntl.h>
#include <io.h>

#include "cli/StandardOutput.h"

namespace cobranth::cli {

// Descriptor 1 as the C runtime has it: _write keeps the console's text mode
// (LF written as CR LF), as the output has always been written.
long writeToStandardOutput(const char* bytes, std::size_t count) {
    constexpr std::size_t kMaxChunk = 1u << 30;
    return _write(1, bytes, static_cast<unsigned>(count < kMaxChunk ? count : kMaxChunk));
}

void passStandardOutputBytesThrough() { _setmode(1, _O_BINARY); }

}  // namespace cobranth::cli
