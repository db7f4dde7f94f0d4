#pragma once
// New content for a save, made while it is written: what the writer of a
// document hands the file layer, and what the file layer feeds the
// temporary file from.
#include <cstddef>
#include <cstdint>

namespace cobranth {

// Where FileContent puts its bytes: the temporary file of a save.
class ContentSink {
public:
    virtual ~ContentSink() = default;
    // False when the bytes could not be written; the content then stops.
    virtual bool write(const char* data, std::size_t size) = 0;
};

// New content made while it is written, so that a save needs no buffer of
// its size: `writeTo` hands every byte to the sink, in pieces, in order.
class FileContent {
public:
    virtual ~FileContent() = default;
    // How many bytes writeTo gives, known before the first is made.
    virtual std::uint64_t size() const = 0;
    // False when the sink failed or the bytes could not be made.
    virtual bool writeTo(ContentSink& sink) = 0;
};

}  // namespace cobranth
