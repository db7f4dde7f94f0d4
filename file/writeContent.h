#pragma once
// Feeding a FileContent to the temporary file of a save, on both platforms.
// Private to file/.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file/FileContent.h"

namespace cobranth::atomic {

enum class ContentOutcome { Written, WriteFailed, NotMade };

// Feeds `content` to `writeAll(const char*, std::size_t)` (false on a system
// error, which the platform code keeps); NotMade when the content itself
// failed or gave another number of bytes than it said.
template <class WriteAll>
ContentOutcome writeContent(FileContent& content, WriteAll&& writeAll) {
    struct Sink final : ContentSink {
        explicit Sink(WriteAll& w) : writeAll(w) {}
        bool write(const char* data, std::size_t size) override {
            written += size;
            if (size == 0 || writeAll(data, size)) return true;
            failed = true;
            return false;
        }
        WriteAll& writeAll;
        std::uint64_t written = 0;
        bool failed = false;
    } sink(writeAll);
    const bool made = content.writeTo(sink);
    if (sink.failed) return ContentOutcome::WriteFailed;
    return made && sink.written == content.size() ? ContentOutcome::Written
                                                  : ContentOutcome::NotMade;
}

// The content of a buffer, for the whole-buffer save.
class BufferContent final : public FileContent {
public:
    explicit BufferContent(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool writeTo(ContentSink& sink) override { return sink.write(bytes_.data(), bytes_.size()); }

private:
    std::string_view bytes_;
};

}  // namespace cobranth::atomic
