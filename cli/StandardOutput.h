#pragma once
// The program's standard output as a stream that remembers why a write
// failed ("No space left on device", "Broken pipe"), so that the tool can
// say so and exit 1 instead of claiming a success nobody saw.
#include <cstddef>
#include <streambuf>
#include <string>

namespace cobranth::cli {

// One write(2)-like call on descriptor 1: the count written, or -1 with errno
// set (StandardOutput_win.cpp, StandardOutput_posix.cpp).
long writeToStandardOutput(const char* bytes, std::size_t count);

// From now on descriptor 1 writes every byte as it is: Windows' text mode
// (LF as CR LF) off; nothing to do elsewhere.
void passStandardOutputBytesThrough();

class StandardOutput final : public std::streambuf {
public:
    StandardOutput();
    ~StandardOutput() override;  // writes out what is still held
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The system's text for the first write that failed; "" while none has.
    const std::string& failure() const { return failure_; }

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    bool drain();

    static constexpr int kBufferBytes = 1 << 16;
    char buffer_[kBufferBytes];
    bool failed_ = false;
    std::string failure_;
};

}  // namespace cobranth::cli
