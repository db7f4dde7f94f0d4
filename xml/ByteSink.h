#pragma once
// Where serialised bytes go: a string in tests, a buffer before the atomic write.
#include <cstddef>
#include <string>

namespace cobranth {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* data, std::size_t size) = 0;
};

class StringSink final : public ByteSink {
public:
    void write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

}  // namespace cobranth
