#include "cli/StandardOutput.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cobranth::cli {

namespace {

// Descriptor 1 as the C runtime has it: on Windows _write keeps the console's
// text mode (LF written as CR LF), as the output has always been written.
long writeSome(const char* bytes, std::size_t count) {
#ifdef _WIN32
    constexpr std::size_t kMaxChunk = 1u << 30;
    return _write(1, bytes, static_cast<unsigned>(count < kMaxChunk ? count : kMaxChunk));
#else
    return static_cast<long>(write(1, bytes, count));
#endif
}

}  // namespace

StandardOutput::StandardOutput() { setp(buffer_, buffer_ + kBufferBytes); }

StandardOutput::~StandardOutput() { drain(); }

bool StandardOutput::drain() {
    const char* next = pbase();
    const char* end = pptr();
    // After a failure the rest is dropped: nobody can read it any more.
    while (!failed_ && next < end) {
        const long n = writeSome(next, static_cast<std::size_t>(end - next));
        if (n > 0) {
            next += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            failed_ = true;
            failure_ = n < 0 ? std::strerror(errno) : "nothing was written";
        }
    }
    setp(buffer_, buffer_ + kBufferBytes);
    return !failed_;
}

StandardOutput::int_type StandardOutput::overflow(int_type ch) {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

int StandardOutput::sync() { return drain() ? 0 : -1; }

}  // namespace cobranth::cli
