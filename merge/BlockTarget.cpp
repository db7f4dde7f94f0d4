#include "merge/BlockTarget.h"

#include <cstdint>

namespace cobranth {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWith(std::string_view bytes, std::string_view start) {
    return bytes.substr(0, start.size()) == start;
}

bool isUtf16(std::string_view bytes) {
    return startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF");
}

// The bytes a block keeps before its first line: a UTF-8 byte-order mark.
std::string_view leadingMark(std::string_view bytes) {
    return startsWith(bytes, kUtf8Bom) ? kUtf8Bom : std::string_view();
}

struct Line {
    std::string_view content;  // without its end
    std::string_view end;      // "\n", "\r\n", "\r", or empty for a last line without one
};

// use(line) for each line of `text`; a text that ends in a line end has no
// empty line after it.
template <typename Use>
void eachLine(std::string_view text, Use&& use) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t stop = at;
        while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r') ++stop;
        std::size_t next = stop;
        if (next < text.size()) {
            next += text.compare(stop, 2, kCrLf) == 0 ? 2 : 1;
        }
        use(Line{text.substr(at, stop - at), text.substr(stop, next - stop)});
        at = next;
    }
}

bool isBlank(std::string_view content) {
    for (char c : content) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

// A stock as the seven digits of its block line read as one number.
using StockKey = std::uint32_t;
constexpr std::size_t kCodeLineBytes = 7;
constexpr StockKey kStockKeys = 3'000'000;  // markets 0, 1 and 2
constexpr StockKey kNotAStock = kStockKeys;

StockKey keyOfLine(std::string_view content) {
    if (content.size() != kCodeLineBytes || content[0] < '0' || content[0] > '2') return kNotAStock;
    StockKey key = 0;
    for (char c : content) {
        if (!isDigit(c)) return kNotAStock;
        key = key * 10 + static_cast<StockKey>(c - '0');
    }
    return key;
}

// kNotAStock for a code a block line cannot hold.
StockKey keyOfCode(const StockCode& code) {
    if (code.extension || code.tdxMarket < 0 || code.tdxMarket > 2 || code.code.size() != 6) {
        return kNotAStock;
    }
    StockKey key = static_cast<StockKey>(code.tdxMarket);
    for (char c : code.code) {
        if (!isDigit(c)) return kNotAStock;
        key = key * 10 + static_cast<StockKey>(c - '0');
    }
    return key;
}

// The line's stock, or kNotAStock after counting the line in `unreadLines`
// when it is not blank.
StockKey stockOfLine(const Line& line, std::size_t& unreadLines) {
    const StockKey key = keyOfLine(line.content);
    if (key == kNotAStock && !isBlank(line.content)) ++unreadLines;
    return key;
}

// What a run knows of each stock it meets. Every stock a block line can name
// has its own byte (3 MB, zeroed once a call): no hashing and no growth, so a
// block of a million lines costs what a short one costs per line.
class StockFlags {
public:
    enum Flag : std::uint8_t { Before = 1, InSource = 2, After = 4 };

    bool has(StockKey key, Flag flag) const { return (flags_[key] & flag) != 0; }

    // True when `flag` was not set on `key` yet.
    bool set(StockKey key, Flag flag) {
        std::uint8_t& flags = flags_[key];
        if (flags & flag) return false;
        if (flags == 0) met_.push_back(key);
        flags = static_cast<std::uint8_t>(flags | flag);
        return true;
    }

    // The stocks met with `flag` and without `without`.
    std::size_t countWithout(Flag flag, Flag without) const {
        std::size_t count = 0;
        for (StockKey key : met_) {
            if (has(key, flag) && !has(key, without)) ++count;
        }
        return count;
    }

private:
    std::vector<std::uint8_t> flags_ = std::vector<std::uint8_t>(kStockKeys);
    std::vector<StockKey> met_;  // each stock with a flag, once
};

void finishCounts(BlockCounts& counts) { counts.repeats = counts.members - counts.stocks; }

}  // namespace

BlockRead readBlock(std::string_view bytes) {
    BlockRead read;
    if (isUtf16(bytes)) {
        read.refusal = BlockRefusal::Utf16;
        return read;
    }
    StockFlags flags;
    eachLine(bytes.substr(leadingMark(bytes).size()), [&](const Line& line) {
        const StockKey key = stockOfLine(line, read.unreadLines);
        if (key == kNotAStock) return;
        read.stocks.push_back(
            StockCode{line.content[0] - '0', false, std::string(line.content.substr(1))});
        if (flags.set(key, StockFlags::Before)) ++read.counts.stocks;
    });
    read.counts.members = read.stocks.size();
    finishCounts(read.counts);
    return read;
}

BlockEdit editBlock(std::string_view bytes, MergeOperation operation,
                    const std::vector<StockCode>& source) {
    BlockEdit edit;
    if (isUtf16(bytes)) {
        edit.refusal = BlockRefusal::Utf16;
        return edit;
    }

    struct SourceStock {
        StockKey key;
        const StockCode* code;
    };
    StockFlags flags;
    std::vector<SourceStock> stocks;
    stocks.reserve(source.size());
    for (const StockCode& code : source) {
        const StockKey key = keyOfCode(code);
        if (key == kNotAStock) {
            ++edit.skippedSource;
            continue;
        }
        stocks.push_back(SourceStock{key, &code});
        flags.set(key, StockFlags::InSource);
    }

    const std::string_view mark = leadingMark(bytes);
    std::string& out = edit.bytes;
    out.reserve(bytes.size() + stocks.size() * (kCodeLineBytes + kCrLf.size()));
    out += mark;

    bool anyLine = false;
    std::string_view firstLineEnd;
    bool anyCodeLine = false;
    std::string_view firstCodeLineEnd;
    bool lastLineOpen = false;  // `out` ends in a kept line without an end

    auto keep = [&](const Line& line) {
        out += line.content;
        out += line.end;
        lastLineOpen = line.end.empty();
    };
    auto countAfter = [&](StockKey key) {
        ++edit.after.members;
        if (flags.set(key, StockFlags::After)) ++edit.after.stocks;
    };
    // Known wherever a line is added: at the first code line, or after the last line.
    auto newLineEnd = [&]() {
        if (!firstCodeLineEnd.empty()) return firstCodeLineEnd;
        if (!firstLineEnd.empty()) return firstLineEnd;
        return kCrLf;
    };
    auto add = [&](const SourceStock& stock) {
        const std::string_view end = newLineEnd();
        if (lastLineOpen) out += end;
        lastLineOpen = false;
        out += blockLine(*stock.code);
        out += end;
        countAfter(stock.key);
    };

    eachLine(bytes.substr(mark.size()), [&](const Line& line) {
        if (!anyLine) {
            anyLine = true;
            firstLineEnd = line.end;
        }
        const StockKey key = stockOfLine(line, edit.unreadLines);
        if (key == kNotAStock) {
            keep(line);
            return;
        }
        ++edit.before.members;
        const bool firstOfStock = flags.set(key, StockFlags::Before);
        if (firstOfStock) ++edit.before.stocks;
        const bool firstCodeLine = !anyCodeLine;
        if (firstCodeLine) {
            anyCodeLine = true;
            firstCodeLineEnd = line.end;
        }

        bool kept = false;
        switch (operation) {
            case MergeOperation::Overwrite:
                if (firstCodeLine) {
                    for (const SourceStock& stock : stocks) add(stock);
                }
                break;
            case MergeOperation::Append:
                kept = firstOfStock;
                break;
            case MergeOperation::Intersection:
                kept = flags.has(key, StockFlags::InSource);
                break;
            case MergeOperation::Difference:
                kept = !flags.has(key, StockFlags::InSource);
                break;
        }
        if (kept) {
            keep(line);
            countAfter(key);
        }
    });

    if (operation == MergeOperation::Overwrite && !anyCodeLine) {
        for (const SourceStock& stock : stocks) add(stock);
    } else if (operation == MergeOperation::Append) {
        // Every stock of the block has its first line kept, so After is what
        // the block holds now.
        for (const SourceStock& stock : stocks) {
            if (!flags.has(stock.key, StockFlags::After)) add(stock);
        }
    }

    finishCounts(edit.before);
    finishCounts(edit.after);
    edit.added = flags.countWithout(StockFlags::After, StockFlags::Before);
    edit.removed = flags.countWithout(StockFlags::Before, StockFlags::After);
    return edit;
}

}  // namespace cobranth
