/*
 * Gathers output in a buffer that drain writes out when it is full, on a flush and at destruction.
 * The first failure is remembered, and later drains drop their bytes and report failure.
 */
#include "cli/StandardOutput.h"

#include <cerrno>
#include <cstring>

namespace cobranth::cli {

StandardOutput::StandardOutput() { setp(buffer_, buffer_ + kBufferBytes); }

StandardOutput::~StandardOutput() { drain(); }

bool StandardOutput::drain() {
    const char* next = pbase();
    const char* end = pptr();
    // After a failure the rest is dropped: nobody can read it any more.
    while (!failed_ && next < end) {
        const long n = writeToStandardOutput(next, static_cast<std::size_t>(end - next));
        if (n > 0) {
            // A write may take only part of the bytes; the loop goes on with the rest.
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
    // A call with eof only asks for room, so no byte is stored.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

int StandardOutput::sync() { return drain() ? 0 : -1; }

}  // namespace cobranth::cli
