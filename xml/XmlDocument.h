#pragma once
// One XML file held in memory as a tree of elements, reached by NodePath.
//
// NodePath: steps joined by "/". The first step is the root: "@1" or the root's
// name. Each further step picks a child element: "@N" (N >= 1) the N-th child,
// otherwise the first child of that name, compared bytewise. An empty last step
// names the element before it ("@1/" is the root). Each "@N" step costs O(1).
//
// Everything is held in file form: GBK/GB18030 bytes, where a byte above 0x80
// and the next one are one character and never markup or "/". Values read out
// are decoded (&amp; &lt; &gt; &quot; &apos; and &quote;); values passed in are
// encoded. No operation throws; failures are results.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "xml/ByteSink.h"

namespace cobranth {

enum class XmlStatus {
    Ok,
    FileNotFound,      // no such file
    NotAFile,          // a directory or other non-regular entry
    ReadFailed,        // the file could not be read
    NoRoot,            // empty file, or no element at all
    BadMarkup,         // a construct that does not parse (stray '<', bad name, ...)
    Unterminated,      // the file ends inside a tag, comment, CDATA or reference
    UnclosedTag,       // an element is still open at the end of the file
    MismatchedTag,     // an end tag that does not match the open element
    ContentAfterRoot,  // a second root element or text after the root
    NothingToSave,     // save of an empty document
    WriteFailed,       // the file could not be written (see reason)
};

struct XmlError {
    XmlStatus status = XmlStatus::Ok;
    std::size_t offset = 0;  // byte offset in the input where parsing stopped
    std::string reason;      // one line for people, English, no trailing newline
};

// Save form. Callers keep the defaults; other values exist for completeness.
struct SaveOptions {
    std::string encoding = "gb18030";  // named in the declaration
    std::string lineEnd = "\r\n";
    std::string indent = "\t";
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Drops any tree, reads the whole file. True if it parses completely, else the document stays empty.
    bool open(const std::filesystem::path& file);
    // The same parse on bytes already in memory (tests, fuzzing).
    bool openBytes(std::string_view bytes);
    // Whole document in save form, crash-safe. False if empty or the file cannot be written (target untouched).
    bool save(const std::filesystem::path& file, const SaveOptions& options = {});
    // The bytes `save` would write. False, nothing written, if the document is empty.
    bool serialise(ByteSink& sink, const SaveOptions& options = {}) const;
    // Drops the tree and unsaved changes. False if no tree was held.
    bool close();
    bool isOpen() const;

    // Number of child elements; 0 if the path fails.
    int childCount(std::string_view path) const;
    // True and sets count; false leaves count alone.
    bool tryChildCount(std::string_view path, int& count) const;
    // Decoded element name; empty if the path fails.
    std::string elementNameAt(std::string_view path) const;
    // True and sets value (decoded); false (element or attribute missing) leaves it alone.
    bool getAttribute(std::string_view path, std::string_view name, std::string& value) const;
    // Appends the attribute last; false, nothing changed, if the path fails or the name exists.
    bool setAttribute(std::string_view path, std::string_view name, std::string_view value);
    // Appends a new element with that text and no attributes as the last child.
    bool insertChild(std::string_view path, std::string_view name, std::string_view text);
    // Removes the element and its subtree; later siblings move up one. Fails for the root.
    bool deleteElement(std::string_view path);

    // Why the last open or save failed (status Ok after a success).
    const XmlError& lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cobranth
