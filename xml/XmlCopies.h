#pragma once
// Copies of elements of one document, made before the document they go into
// is read: each copy's name and attributes in save form, back to back. The
// source can then be closed before the target is opened, so the two are
// never held at once, and XmlDocument::insertCopies takes the copies' bytes
// over without copying them again.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XmlDocument.h"

namespace cobranth {

class XmlCopies {
public:
    // Copies named `name` with empty text that carry `attributes` in list
    // order (empty where the copied element has none) and, with CopyAfter,
    // every other attribute of the copied element in its order: the
    // attributes copyAttributes gives a new element, with the same values.
    XmlCopies(std::string_view name, std::vector<std::string> attributes, OtherAttributes others);
    ~XmlCopies();
    XmlCopies(XmlCopies&&) noexcept;
    XmlCopies& operator=(XmlCopies&&) noexcept;

    // False when `name` or an attribute name is no name, or an attribute
    // comes twice: nothing can be added then.
    bool valid() const { return valid_; }
    // With CopyAfter: attributes of these names are not among the others
    // copied (an id that means something only in the copied element's file).
    void leaveOutOthers(std::vector<std::string> names) { leftOut_ = std::move(names); }
    // Room for copies of the children of `parent` from position `first` on,
    // but those `leaveOut` marks (by their place from `first`), taken once
    // instead of doubling as the copies come. Its pages are mapped at once,
    // so it must be room the copies will fill.
    void reserveFor(const XmlDocument& source, XmlNode parent, int first,
                    const std::vector<unsigned char>& leaveOut = {});
    // Adds a copy of `from` of `source` (a null `from` gives the attributes
    // empty). False, nothing added, when not valid or out of memory.
    bool add(const XmlDocument& source, XmlNode from);
    std::size_t size() const { return starts_.size(); }

private:
    friend class XmlDocument;
    struct Scratch;

    std::string name_;
    std::vector<std::string> attributes_;
    OtherAttributes others_;
    std::vector<std::string> leftOut_;
    bool valid_ = false;
    std::string bytes_;                // per copy: its name, then its attributes in save form
    std::vector<std::size_t> starts_;  // where each copy's bytes start
    std::unique_ptr<Scratch> scratch_;  // reused, so a loop of copies allocates nothing each
};

}  // namespace cobranth
