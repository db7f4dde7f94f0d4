#pragma once
// What must hold for any input bytes, shared by the libFuzzer entry and the
// test that replays the inputs the fuzzer once tripped over
// (tests/fixtures/xml/fuzz). Either the open fails with a reason, or the tree
// saves to bytes that open again and save to themselves, also after a few
// edits through paths. Returns "" when all holds, else what failed.
#include <string>
#include <string_view>

#include "xml/XmlDocument.h"

namespace cobranth::fuzz {

namespace detail {

inline bool serialise(const XmlDocument& doc, std::string& out) {
    StringSink sink;
    if (!doc.serialise(sink)) return false;
    out = std::move(sink.bytes);
    return true;
}

// Saved bytes must open again and save to themselves.
inline std::string reopens(const std::string& saved) {
    XmlDocument again;
    if (!again.openBytes(saved)) return "saved form does not open: " + again.lastError().reason;
    std::string second;
    if (!serialise(again, second)) return "reopened document does not serialise";
    if (second != saved) return "second save differs from the first";
    return {};
}

inline std::string trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace detail

inline std::string checkXmlInput(std::string_view input) {
    using detail::reopens;
    using detail::serialise;
    XmlDocument doc;
    if (!doc.openBytes(input)) {
        const XmlError& e = doc.lastError();
        if (e.status == XmlStatus::Ok) return "failed open reports Ok";
        if (e.reason.empty() || e.reason.find('\n') != std::string::npos)
            return "reason is not one line";
        if (doc.isOpen() || doc.childCount("@1") != 0 || !doc.elementNameAt("@1").empty())
            return "failed open left a tree";
        StringSink sink;
        if (doc.serialise(sink) || !sink.bytes.empty()) return "empty document serialised";
        return {};
    }

    std::string first;
    if (!serialise(doc, first)) return "serialise of an open document failed";
    if (std::string why = reopens(first); !why.empty()) return why;

    // Reads through paths: the root's name is a root step as good as "@1".
    const std::string rootName = doc.elementNameAt("@1");
    if (rootName.empty()) return "open document without a root name";
    const int children = doc.childCount("@1");
    int count = -1;
    if (!doc.tryChildCount("@1/", count) || count != children) return "\"@1/\" is not the root";
    // A step starting with '@' is a position, never a name.
    if (rootName[0] != '@' && doc.childCount(rootName) != children)
        return "the root's name does not name the root";
    if (!doc.elementNameAt("@1/@" + std::to_string(children + 1)).empty())
        return "a position past the last child resolved";
    std::string value;
    for (int k = 1; k <= children && k <= 8; ++k) {
        const std::string path = "@1/@" + std::to_string(k);
        if (doc.elementNameAt(path).empty()) return "a child without a name";
        doc.childCount(path + "/");
        doc.getAttribute(path, "id", value);
    }

    // Any bytes as a path, from the input's end: a failing path answers with
    // the failure values, and whatever edit succeeds leaves a document that saves.
    {
        XmlDocument probe;
        probe.openBytes(first);
        const std::string_view path = input.substr(input.size() > 40 ? input.size() - 40 : 0);
        int kept = -7;
        const bool found = probe.tryChildCount(path, kept);
        if (!found &&
            (kept != -7 || probe.childCount(path) != 0 || !probe.elementNameAt(path).empty()))
            return "a failing path gave a value";
        if (found && probe.elementNameAt(path).empty()) return "a found path has no name";
        probe.insertChild(path, "p", "t");
        probe.setAttribute(path, "p", "v");
        probe.deleteElement(path);
        std::string edited;
        if (!serialise(probe, edited)) return "probed document does not serialise";
        if (std::string why = reopens(edited); !why.empty()) return "after a probed path: " + why;
    }

    // Edits with texts that need every reference, partly taken from the input.
    const std::string piece(input.substr(0, 24));
    const std::string attrValue = "<&>\"'" + piece;
    const std::string text = detail::trimmed(piece + " &amp; ]]>");
    if (!doc.insertChild("@1", "fz", text)) return "insertChild on the root failed";
    const std::string mine = "@1/@" + std::to_string(children + 1);
    if (doc.elementNameAt(mine) != "fz") return "the inserted child is not last";
    if (!doc.setAttribute(mine, "v", attrValue)) return "setAttribute on a new child failed";
    if (doc.setAttribute(mine, "v", "again")) return "setAttribute repeated a name";
    if (!doc.getAttribute(mine, "v", value) || value != attrValue)
        return "the attribute does not read back";
    if (children >= 1) {
        doc.setAttribute("@1/@1", "fz", piece);
        if (!doc.deleteElement("@1/@1")) return "deleteElement of the first child failed";
        if (doc.childCount("@1") != children) return "delete did not move the siblings up";
    }
    if (doc.deleteElement("@1")) return "the root was deleted";

    std::string edited;
    if (!serialise(doc, edited)) return "edited document does not serialise";
    if (std::string why = reopens(edited); !why.empty()) return "after edits: " + why;
    XmlDocument again;
    again.openBytes(edited);
    const std::string moved = "@1/@" + std::to_string(children >= 1 ? children : 1);
    if (!again.getAttribute(moved, "v", value) || value != attrValue)
        return "the attribute changed in the save";
    return {};
}

}  // namespace cobranth::fuzz
