#include "cli/Results.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/OutputText.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "xml/XmlBytes.h"

namespace cobranth::cli {

namespace {

// A file's text in a tab-separated listing: UTF-8, never a tab or line break.
std::string listed(const std::string& gbk, text::Gb18030Decoder& decoder) {
    std::string converted;
    return tabField(decoder.toUtf8Lenient(gbk, converted));
}

std::string jsonText(const std::string& gbk, text::Gb18030Decoder& decoder) {
    std::string converted;
    return jsonString(decoder.toUtf8Lenient(gbk, converted));
}

// jsonText appended to `out`, converted through `scratch` (reused) only when
// the text is not ASCII.
void appendJsonText(std::string& out, std::string_view gbk, text::Gb18030Decoder& decoder,
                    std::string& scratch) {
    appendJsonString(out, decoder.toUtf8Lenient(gbk, scratch));
}

// Bytes a JSON string takes as they stand: printable ASCII but for the quote
// and the backslash. Such a text is also the same in GB18030 and UTF-8.
bool jsonPlain(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') return false;
    }
    return true;
}

// Most pieces of a member's line are a few bytes long: copyBytes moves them
// without a call to memcpy each, which took more time than the rest of the line.
char* put(char* p, std::string_view bytes) { return xml::copyBytes(p, bytes.data(), bytes.size()); }

// `[`, the items one a line, `]`; an empty array on one line. Items are
// gathered and written a piece of about 64 KB at a time, not one by one.
class JsonArray {
public:
    explicit JsonArray(std::ostream& out) : out_(out) { pending_ = "["; }
    ~JsonArray() {
        pending_ += empty_ ? "]\n" : "\n]\n";
        flush();
    }
    JsonArray(const JsonArray&) = delete;
    JsonArray& operator=(const JsonArray&) = delete;
    void item(std::string_view object) { begin().append(object.data(), object.size()); }
    // The bytes to append the next item to, after its separator.
    std::string& begin() {
        if (pending_.size() >= kPiece) flush();
        pending_ += empty_ ? "\n  " : ",\n  ";
        empty_ = false;
        return pending_;
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 16;
    void flush() {
        out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        pending_.clear();
    }
    std::ostream& out_;
    std::string pending_;
    bool empty_ = true;
};

}  // namespace

void printPools(std::ostream& out, const PoolCatalogue& catalogue, bool json,
                text::Gb18030Decoder& decoder) {
    if (!json) {
        for (std::size_t k = 1; k <= catalogue.rowCount(); ++k) {
            const PoolRow& r = catalogue.row(k);
            out << k << '\t' << listed(r.poolPath, decoder) << '\t' << listed(r.poolId, decoder)
                << '\t' << listed(r.caption, decoder) << '\n';
        }
        return;
    }
    JsonArray array(out);
    for (std::size_t k = 1; k <= catalogue.rowCount(); ++k) {
        const PoolRow& r = catalogue.row(k);
        array.item("{\"row\": " + std::to_string(k) + ", \"id\": " + jsonText(r.poolId, decoder) +
                   ", \"type\": " + jsonText(r.poolType, decoder) +
                   ", \"caption\": " + jsonText(r.caption, decoder) +
                   ", \"element\": " + jsonText(r.elementName, decoder) +
                   ", \"path\": " + jsonText(r.poolPath, decoder) + "}");
    }
}

void printCount(std::ostream& out, int count, bool json) {
    if (json) {
        out << "{\"count\": " << count << "}\n";
    } else {
        out << count << '\n';
    }
}

void printMembers(std::ostream& out, PoolFormat format, const XmlDocument& document,
                  const std::string& poolPath, bool json, text::Gb18030Decoder& decoder) {
    const std::vector<std::string> attributes = memberAttributeList(format);
    std::vector<std::string> keys;
    for (const std::string& name : attributes) keys.push_back(jsonString(name) + ": ");
    // What stands around the values of a member that has every attribute:
    // `{"a": "`, `", "b": "`, ..., `"}`, so that its line is the values
    // with these between them.
    std::vector<std::string> joints(1, "{");
    for (const std::string& key : keys) {
        joints.back() += (joints.size() > 1 ? ", " : "") + key + '"';
        joints.emplace_back("\"");
    }
    joints.back() += '}';
    std::size_t jointsSize = 0;
    for (const std::string& joint : joints) jointsSize += joint.size();
    // `{`, the keys, the `, ` between them and `}` of a member's line.
    std::size_t plainLineSize = 2 + 2 * (attributes.size() > 0 ? attributes.size() - 1 : 0);
    for (const std::string& key : keys) plainLineSize += key.size();

    const XmlNode pool = document.find(poolPath);
    const int children = document.childCount(pool);
    // The members countPoolMembers counts.
    const int first = startsWithLeadingElement(format, document, pool) ? 2 : 1;
    std::optional<JsonArray> array;
    if (json) array.emplace(out);
    // Reused for every member: a member's attributes read in one pass, its line built in place.
    std::vector<std::string> values;
    std::vector<unsigned char> found;
    std::vector<std::string_view> views;
    std::string line, scratch;
    for (int i = first; i <= children; ++i) {
        const XmlNode member = document.child(pool, i);
        line.assign(json ? "{" : "");
        if (json) {
            // Most members hold every attribute, in the list's order, with
            // plain ASCII values: their line is the values with the fixed
            // pieces between them, in one pass over bytes whose size is known.
            if (document.getExactAttributeViews(member, attributes, views)) {
                std::size_t valuesSize = 0;
                bool plain = true;
                for (std::size_t a = 0; a < attributes.size() && plain; ++a) {
                    plain = jsonPlain(views[a]);
                    valuesSize += views[a].size();
                }
                if (plain) {
                    std::string& out = array->begin();
                    const std::size_t at = out.size();
                    out.resize(at + jointsSize + valuesSize);
                    char* p = put(out.data() + at, joints[0]);
                    for (std::size_t a = 0; a < attributes.size(); ++a)
                        p = put(put(p, views[a]), joints[a + 1]);
                    continue;
                }
            }
            document.getAttributeViews(member, attributes, views, values, found);
            // Else a member with plain ASCII values only still has its line
            // put together in one pass.
            std::size_t size = plainLineSize;
            bool plain = true;
            for (std::size_t a = 0; a < attributes.size() && plain; ++a) {
                plain = !found[a] || jsonPlain(views[a]);
                size += found[a] ? views[a].size() + 2 : 4;  // "value" or null
            }
            if (plain) {
                std::string& out = array->begin();
                const std::size_t at = out.size();
                out.resize(at + size);
                char* p = out.data() + at;
                *p++ = '{';
                for (std::size_t a = 0; a < attributes.size(); ++a) {
                    if (a) p = put(p, ", ");
                    p = put(p, keys[a]);
                    if (found[a]) {
                        *p++ = '"';
                        p = put(p, views[a]);
                        *p++ = '"';
                    } else {
                        p = put(p, "null");
                    }
                }
                *p = '}';
                continue;
            }
            for (std::size_t a = 0; a < attributes.size(); ++a) {
                if (a) line += ", ";
                line += keys[a];
                if (found[a]) {
                    appendJsonText(line, views[a], decoder, scratch);
                } else {
                    line += "null";
                }
            }
        } else {
            document.getAttributes(member, attributes, values, found);
            for (std::size_t a = 0; a < attributes.size(); ++a) {
                if (a) line += '\t';
                if (found[a]) line += listed(values[a], decoder);
            }
        }
        if (json) {
            line += '}';
            array->item(line);
        } else {
            out << line << '\n';
        }
    }
}

void printMerge(std::ostream& out, const MergeOutcome& result, bool json) {
    const int before = result.before.members;
    const int after = result.after.members;
    if (json) {
        out << "{\"before\": " << before << ", \"after\": " << after
            << ", \"added\": " << result.added << ", \"removed\": " << result.removed
            << ", \"repeats_before\": " << result.before.repeats()
            << ", \"repeats_after\": " << result.after.repeats()
            << ", \"saved\": " << (result.saved ? "true" : "false") << "}\n";
    } else if (result.saved) {
        out << after << '\n';
    } else {
        out << "before\t" << before << "\nafter\t" << after << "\nadded\t" << result.added
            << "\nremoved\t" << result.removed << '\n';
    }
}

void printCodes(std::ostream& out, const std::vector<StockCode>& codes, ExportForm form) {
    if (form != ExportForm::Json) {
        for (const StockCode& code : codes) {
            out << (form == ExportForm::Blk ? blockLine(code) + "\r\n" : prefixForm(code) + "\n");
        }
        return;
    }
    JsonArray array(out);
    for (const StockCode& code : codes) {
        array.item("{\"market\": " + jsonString(marketLetters(code)) +
                   ", \"code\": " + jsonString(code.code) + "}");
    }
}

}  // namespace cobranth::cli
