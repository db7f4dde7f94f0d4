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
// escaped. No operation throws; failures are results.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file/AtomicFile.h"
#include "file/Sha256.h"
#include "xml/ByteSink.h"
#include "xml/XmlStatus.h"

namespace cobranth {

namespace xml {
struct Document;
}  // namespace xml

// What XmlDocument::copyAttributes does with the attributes of the source
// element that are not among the names it is given.
enum class OtherAttributes {
    Leave,      // not copied
    CopyAfter,  // copied behind the named ones, in the source element's order
};

// One element of a document, resolved once: an index into its tree. It stays
// valid, and names the same element, through inserts and deletes of other
// elements, until the element itself is deleted or the document is closed or
// opened again (an element replaced by replaceChildren: it names the copy in
// its place). Null when a lookup found nothing; every operation on a null
// (or stale) node gives its failure value.
class XmlNode {
public:
    XmlNode() = default;
    explicit operator bool() const { return index_ != kNone; }
    bool operator==(XmlNode other) const { return index_ == other.index_; }
    bool operator!=(XmlNode other) const { return index_ != other.index_; }

private:
    friend class XmlDocument;
    friend class XmlCopies;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    explicit XmlNode(std::uint32_t index) : index_(index) {}
    std::uint32_t index_ = kNone;
};

class XmlCopies;

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Drops any tree, reads the whole file. True if it parses completely, else the document stays
    // empty. The memory an earlier open of this document took is reused (close gives it back),
    // so a caller that reads one file after another takes fresh memory only where a file needs
    // more than the one before.
    bool open(const std::filesystem::path& file);
    // The same, keeping for takeBytesAsRead the file's bytes exactly as read,
    // before any conversion (what an undo must put back), without a copy of
    // them beside the tree. One read, so the bytes are those of the tree and
    // of fileStamp().
    bool openKeepingBytes(const std::filesystem::path& file);
    // After a successful openKeepingBytes, whatever was edited since: the
    // file's bytes as read, and the document is closed (its tree held them).
    // False, `bytes` untouched, when the document was not opened so.
    bool takeBytesAsRead(std::string& bytes);
    // Every open from now on calls `pause` with the share of the file parsed,
    // about every 4 MB of it (never for a smaller file), so that a window
    // keeps repainting while a large file is read. It may throw to end the
    // open; the document is then empty. Empty: no pauses.
    void pauseWhileReading(std::function<void(double)> pause);
    // The same parse on bytes already in memory (tests, fuzzing).
    bool openBytes(std::string_view bytes);
    // The next open takes room for `elements` more elements than the file
    // holds, for a caller that will add them: the tree then does not grow
    // by copying itself, holding itself twice for a moment.
    void roomForElements(std::size_t elements);
    // Whole document in save form, crash-safe. False if empty or the file cannot be written (target
    // untouched).
    bool save(const std::filesystem::path& file, const SaveOptions& options = {});
    // The bytes `save` would write. False, nothing written, if the document is empty.
    bool serialise(ByteSink& sink, const SaveOptions& options = {}) const;
    // How many bytes serialise and save would write, counted without building
    // them (one pass over the elements); 0 if the document is empty. A save
    // over kMaxFileBytes fails with TooLarge before anything is built.
    std::uint64_t savedSize(const SaveOptions& options = {}) const;
    // When the saved form is over kMaxFileBytes only for its indent, one more
    // per level (it would fit without): the document's deepest level, as
    // XmlError::nestingLevels of such a save gives it; else 0.
    std::size_t nestingOverTheLimit(const SaveOptions& options = {}) const;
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

    // The same through resolved elements, for loops over many children: each
    // call is O(1) in the number of siblings (attribute lookups scan the
    // element's own attributes).
    XmlNode find(std::string_view path) const;  // null if the path fails
    int childCount(XmlNode parent) const;       // 0 for null
    // Child `position` (from 1) of `parent`; null outside 1..childCount.
    XmlNode child(XmlNode parent, int position) const;
    std::string elementName(XmlNode node) const;  // decoded; empty for null
    bool getAttribute(XmlNode node, std::string_view name, std::string& value) const;
    // getAttribute for each of `names` in one pass over the element's
    // attributes, fastest when asked in the order the element holds them:
    // `values[i]` gets the decoded value of names[i] and `found[i]` 1, or an
    // empty value and 0 where it has none. All 0 for a null node.
    void getAttributes(XmlNode node, const std::vector<std::string>& names,
                       std::vector<std::string>& values, std::vector<unsigned char>& found) const;
    // getAttributes without copies where none is needed: `values[i]` views
    // the decoded value of names[i], in the document's own bytes when
    // decoding changes nothing, else in `decoded[i]`, and `found[i]` is 1;
    // an empty view and 0 where the element has none. The views stay valid
    // until the document or `decoded` changes. All 0 for a null node.
    void getAttributeViews(XmlNode node, const std::vector<std::string>& names,
                           std::vector<std::string_view>& values,
                           std::vector<std::string>& decoded,
                           std::vector<unsigned char>& found) const;
    // The common case of getAttributeViews in one pass: true when `node`
    // has exactly the attributes `names`, in that order, none written with
    // a reference, and then `values[i]` views the value of names[i] in the
    // document's bytes. False otherwise (`values` unspecified): ask
    // getAttributeViews then.
    bool getExactAttributeViews(XmlNode node, const std::vector<std::string>& names,
                                std::vector<std::string_view>& values) const;
    // The same for the first attributes only, as a member's key is read:
    // true when `node`'s saved run starts with `names`, in that order, none
    // written with a reference, whatever follows them (an element never
    // holds a name twice); `values` as above. False otherwise.
    bool getLeadingAttributeViews(XmlNode node, const std::vector<std::string>& names,
                                  std::vector<std::string_view>& values) const;
    bool setAttribute(XmlNode node, std::string_view name, std::string_view value);
    // Appends a new last child; the new element, or null on failure.
    XmlNode insertChild(XmlNode parent, std::string_view name, std::string_view text);
    // Sets attribute `name` on `to` to the value that attribute has on `from`
    // of `source` (empty when it has none). References that reading leaves
    // undecoded (numeric ones, other named ones) are kept exactly as the source
    // holds them; every other character as getAttribute/setAttribute would
    // carry it. False, nothing changed, if `to` is null or has `name` already.
    bool copyAttribute(XmlNode to, const XmlDocument& source, XmlNode from, std::string_view name);
    // copyAttribute for each of `names` in list order, in one pass: the same
    // attributes in the same order with the same values as those single
    // copies. With CopyAfter, every other attribute of `from` follows, in
    // the order `from` holds them, each copied the same way. False, nothing
    // changed, if `to` is null, a name is no name or comes twice, or `to` has
    // one of them already.
    bool copyAttributes(XmlNode to, const XmlDocument& source, XmlNode from,
                        const std::vector<std::string>& names,
                        OtherAttributes others = OtherAttributes::Leave);
    // Appends the copies `copies` holds as the last children of `parent`, in
    // their order, except each copy i whose leaveOut[i] is not 0 (marks past
    // the end count as 0). Takes the copies' bytes over, without copying them
    // when this document holds no added bytes yet; `copies` is empty after.
    // False, nothing changed, if `parent` is null or the copies do not fit.
    bool insertCopies(XmlNode parent, XmlCopies& copies,
                      const std::vector<unsigned char>& leaveOut = {});
    // Replaces the children of `parent` from position `first` on with the
    // copies, in order, taking their bytes over as insertCopies does: each
    // replaced child and its subtree go, and its slot takes the copy at its
    // place, so the child's handle names that copy from then on; children
    // past the copies are deleted, copies past the children come behind.
    // What the children of a cleared element and then the copies would use
    // twice is used once. The number of children replaced or deleted, or -1,
    // nothing changed, if `parent` is null or the copies do not fit.
    int replaceChildren(XmlNode parent, int first, XmlCopies& copies);
    // Deletes, in one pass, every child i of `parent` (from 1) whose
    // marks[i - 1] is not 0; marks past the end count as 0. The kept children
    // keep their order. Returns how many were deleted.
    int deleteMarkedChildren(XmlNode parent, const std::vector<unsigned char>& marks);

    // The file `open` read, as it was when read; invalid after openBytes.
    const FileStamp& fileStamp() const;

    // Why the last open or save failed (status Ok after a success).
    const XmlError& lastError() const;

private:
    friend class XmlCopies;
    // The copies' bytes behind this document's and room for `newNodes`
    // elements; `base` receives where the bytes start. False, nothing
    // changed, when they do not fit.
    bool takeCopyBytes(XmlCopies& copies, std::size_t newNodes, std::size_t& base);
    // Copy i (its bytes from `base`, the copies' bytes ending at `end`) as a
    // child of `parent`: in element `slot`, or when kNone a new last child
    // (room taken).
    void placeCopy(const XmlCopies& copies, std::size_t i, std::size_t base, std::size_t end,
                   std::uint32_t parent, std::uint32_t slot);
    std::unique_ptr<xml::Document> impl_;
};

}  // namespace cobranth
