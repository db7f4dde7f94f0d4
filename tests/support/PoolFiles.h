#pragma once
// Pool files of both formats for the tests, written in the saved form of
// XmlDocument (declaration, CR LF, one tab per level), so a test compares a
// target file after a run with the exact bytes it must hold.
//
// Pool children are written compactly: children separated by "|", each child
// an element name followed by name=value attributes in order, e.g.
// "lead title=L | stk setcode=0 code=000001". Values go into the file as
// written (so "&amp;" or "&#54;" are references there). A word without "="
// that names an alias stands for that alias's child.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pool/PoolFormat.h"

namespace cobranth::testing {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct Child {
    std::string name;
    Attributes attributes;
};
using Children = std::vector<Child>;

inline std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

inline std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::string_view w : splitOn(text, ' ')) {
        if (!w.empty()) out.push_back(w);
    }
    return out;
}

// A full member of the format: identifying attributes as given, every other
// listed attribute `tag` so copies can be told apart.
inline std::string member(PoolFormat format, std::string_view firstKey, std::string_view secondKey,
                          std::string_view tag) {
    std::string t(tag);
    if (format == PoolFormat::DzhStatePool) {
        return "stk p=" + t + " t=" + t + " label=" + std::string(secondKey);
    }
    std::string text = "stk setcode=" + std::string(firstKey) + " code=" + std::string(secondKey);
    for (const char* name : {"indate", "intime", "inprice", "income", "now", "rise", "volume"}) {
        text += std::string(" ") + name + "=" + t;
    }
    return text;
}

// Aliases used by the tables: L, M leading elements; a..e members; a2, b2, c2
// the same stocks with other values; a_sz the code of a in another market;
// E the copy of a child that carries none of the listed attributes.
inline std::map<std::string, std::string, std::less<>> aliases(PoolFormat format) {
    std::map<std::string, std::string, std::less<>> m;
    m["L"] = "lead title=L";
    m["M"] = "lead title=M";
    const char* codes[] = {"600001", "600002", "000003", "300004", "688005"};
    const char* letters[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        m[letters[i]] = member(format, "1", codes[i], letters[i]);
        m[std::string(letters[i]) + "2"] =
            member(format, "1", codes[i], std::string(letters[i]) + "2");
    }
    m["a_sz"] = member(format, "0", codes[0], "sz");
    m["E"] = format == PoolFormat::DzhStatePool
                 ? "stk p= t= label="
                 : "stk setcode= code= indate= intime= inprice= income= now= rise= volume=";
    return m;
}

inline Children children(PoolFormat format, std::string_view compact) {
    const auto known = aliases(format);
    Children out;
    if (words(compact).empty()) return out;
    for (std::string_view part : splitOn(compact, '|')) {
        std::vector<std::string_view> w = words(part);
        if (w.size() == 1 && w[0].find('=') == std::string_view::npos) {
            auto alias = known.find(w[0]);
            if (alias != known.end()) {
                Children expanded = children(format, alias->second);
                out.insert(out.end(), expanded.begin(), expanded.end());
                continue;
            }
        }
        Child child;
        child.name = std::string(w.at(0));
        for (std::size_t i = 1; i < w.size(); ++i) {
            std::size_t eq = w[i].find('=');
            child.attributes.emplace_back(std::string(w[i].substr(0, eq)),
                                          std::string(w[i].substr(eq + 1)));
        }
        out.push_back(std::move(child));
    }
    return out;
}

// One element of a file. `content`, when not empty, is written verbatim as
// the element's whole content instead of its children (text, grandchildren:
// markup that is not in saved form, for tests that only read).
struct Node {
    std::string name;
    Attributes attributes;
    std::vector<Node> children;
    std::string content;
};

inline Node element(std::string name, Attributes attributes = {}, std::vector<Node> children = {}) {
    return Node{std::move(name), std::move(attributes), std::move(children), {}};
}

inline void emit(const Node& node, int depth, std::string& out) {
    out += "\r\n";
    out.append(static_cast<std::size_t>(depth), '\t');
    out += "<" + node.name;
    for (const auto& [name, value] : node.attributes) out += " " + name + "=\"" + value + "\"";
    if (!node.content.empty()) {
        out += ">" + node.content + "</" + node.name + ">";
        return;
    }
    if (node.children.empty()) {
        out += "/>";
        return;
    }
    out += ">";
    for (const Node& child : node.children) emit(child, depth + 1, out);
    out += "\r\n";
    out.append(static_cast<std::size_t>(depth), '\t');
    out += "</" + node.name + ">";
}

inline std::string savedForm(const Node& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"gb18030\"?>";
    emit(root, 0, out);
    return out;
}

// "状态池" in GBK.
inline constexpr const char* kStatePoolCaption = "\xD7\xB4\xCC\xAC\xB3\xD8";

// The "type" of a state pool of the format.
inline const char* stateType(PoolFormat format) {
    return format == PoolFormat::TdxStatePool ? "8" : "200";
}

inline Node withChildren(Node pool, const Children& kids) {
    for (const Child& c : kids) pool.children.push_back(Node{c.name, c.attributes, {}, {}});
    return pool;
}

inline Node poolNode(const char* id, const char* type, const Children& kids) {
    return withChildren(
        Node{"pool", {{"id", id}, {"type", type}, {"text", kStatePoolCaption}}, {}, {}}, kids);
}

// A file of the format's layout whose pool table holds `pools`, with one
// element beside the table, so a test sees that nothing outside a pool changes:
//   TdxStatePool: root > head > (note, cells > pools)
//   DzhStatePool: root > (cells > pools, note)
inline std::string layoutFile(PoolFormat format, std::vector<Node> pools) {
    Node cells{"cells", {}, std::move(pools), {}};
    Node note{"note", {{"v", "1"}}, {}, {}};
    Node root{"root", {}, {}, {}};
    if (format == PoolFormat::TdxStatePool) {
        root.children.push_back(Node{"head", {}, {note, cells}, {}});
    } else {
        root.children.push_back(cells);
        root.children.push_back(note);
    }
    return savedForm(root);
}

// NodePath of pool k (from 1) in a layoutFile.
inline std::string poolPath(PoolFormat format, int pool) {
    return std::string(format == PoolFormat::TdxStatePool ? "@1/@1/@2/@" : "@1/@1/@") +
           std::to_string(pool);
}

// Two state pools and a pool of another type behind them.
inline std::string poolFile(PoolFormat format, const Children& pool1, const Children& pool2 = {}) {
    const char* type = stateType(format);
    return layoutFile(format, {poolNode("1", type, pool1), poolNode("2", type, pool2),
                               poolNode("3", "1", children(format, "stk setcode=1 code=999999"))});
}

// One state pool per count, pool k with id k and caption "pool" k, holding
// that many members whose codes name the tag, the pool and the member
// ("S2.1"), so a merged file shows where its members came from; every 通达信
// pool starts with a leading element (not counted).
inline std::string numberedPoolsFile(PoolFormat format, const std::string& tag,
                                     const std::vector<int>& memberCounts) {
    std::vector<Node> pools;
    for (std::size_t k = 1; k <= memberCounts.size(); ++k) {
        const std::string id = std::to_string(k);
        Node pool{"pool", {{"id", id}, {"type", stateType(format)}, {"text", "pool" + id}}, {}, {}};
        if (format == PoolFormat::TdxStatePool) pool.children.push_back(Node{"lead", {}, {}, {}});
        for (int m = 1; m <= memberCounts[k - 1]; ++m) {
            const std::string code = tag + id + "." + std::to_string(m);
            pool = withChildren(std::move(pool), children(format, member(format, "1", code, "x")));
        }
        pools.push_back(std::move(pool));
    }
    return layoutFile(format, std::move(pools));
}

}  // namespace cobranth::testing
