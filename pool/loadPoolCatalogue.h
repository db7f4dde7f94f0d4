#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// Where the loader hands the state pools it finds: the window's sink adds the
// line to the side's list, then the row to its catalogue, then pauses, so list
// and catalogue are in step at every pause.
class PoolSink {
public:
    virtual ~PoolSink() = default;
    // Once per load, before the first pool: what an earlier load gave goes.
    virtual void clear() = 0;
    // One state pool, in file order: its display line (GBK) and its row.
    virtual void add(const std::string& displayLine, PoolRow row) = 0;
};

// A sink that only fills a catalogue (the command-line tool shows no list).
class CatalogueFiller final : public PoolSink {
public:
    explicit CatalogueFiller(PoolCatalogue& catalogue) : catalogue_(catalogue) {}
    void clear() override { catalogue_.clear(); }
    void add(const std::string&, PoolRow row) override { catalogue_.append(std::move(row)); }

private:
    PoolCatalogue& catalogue_;
};

// Opens `file`, clears the sink and hands it each state pool of the format:
// display line "ID：" + id + TAB + "状态池" + " " + caption (GBK) and its row.
// A file that does not open gives a clear and nothing else; the result says
// why it did not open (status Ok when it did). `whileReading`, when given,
// is called while the file is parsed (XmlDocument::pauseWhileReading).
XmlError loadPoolCatalogue(const std::filesystem::path& file, PoolSink& sink, PoolFormat format,
                           std::function<void(double)> whileReading = {});

// The same on a document already open (a closed one gives a clear only).
void loadPoolCatalogue(const XmlDocument& document, PoolSink& sink, PoolFormat format);

// The other of the two formats.
PoolFormat otherFormat(PoolFormat format);

// How many state pools `file` holds as `format`'s pools and as the other's,
// read once: a file with none of the format it was read as but some of the
// other is most likely the other program's (0, 0 for a file that does not open).
struct StatePoolsOfBoth {
    std::size_t asFormat = 0;
    std::size_t asOther = 0;
};
StatePoolsOfBoth countStatePoolsOfBoth(const XmlDocument& document, PoolFormat format);

// The display line of one state pool, GBK bytes.
std::string poolDisplayLine(const std::string& poolId, const std::string& caption);

}  // namespace cobranth
