#pragma once
// What must hold for any input bytes, shared by the libFuzzer entry and the
// test that replays the inputs the fuzzer once tripped over
// (tests/fixtures/xml/fuzz). Either the open fails with a reason, or the tree
// saves to bytes that open again and save to themselves, also after a few
// edits through paths; the count of saved bytes matches them, and attributes
// copied out of it mean what they meant. Returns "" when all holds, else what
// failed.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XmlCopies.h"
#include "xml/XmlDocument.h"

namespace cobranth::fuzz {

namespace detail {

inline bool serialise(const XmlDocument& doc, std::string& out, const SaveOptions& form = {}) {
    StringSink sink;
    if (!doc.serialise(sink, form)) return false;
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

// Up to `most` attribute names as the input writes them: the bytes before
// each of its first '=' back to a space or markup byte.
inline std::vector<std::string> namesBeforeEquals(std::string_view input, std::size_t most) {
    std::vector<std::string> names;
    for (std::size_t at = input.find('='); at != std::string_view::npos && names.size() < most;
         at = input.find('=', at + 1)) {
        std::size_t start = at;
        while (start > 0 &&
               std::string_view(" \t\r\n<>\"'/=&").find(input[start - 1]) == std::string_view::npos)
            --start;
        if (start < at) names.emplace_back(input.substr(start, at - start));
    }
    return names;
}

// copyAttribute from `source` onto new elements: the copy reads back as the
// source does, and without a reference left undecoded in it (no '&' after
// reading) it is held exactly as setAttribute(getAttribute(...)) holds it.
inline std::string copiesKeepTheirMeaning(const XmlDocument& source, std::string_view input) {
    XmlDocument copies, viaSet, withReferences;
    copies.openBytes("<t/>");
    viaSet.openBytes("<t/>");
    withReferences.openBytes("<t/>");
    std::vector<XmlNode> from{source.find("@1")};
    for (int k = 1; k <= 3; ++k) from.push_back(source.child(from[0], k));
    for (const std::string& name : namesBeforeEquals(input, 6)) {
        for (XmlNode node : from) {
            std::string value;  // stays empty when the source has none: so does the copy
            source.getAttribute(node, name, value);
            const bool plain = value.find('&') == std::string::npos;
            XmlDocument& into = plain ? copies : withReferences;
            const XmlNode to = into.insertChild(into.find("@1"), "c", "");
            const bool copied = into.copyAttribute(to, source, node, name);
            // setAttribute on a twin element tells whether `name` is a name at all.
            const XmlNode twin = viaSet.insertChild(viaSet.find("@1"), "c", "");
            if (copied != viaSet.setAttribute(twin, name, value))
                return "copyAttribute and setAttribute disagree on the name " + name;
            if (!plain) viaSet.deleteElement("@1/@" + std::to_string(viaSet.childCount("@1")));
            std::string back;
            if (copied && (!into.getAttribute(to, name, back) || back != value))
                return "a copied attribute reads back otherwise";
        }
    }
    std::string a, b;
    if (!serialise(copies, a) || !serialise(viaSet, b)) return "copies do not serialise";
    if (a != b) return "a copy without references differs from setAttribute(getAttribute())";
    if (!serialise(withReferences, a)) return "copies with references do not serialise";
    if (std::string why = reopens(a); !why.empty()) return "copies with references: " + why;
    return {};
}

// copyAttributes of up to nine names as the input writes them equals single
// copyAttribute calls of the same names: it succeeds when all of them do,
// with the same bytes, and otherwise changes nothing. Onto a new element, an
// element with an attribute already, and one that is not the last added;
// with the names as found (repeats included) and with each name once.
inline std::string batchCopiesEqualSingles(const XmlDocument& source, std::string_view input) {
    std::vector<std::string> asFound = namesBeforeEquals(input, 9), once;
    for (const std::string& name : asFound) {
        if (std::find(once.begin(), once.end(), name) == once.end()) once.push_back(name);
    }
    std::vector<XmlNode> from{source.find("@1"), XmlNode()};
    for (int k = 1; k <= 3; ++k) from.push_back(source.child(from[0], k));
    for (const std::vector<std::string>* names : {&asFound, &once}) {
        for (int target = 0; target < 3; ++target) {
            XmlDocument singles, batch;
            for (XmlDocument* doc : {&singles, &batch}) doc->openBytes("<t><o a=\"1\"/></t>");
            std::vector<XmlNode> ones, manys;
            for (XmlNode node : from) {
                XmlNode one = singles.insertChild(singles.find("@1"), "c", "");
                XmlNode many = batch.insertChild(batch.find("@1"), "c", "");
                if (target == 1) {
                    singles.setAttribute(one, "a", "1");
                    batch.setAttribute(many, "a", "1");
                } else if (target == 2) {
                    singles.insertChild(singles.find("@1"), "d", "");
                    batch.insertChild(batch.find("@1"), "d", "");
                }
                std::string before, after;
                if (!serialise(batch, before)) return "batch target does not serialise";
                bool all = true;
                for (const std::string& name : *names)
                    all = all && singles.copyAttribute(one, source, node, name);
                const bool copied = batch.copyAttributes(many, source, node, *names);
                if (copied != all) return "copyAttributes and single copies disagree on success";
                if (copied) continue;
                if (!serialise(batch, after) || after != before)
                    return "a failed copyAttributes changed the document";
                // The singles that did succeed are taken back for the comparison.
                singles.deleteElement(
                    "@1/@" + std::to_string(singles.childCount("@1") - (target == 2 ? 1 : 0)));
                batch.deleteElement("@1/@" +
                                    std::to_string(batch.childCount("@1") - (target == 2 ? 1 : 0)));
            }
            std::string a, b;
            if (!serialise(singles, a) || !serialise(batch, b)) return "copies do not serialise";
            if (a != b) return "copyAttributes differs from single copies";
        }
    }
    return {};
}

// Where a one-pass read (exact or leading) answers for an element, it reads
// what getAttributeViews reads, every name found; an exact answer is also a
// leading one. Names as the input writes them, all of them and each prefix,
// so that some ask exactly what an element has and some what it starts with.
inline std::string onePassReadsAgree(const XmlDocument& doc, std::string_view input) {
    const std::vector<std::string> asFound = namesBeforeEquals(input, 9);
    std::vector<XmlNode> nodes{doc.find("@1"), XmlNode()};
    for (int k = 1; k <= 3; ++k) nodes.push_back(doc.child(nodes[0], k));
    std::vector<std::string_view> exact, leading, views;
    std::vector<std::string> decoded;
    std::vector<unsigned char> found;
    const auto agree = [&](const std::vector<std::string>& names,
                           const std::vector<std::string_view>& read,
                           const char* which) -> std::string {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!found[i])
                return std::string("the ") + which + " read answered for a missing name " +
                       names[i];
            if (read[i] != views[i])
                return std::string("the ") + which + " read differs for " + names[i];
        }
        return {};
    };
    for (std::size_t n = 0; n <= asFound.size(); ++n) {
        const std::vector<std::string> names(asFound.begin(), asFound.begin() + n);
        for (XmlNode node : nodes) {
            const bool isExact = doc.getExactAttributeViews(node, names, exact);
            const bool isLeading = doc.getLeadingAttributeViews(node, names, leading);
            if (isExact && !isLeading) return "an exact read is not a leading one";
            if (!isLeading) continue;
            doc.getAttributeViews(node, names, views, decoded, found);
            std::string why = isExact ? agree(names, exact, "exact") : std::string();
            if (why.empty()) why = agree(names, leading, "leading");
            if (!why.empty()) return why;
        }
    }
    return {};
}

// Copies taken ahead (XmlCopies) of the root, its first children and a null
// element give what insertChild and copyAttributes give, with the others
// after and without, into a document with bytes of its own behind the file's.
inline std::string takenCopiesEqualBatchCopies(const XmlDocument& source, std::string_view input) {
    std::vector<std::string> names;
    for (const std::string& name : namesBeforeEquals(input, 9)) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::vector<XmlNode> from{source.find("@1"), XmlNode()};
    for (int k = 1; k <= 3; ++k) from.push_back(source.child(from[0], k));
    for (const OtherAttributes others : {OtherAttributes::CopyAfter, OtherAttributes::Leave}) {
        XmlCopies copies("c", names, others);
        XmlDocument taken, batch;
        for (XmlDocument* doc : {&taken, &batch}) doc->openBytes("<t><o a='\"'/></t>");
        bool added = true, copied = true;
        for (XmlNode node : from) {
            added = copies.add(source, node) && added;
            const XmlNode to = batch.insertChild(batch.find("@1"), "c", "");
            copied = batch.copyAttributes(to, source, node, names, others) && copied;
        }
        if (added != copied) return "taken copies and copyAttributes disagree on success";
        if (!added) continue;
        XmlCopies again("c", names, others);
        for (XmlNode node : from) again.add(source, node);
        if (!taken.insertCopies(taken.find("@1"), copies)) return "taken copies do not go in";
        std::string a, b;
        if (!serialise(taken, a) || !serialise(batch, b)) return "copies do not serialise";
        if (a != b) return "taken copies differ from copyAttributes";
        // The same copies in the places of children, from the second on.
        XmlDocument replaced;
        replaced.openBytes("<t><o a='\"'/><p><q/></p><r/></t>");
        if (replaced.replaceChildren(replaced.find("@1"), 2, again) != 2)
            return "copies do not replace children";
        if (!serialise(replaced, a)) return "replaced children do not serialise";
        XmlDocument expected;
        expected.openBytes("<t><o a='\"'/></t>");
        XmlCopies third("c", names, others);
        for (XmlNode node : from) third.add(source, node);
        expected.insertCopies(expected.find("@1"), third);
        if (!serialise(expected, b) || a != b) return "replaced children differ from new copies";
    }
    return {};
}

// The count of saved bytes agrees with what serialise writes, in two forms.
inline std::string countAgrees(const XmlDocument& doc, const std::string& saved) {
    if (doc.savedSize() != saved.size()) return "savedSize differs from the bytes written";
    SaveOptions other;
    other.indent = "  ";
    other.lineEnd = "\n";
    std::string bytes;
    if (!serialise(doc, bytes, other) || doc.savedSize(other) != bytes.size())
        return "savedSize differs from the bytes written with another indent";
    return {};
}

inline std::string trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace detail

namespace detail {

// A failed open: a reason of one line, and no tree left behind.
inline std::string failedOpenIsClean(const XmlDocument& doc) {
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

// Reads through paths and nodes: the root's name is a root step as good as
// "@1", and a step starting with '@' is a position, never a name.
inline std::string readsAgree(const XmlDocument& doc, int children) {
    const std::string rootName = doc.elementNameAt("@1");
    if (rootName.empty()) return "open document without a root name";
    int count = -1;
    if (!doc.tryChildCount("@1/", count) || count != children) return "\"@1/\" is not the root";
    if (rootName[0] != '@' && doc.childCount(rootName) != children)
        return "the root's name does not name the root";
    if (!doc.elementNameAt("@1/@" + std::to_string(children + 1)).empty())
        return "a position past the last child resolved";
    const XmlNode root = doc.find("@1");
    if (doc.childCount(root) != children) return "the root node counts other children";
    std::string value;
    for (int k = 1; k <= children && k <= 8; ++k) {
        const std::string path = "@1/@" + std::to_string(k);
        if (doc.elementNameAt(path).empty()) return "a child without a name";
        if (doc.child(root, k) != doc.find(path)) return "child() and find() disagree";
        doc.childCount(path + "/");
        doc.getAttribute(path, "id", value);
    }
    return {};
}

// Any bytes as a path, from the input's end: a failing path answers with the
// failure values, and whatever edit succeeds leaves a document that saves.
inline std::string probedPathIsSafe(const std::string& saved, std::string_view input) {
    XmlDocument probe;
    probe.openBytes(saved);
    const std::string_view path = input.substr(input.size() > 40 ? input.size() - 40 : 0);
    int kept = -7;
    const bool found = probe.tryChildCount(path, kept);
    if (!found && (kept != -7 || probe.childCount(path) != 0 || !probe.elementNameAt(path).empty()))
        return "a failing path gave a value";
    if (found && probe.elementNameAt(path).empty()) return "a found path has no name";
    probe.insertChild(path, "p", "t");
    probe.setAttribute(path, "p", "v");
    probe.deleteElement(path);
    std::string edited;
    if (!serialise(probe, edited)) return "probed document does not serialise";
    if (std::string why = reopens(edited); !why.empty()) return "after a probed path: " + why;
    return {};
}

}  // namespace detail

inline std::string checkXmlInput(std::string_view input) {
    using detail::reopens;
    using detail::serialise;
    XmlDocument doc;
    if (!doc.openBytes(input)) return detail::failedOpenIsClean(doc);

    std::string first;
    if (!serialise(doc, first)) return "serialise of an open document failed";
    if (std::string why = reopens(first); !why.empty()) return why;
    if (std::string why = detail::countAgrees(doc, first); !why.empty()) return why;
    if (std::string why = detail::copiesKeepTheirMeaning(doc, input); !why.empty()) return why;
    if (std::string why = detail::batchCopiesEqualSingles(doc, input); !why.empty()) return why;
    if (std::string why = detail::onePassReadsAgree(doc, input); !why.empty()) return why;
    if (std::string why = detail::takenCopiesEqualBatchCopies(doc, input); !why.empty()) return why;
    const int children = doc.childCount("@1");
    if (std::string why = detail::readsAgree(doc, children); !why.empty()) return why;
    if (std::string why = detail::probedPathIsSafe(first, input); !why.empty()) return why;

    // Edits with texts that need every reference, partly taken from the input.
    std::string value;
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
    if (std::string why = detail::countAgrees(doc, edited); !why.empty())
        return "after edits: " + why;
    XmlDocument again;
    again.openBytes(edited);
    const std::string moved = "@1/@" + std::to_string(children >= 1 ? children : 1);
    if (!again.getAttribute(moved, "v", value) || value != attrValue)
        return "the attribute changed in the save";
    return {};
}

}  // namespace cobranth::fuzz
