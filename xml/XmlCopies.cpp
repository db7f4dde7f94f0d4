#include "xml/XmlCopies.h"

#include <new>
#include <utility>

#include "file/FreshMemory.h"
#include "xml/XmlBytes.h"
#include "xml/XmlCopyForm.h"
#include "xml/XmlTree.h"

namespace cobranth {

struct XmlCopies::Scratch {
    std::vector<std::string> names;
    std::vector<xml::AttributeCursor::Found> found;
};

XmlCopies::XmlCopies(std::string_view name, std::vector<std::string> attributes,
                     OtherAttributes others)
    : name_(name), attributes_(std::move(attributes)), others_(others),
      scratch_(std::make_unique<Scratch>()) {
    valid_ = xml::validName(name_);
    for (std::size_t i = 0; valid_ && i < attributes_.size(); ++i) {
        valid_ = xml::validName(attributes_[i]);
        for (std::size_t j = 0; valid_ && j < i; ++j) valid_ = attributes_[j] != attributes_[i];
    }
}

XmlCopies::~XmlCopies() = default;
XmlCopies::XmlCopies(XmlCopies&&) noexcept = default;
XmlCopies& XmlCopies::operator=(XmlCopies&&) noexcept = default;

void XmlCopies::reserveFor(const XmlDocument& source, XmlNode parent, int first,
                           const std::vector<unsigned char>& leaveOut) {
    const xml::Tree& s = *source.impl_;
    if (!s.live(parent.index_)) return;
    const xml::Node& node = s.nodes[parent.index_];
    std::size_t count = 0, bytes = 0;
    const std::uint32_t from = first > 1 ? static_cast<std::uint32_t>(first - 1) : 0;
    for (std::uint32_t i = from; i < node.childCount; ++i) {
        if (i - from < leaveOut.size() && leaveOut[i - from] != 0) continue;
        ++count;
        const xml::Node& child = s.nodes[s.children(node)[i]];
        bytes += name_.size() + child.savedAttrs;
        for (std::uint32_t a = 0; a < child.attrCount; ++a) {
            const xml::Attr& attr = s.attrs[child.attrFirst + a];
            bytes += 4 + attr.name.len + attr.value.len;  // ` name="value"`
        }
    }
    try {
        starts_.reserve(starts_.size() + count);
        bytes_.reserve(bytes_.size() + bytes);
        // The copies fill it next: its pages mapped in one go.
        mapFreshPages(bytes_.data() + bytes_.size(), bytes_.capacity() - bytes_.size());
    } catch (const std::bad_alloc&) {
        // Room is a hint: the copies grow as they come.
    }
}

namespace {

// The length of the save form of the copy of `node` when it is the front of
// the element's saved run: the element holds all its attributes in the run,
// `attributes` first and in that order, and every value copied goes as it
// stands (no byte a given value writes as a reference). 0 when it is not.
std::size_t runPrefixToCopy(const xml::Tree& s, const xml::Node& node,
                            const std::vector<std::string>& attributes, OtherAttributes others,
                            const std::vector<std::string>& leftOut) {
    if (node.attrCount != 0) return 0;
    const std::string_view run = s.savedAttributes(node);
    // The run is ` name="value"` repeated: names hold no '=', values no '"'.
    std::uint8_t classes = 0;
    std::size_t at = 0;
    for (const std::string& name : attributes) {
        std::size_t close = xml::valueInRun(run, at, name);
        if (close == std::string_view::npos) return 0;
        for (; run[close] != '"'; ++close) classes |= xml::classOf(run[close]);
        at = close + 1;
    }
    if (others == OtherAttributes::CopyAfter) {
        while (at < run.size()) {
            const std::size_t equals = run.find('=', at);
            // One left out: the copy is made attribute by attribute instead.
            const std::string_view name = run.substr(at + 1, equals - at - 1);
            for (const std::string& out : leftOut)
                if (name == out) return 0;
            std::size_t close = equals + 2;
            for (; run[close] != '"'; ++close) classes |= xml::classOf(run[close]);
            at = close + 1;
        }
    }
    return (classes & xml::kEscaped) == 0 ? at : 0;
}

}  // namespace

bool XmlCopies::add(const XmlDocument& source, XmlNode from) {
    if (!valid_) return false;
    const xml::Tree& s = *source.impl_;
    const std::size_t start = bytes_.size();
    try {
        starts_.reserve(starts_.size() + 1);
        bytes_ += name_;
        const std::size_t prefix =
            s.live(from.index_)
                ? runPrefixToCopy(s, s.nodes[from.index_], attributes_, others_, leftOut_)
                : 0;
        if (prefix != 0) {
            bytes_.append(s.savedAttributes(s.nodes[from.index_]).data(), prefix);
        } else {
            if (others_ == OtherAttributes::CopyAfter) {
                xml::listedThenOthers(s, from.index_, attributes_, scratch_->names);
                std::vector<std::string>& names = scratch_->names;
                for (const std::string& out : leftOut_) {
                    for (std::size_t i = attributes_.size(); i < names.size(); ++i) {
                        if (names[i] == out) {
                            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
                            break;
                        }
                    }
                }
            }
            const std::vector<std::string>& names =
                others_ == OtherAttributes::CopyAfter ? scratch_->names : attributes_;
            const std::size_t plainSize = xml::findCopies(s, from.index_, names, scratch_->found);
            xml::appendCopies(bytes_, names, scratch_->found, plainSize);
        }
    } catch (const std::bad_alloc&) {
        bytes_.resize(start);
        return false;
    }
    starts_.push_back(start);  // room was taken above
    return true;
}

}  // namespace cobranth
