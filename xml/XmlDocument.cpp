// XmlDocument's entry points for whole documents: open, save, serialise,
// close, and the failure values. The work is in the parts: XmlParser,
// XmlWriter, XmlPath, XmlReads/XmlEdits over the tree of XmlTree.h.
#include "xml/XmlDocument.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "file/AtomicFile.h"
#include "text/XmlEncoding.h"
#include "xml/XmlParser.h"
#include "xml/XmlTree.h"
#include "xml/XmlWriter.h"

namespace cobranth {

namespace {

using Impl = xml::Document;

// A failure before any byte was parsed: the reason alone, line 0.
bool failWhole(Impl& d, XmlStatus status, std::string reason) {
    d.reset();
    d.error = XmlError{};
    d.error.status = status;
    d.error.reason = std::move(reason);
    return false;
}

// The line of byte `offset` of `bytes`, from 1. Line feeds are counted in
// the encoding's own units: in UTF-16 a 0x0A byte may be half of another
// character (U+4E0A is 0A 4E), in the ASCII-based encodings it never is.
std::size_t lineAt(std::string_view bytes, std::size_t offset, std::string_view encoding) {
    const std::size_t upTo = std::min(offset, bytes.size());
    const bool little = encoding == "UTF-16LE";
    if (!little && encoding != "UTF-16BE")
        return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + upTo, '\n'));
    std::size_t line = 1;
    for (std::size_t p = 0; p + 1 < upTo; p += 2) {
        const char low = little ? bytes[p] : bytes[p + 1];
        const char high = little ? bytes[p + 1] : bytes[p];
        line += low == '\n' && high == '\0';
    }
    return line;
}

// A failure at a byte of the held bytes: its offset and line go with the reason.
bool failAt(Impl& d, XmlStatus status, std::size_t offset, std::string reason,
            std::string_view encoding = {}) {
    const std::size_t line = lineAt(d.held, offset, encoding);
    d.reset();
    d.error = XmlError{};
    d.error.status = status;
    d.error.offset = offset;
    d.error.line = line;
    d.error.reason = std::move(reason) + " at byte " + std::to_string(offset);
    return false;
}

bool failSave(Impl& d, XmlStatus status, std::string reason, std::string systemText = {}) {
    d.error = XmlError{status, 0, 0, std::move(reason), {}, std::move(systemText), {}, {}, 0};
    return false;
}

// The encoding step, exactly once, then the parse, on the bytes as read.
// With `keepAsRead`, the bytes as read stay for takeBytesAsRead: the held
// bytes themselves, or the originals of converted ones.
bool parseHeld(Impl& d, bool keepAsRead = false) {
    const text::XmlEncodingOutcome encoding =
        text::bytesAsGb18030(d.held, keepAsRead ? &d.asRead : nullptr);
    d.asReadIsHeld = keepAsRead && encoding.fate != text::XmlBytesFate::Converted;
    if (encoding.fate == text::XmlBytesFate::Unsupported) {
        failWhole(d, XmlStatus::UnsupportedEncoding, encoding.reason);
        d.error.encoding = encoding.encoding;
        return false;
    }
    if (encoding.fate == text::XmlBytesFate::Invalid) {
        failAt(d, XmlStatus::BadEncoding, encoding.offset, encoding.reason, encoding.encoding);
        d.error.encoding = encoding.encoding;
        return false;
    }
    if (d.held.size() > kMaxFileBytes)
        return failWhole(d, XmlStatus::TooLarge,
                         "converted to GB18030 the file is over the size limit of " +
                             std::to_string(kMaxFileBytes) + " bytes");
    xml::ParseFailure failure;
    if (!xml::parseTree(d, failure, &d.whileReading))
        return failAt(d, failure.status, failure.offset, failure.reason);
    d.loaded = true;
    return true;
}

// The one path of open and openBytes: `file` when given, else `bytes`.
bool openFrom(Impl& d, const std::filesystem::path* file, std::string_view bytes,
              bool keepAsRead = false) {
    // Room asked for by roomForElements is for this open only.
    struct RoomTaken {
        Impl& d;
        ~RoomTaken() { d.roomForMore = 0; }
    } roomTaken{d};
    // An open after an open reuses the memory the last one took (the bytes'
    // for the read, the tree's for the parse): fresh pages cost more than
    // reading or parsing into them. Bytes kept for a caller (an undo's) get
    // memory of their own size, and the old goes before they are read.
    std::string room;
    room.swap(d.held);
    if (keepAsRead || !file) std::string().swap(room);
    d.resetKeepingRoom();
    d.error = XmlError{};
    try {
        FileStamp stamp;
        if (file) {
            FileError why;
            if (!readWholeFile(*file, d.held, &why, &stamp, kMaxFileBytes, &room)) {
                failWhole(d, statusOfFileFailure(why.failure, false), why.reason);
                d.error.systemText = why.systemText;
                d.error.fileFailure = why.failure;
                return false;
            }
        } else {
            if (bytes.size() > kMaxFileBytes)
                return failWhole(d, XmlStatus::TooLarge,
                                 "input of " + std::to_string(bytes.size()) +
                                     " bytes is over the size limit of " +
                                     std::to_string(kMaxFileBytes));
            d.held.assign(bytes.data(), bytes.size());
        }
        if (!parseHeld(d, keepAsRead)) return false;
        d.stamp = stamp;
        d.keepsAsRead = keepAsRead;
        return true;
    } catch (const std::bad_alloc&) {
        return failWhole(d, XmlStatus::OutOfMemory, "out of memory");
    }
}

// The writer's output in chunks to a ByteSink.
class SinkOutput final : public xml::Output {
public:
    explicit SinkOutput(ByteSink& sink) : sink_(sink), buffer_(kChunk, '\0') { rewind(); }
    void finish() { flush(); }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    bool makeRoom(std::size_t size) override {
        flush();
        if (size > buffer_.size()) buffer_.resize(size);
        rewind();
        return true;
    }
    void flush() {
        const auto used = static_cast<std::size_t>(next_ - buffer_.data());
        if (used > 0) sink_.write(buffer_.data(), used);
        next_ = buffer_.data();
    }
    void rewind() {
        next_ = buffer_.data();
        end_ = next_ + buffer_.size();
    }
    ByteSink& sink_;
    std::string buffer_;
};

// The tree in save form as a save's content: made piece by piece into one
// reused buffer, each full buffer handed to the file (and to the digest and
// the caller's copy, when asked for) while it is still in the cache.
class TreeContent final : public FileContent, private xml::Output {
public:
    TreeContent(const xml::Tree& tree, const SaveOptions& options, std::uint64_t size)
        : tree_(tree), options_(options), size_(size) {
        if (options.written) options.written->reserve(static_cast<std::size_t>(size));
    }
    std::uint64_t size() const override { return size_; }
    // Memory running out stops the content, not the save's clean-up.
    bool writeTo(ContentSink& sink) override {
        try {
            sink_ = &sink;
            buffer_.reset(new char[kChunk]);
            room_ = kChunk;
            rewind();
            return xml::writeTree(tree_, options_, *this) && flush();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return false;
        }
    }
    Sha256Digest digest() { return sha_.finish(); }
    bool outOfMemory = false;

private:
    static constexpr std::size_t kChunk = std::size_t{1} << 18;
    bool makeRoom(std::size_t size) override {
        if (!flush()) return false;
        if (size > room_) {
            buffer_.reset(new char[size]);
            room_ = size;
        }
        rewind();
        return true;
    }
    bool flush() {
        const auto used = static_cast<std::size_t>(next_ - buffer_.get());
        next_ = buffer_.get();
        if (used == 0) return true;
        if (options_.writtenSha256) sha_.update(std::string_view(buffer_.get(), used));
        if (options_.written) options_.written->append(buffer_.get(), used);
        return sink_->write(buffer_.get(), used);
    }
    void rewind() {
        next_ = buffer_.get();
        end_ = next_ + room_;
    }
    const xml::Tree& tree_;
    const SaveOptions& options_;
    const std::uint64_t size_;
    ContentSink* sink_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t room_ = 0;
    Sha256 sha_;
};

}  // namespace


// Allocation failure is the one exception the standard library may raise here;
// every entry point turns it into its failure result.
XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

bool XmlDocument::open(const std::filesystem::path& file) { return openFrom(*impl_, &file, {}); }

void XmlDocument::roomForElements(std::size_t elements) { impl_->roomForMore = elements; }

bool XmlDocument::openKeepingBytes(const std::filesystem::path& file) {
    return openFrom(*impl_, &file, {}, true);
}

bool XmlDocument::takeBytesAsRead(std::string& bytes) {
    Impl& d = *impl_;
    if (!d.loaded || !d.keepsAsRead) return false;
    // The file's own bytes never change in the tree: edits add bytes behind them.
    bytes = std::move(d.asReadIsHeld ? d.held : d.asRead);
    d.reset();
    return true;
}

void XmlDocument::pauseWhileReading(std::function<void(double)> pause) {
    impl_->whileReading = std::move(pause);
}

bool XmlDocument::openBytes(std::string_view bytes) { return openFrom(*impl_, nullptr, bytes); }

std::uint64_t XmlDocument::savedSize(const SaveOptions& options) const {
    return xml::savedSize(*impl_, options);
}

// One count on a document that fits; two and a walk on one too large.
std::size_t XmlDocument::nestingOverTheLimit(const SaveOptions& options) const {
    if (options.indent.empty() || xml::savedSize(*impl_, options, kMaxFileBytes) <= kMaxFileBytes)
        return 0;
    SaveOptions flat = options;
    flat.indent.clear();
    if (xml::savedSize(*impl_, flat, kMaxFileBytes) > kMaxFileBytes) return 0;
    return xml::deepestLevel(*impl_);
}


bool XmlDocument::serialise(ByteSink& sink, const SaveOptions& options) const {
    try {
        if (!impl_->loaded) return false;
        // Counting first costs a walk over the elements, not over the bytes.
        sink.expect(static_cast<std::size_t>(xml::savedSize(*impl_, options)));
        SinkOutput out(sink);
        if (!xml::writeTree(*impl_, options, out)) return false;
        out.finish();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Sized first, so a save over the limit fails before anything is built and
// the file layer can check that exactly the counted bytes came.
bool XmlDocument::save(const std::filesystem::path& file, const SaveOptions& options) {
    Impl& d = *impl_;
    d.error = XmlError{};
    try {
        if (!d.loaded) return failSave(d, XmlStatus::NothingToSave, englishPhrase(XmlStatus::NothingToSave));
        const std::uint64_t size = xml::savedSize(d, options, kMaxFileBytes);
        if (size > kMaxFileBytes) {
            // A small file nested deep is no large file: the reason says what makes it large.
            const std::size_t levels = nestingOverTheLimit(options);
            if (levels == 0)
                return failSave(d, XmlStatus::TooLarge,
                                "the saved form of " + file.u8string() +
                                    " would be over the size limit of " +
                                    std::to_string(kMaxFileBytes) + " bytes");
            failSave(d, XmlStatus::TooLarge,
                     "cannot save " + file.u8string() + ": " + nestingTooDeepPhrase(levels));
            d.error.nestingLevels = levels;
            return false;
        }
        std::string kept;
        SaveOptions form = options;
        if (options.written) form.written = &kept;
        TreeContent content(d, form, size);
        FileError why;
        const FileStamp* expected =
            options.unchangedSince.valid ? &options.unchangedSince : nullptr;
        SaveWarning warning;
        const std::function<bool()>* stopAsked = options.stopAsked ? &options.stopAsked : nullptr;
        if (!writeFileAtomically(file, content, &why, expected, &warning, stopAsked)) {
            if (content.outOfMemory) return failSave(d, XmlStatus::OutOfMemory, englishPhrase(XmlStatus::OutOfMemory));
            failSave(d, statusOfFileFailure(why.failure, true), why.reason, why.systemText);
            d.error.otherFile = why.otherFile;
            d.error.fileFailure = why.failure;
            return false;
        }
        if (options.written) *options.written = std::move(kept);
        if (options.writtenSha256) *options.writtenSha256 = content.digest();
        if (options.warning) *options.warning = std::move(warning);
        return true;
    } catch (const std::bad_alloc&) {
        return failSave(d, XmlStatus::OutOfMemory, englishPhrase(XmlStatus::OutOfMemory));
    }
}

bool XmlDocument::close() {
    const bool had = impl_->loaded;
    impl_->reset();
    return had;
}

bool XmlDocument::isOpen() const { return impl_->loaded; }

const FileStamp& XmlDocument::fileStamp() const { return impl_->stamp; }

const XmlError& XmlDocument::lastError() const { return impl_->error; }

}  // namespace cobranth
