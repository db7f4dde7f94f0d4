#include "codelist/CodeList.h"

#include <utility>

#include "text/Gb18030.h"
#include "text/Utf.h"
#include "text/undeclaredEncoding.h"

namespace cobranth {

namespace {

// A file name's end in any letter case, on the platform's own path text (no
// conversion that could fail on an odd name).
bool nameEndsWith(const std::filesystem::path& file, std::string_view end) {
    const auto& name = file.native();
    if (name.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        // Only the name's letters are folded, so `end` must be given in lower case: "LIST.BLK"
        // matches ".blk", but nothing would match ".BLK".
        auto c = name[name.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<decltype(c)>(c - 'A' + 'a');
        if (c != static_cast<decltype(c)>(end[i])) return false;
    }
    return true;
}

std::string utf16Text(std::string_view bytes, bool little) {
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    // Pairs of bytes make one unit: 2D 4E in little order gives 0x4E2D. An odd last byte has no
    // partner and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        wide.push_back(static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second));
    }
    return text::utf16ToUtf8(wide);
}

bool startsWith(std::string_view text, std::string_view start) {
    // substr cuts the count to what is there, so a text shorter than `start` compares unequal and
    // needs no length check.
    return text.substr(0, start.size()) == start;
}

// Blanks around an entry: ASCII ones and the ideographic space a Chinese
// input method types.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// Blanks around a text; `tabs` false keeps tabs, which separate fields.
std::string_view trimmed(std::string_view text, bool tabs = true) {
    auto blank = [tabs](char c) { return c == ' ' || (tabs && c == '\t'); };
    // Each pass takes off one blank of either kind, so ASCII blanks and the three-byte space may
    // be mixed in any order.
    for (;;) {
        if (!text.empty() && blank(text.front())) {
            text.remove_prefix(1);
        } else if (startsWith(text, kIdeographicSpace)) {
            text.remove_prefix(kIdeographicSpace.size());
        } else {
            break;
        }
    }
    for (;;) {
        if (!text.empty() && blank(text.back())) {
            text.remove_suffix(1);
        } else if (text.size() >= kIdeographicSpace.size() &&
                   text.substr(text.size() - kIdeographicSpace.size()) == kIdeographicSpace) {
            text.remove_suffix(kIdeographicSpace.size());
        } else {
            break;
        }
    }
    return text;
}

// The line's first field: before the first tab, in a .csv before the first
// comma too; a .csv field in double quotes without them ("" is one quote).
// A line that starts with a tab has an empty first field.
std::string firstField(std::string_view line, bool csv) {
    // Tabs must stay here: trimming a leading one would turn the second field into the first.
    line = trimmed(line, false);
    if (csv && !line.empty() && line.front() == '"') {
        std::string field;
        // Starts after the opening quote. "a""b",x gives a"b: the doubled quote is kept once and
        // the single one ends the field. Without a closing quote the rest of the line is taken.
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] != '"') {
                field += line[i];
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                break;
            }
        }
        return std::string(trimmed(field));
    }
    const std::size_t end = line.find_first_of(csv ? "\t," : "\t");
    // Without a separator `end` is npos, and substr then takes the whole line.
    return std::string(trimmed(line.substr(0, end)));
}

// A skipped entry as the user hears of it: the tool's and the window's
// lines stay lines even for a list that is one line of megabytes.
constexpr std::size_t kShownCharacters = 80;

std::string shown(std::string entry) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if ((static_cast<unsigned char>(entry[i]) & 0xC0) == 0x80) continue;  // a trail byte
        if (characters++ == kShownCharacters) {
            entry.resize(i);
            entry += "\xE2\x80\xA6";  // …
            break;
        }
    }
    return entry;
}

}  // namespace

bool isBlockFile(const std::filesystem::path& file) { return nameEndsWith(file, ".blk"); }

bool isCodeListFile(const std::filesystem::path& file) {
    return nameEndsWith(file, ".blk") || nameEndsWith(file, ".txt") || nameEndsWith(file, ".csv");
}

std::string codeListText(std::string_view bytes, std::string& encoding) {
    // The marks are tested before any guess about the bytes, and each is cut off so that it does
    // not become part of the first entry.
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        encoding = "UTF-8";
        return text::utf16ToUtf8(text::utf8ToUtf16(bytes.substr(3)));
    }
    if (startsWith(bytes, "\xFF\xFE")) {
        encoding = "UTF-16LE";
        return utf16Text(bytes.substr(2), true);
    }
    if (startsWith(bytes, "\xFE\xFF")) {
        encoding = "UTF-16BE";
        return utf16Text(bytes.substr(2), false);
    }
    if (text::undeclaredEncoding(bytes) == text::UndeclaredEncoding::Utf8) {
        encoding = "UTF-8";
        return std::string(bytes);
    }
    encoding = "GBK";
    return text::gb18030ToUtf8Lenient(bytes);
}

CodeList parseCodeList(std::string_view bytes, const CodeListOptions& options) {
    CodeList list;
    const std::string text = codeListText(bytes, list.encoding);
    // The byte-order mark is two bytes, so an odd count is half a character at the end.
    const bool cutShort = startsWith(list.encoding, "UTF-16") && bytes.size() % 2 != 0;
    std::size_t lineNumber = 0;
    bool lastLineSeen = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++lineNumber;

        if (cutShort && end == text.size()) {
            lastLineSeen = true;
            list.skipped.push_back(SkippedLine{lineNumber, shown(firstField(line, options.csv)),
                                               CodeRefusal::IncompleteLine});
            continue;
        }
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        std::string entry = firstField(line, options.csv);
        CodeRefusal why = CodeRefusal::NotACode;
        if (auto code = parseStockCode(entry, options.format, options.bareCodeMarket, why)) {
            list.codes.push_back(ListedCode{lineNumber, std::move(*code)});
        } else {
            list.skipped.push_back(SkippedLine{lineNumber, shown(std::move(entry)), why});
        }
    }
    // The half character after the last line end is a line of its own.
    if (cutShort && !lastLineSeen)
        list.skipped.push_back(SkippedLine{lineNumber + 1, "", CodeRefusal::IncompleteLine});
    return list;
}

bool readCodeList(const std::filesystem::path& file, CodeListOptions options, CodeList& list,
                  FileError* error) {
    std::string bytes;
    if (!readWholeFile(file, bytes, error, nullptr, kMaxCodeListBytes)) return false;
    // Overrides whatever the caller set; `options` is a copy, so the caller's own stays as it was.
    options.csv = nameEndsWith(file, ".csv");
    list = parseCodeList(bytes, options);
    return true;
}

}  // namespace cobranth
