#pragma once
// Where serialised bytes go: a string in tests, a buffer before the atomic write.
#include <cstddef>
#include <string>

namespace cobranth {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* data, std::size_t size) = 0;
    // Told once, before the first write, how many bytes will follow in all, so
    // a sink that keeps them can make room in one go. A hint only.
    virtual void expect(std::size_t size) { (void)size; }
};

class StringSink final : public ByteSink {
public:
    void write(const char* data, std::size_t size) override { bytes.append(data, size); }
    void expect(std::size_t size) override { bytes.reserve(bytes.size() + size); }
    std::string bytes;
};

}  // namespace cobranth
