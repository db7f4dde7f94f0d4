// XmlDocument on generated pool files of about 1, 10, 20 and 100 MB, next to
// pugixml's load and save of the same files in the same program; then walks
// over 10,000 and 100,000 children through "@N" paths and through node calls,
// and the merge's copy-and-delete loop over as many members.
//
// After the Google Benchmark runs, a summary prints the XmlDocument/pugixml
// time ratio per size and the peak memory of each, measured in a fresh child
// process (this program started again with --peak) as its maxrss above the
// maxrss of a child that only starts.
//
//   xml_bench                      all benchmarks, then the summary
//   xml_bench --summary-only       the summary alone
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/PeakMemory.h"
#include "xml/ByteSink.h"
#include "xml/XmlDocument.h"

namespace {

namespace fs = std::filesystem;
using cobranth::StringSink;
using cobranth::XmlDocument;

// Counted in millions of bytes, since fileOfMb multiplies by 1000 * 1000.
constexpr int kSizesMb[] = {1, 10, 20, 100};

// A pool file as the trading programs write it: root, one child, "cells"
// holding pools, pools holding "stk" members with nine attributes; GBK captions.
std::string poolFileBytes(std::size_t targetBytes) {
    std::string out = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<root>\r\n\t<head ver=\"2\">";
    out += "\r\n\t\t<cells>";
    char line[320];
    // code runs on from one pool to the next, while the member count m starts again in each.
    int pool = 0, code = 0;
    // The size is tested before each pool and each member, so the text passes the target by no
    // more than the last element begun and the closing tags.
    while (out.size() < targetBytes) {
        ++pool;
        // 状态池 and the pool number as its caption.
        std::snprintf(line, sizeof line,
                      "\r\n\t\t\t<pool id=\"%d\" type=\"8\" text=\"\xD7\xB4\xCC\xAC\xB3\xD8%d\">",
                      pool, pool);
        out += line;
        for (int m = 0; m < 1000 && out.size() < targetBytes; ++m, ++code) {
            // For code 123 this writes setcode 1, code 000123 and inprice 43.23 (10 + 123 % 90,
            // then 123 % 100). The hex escapes must be followed by something that is not a hex
            // digit, here the percent sign, or the compiler would read it as part of the last
            // escape.
            std::snprintf(line, sizeof line,
                          "\r\n\t\t\t\t<stk setcode=\"%d\" code=\"%06d\" indate=\"20240105\" "
                          "intime=\"093000\" inprice=\"%d.%02d\" income=\"0.00\" now=\"12.50\" "
                          "rise=\"1.30\" name=\"\xB9\xC9\xC6\xB1%d\"/>",
                          code % 2, code % 1000000, 10 + code % 90, code % 100, code);
            out += line;
        }
        out += "\r\n\t\t\t</pool>";
    }
    out += "\r\n\t\t</cells>\r\n\t</head>\r\n</root>";
    return out;
}

// One generated input with its place on disk, and a second path for saving, so that a save does
// not overwrite the input of later runs.
struct BenchFile {
    fs::path file, scratch;
    std::string bytes;
};

// Makes the file of a size on first request and hands out the same one afterwards. Callers may
// keep the reference, because a std::map does not move its elements when others are added. The
// benchmarks call it before their timed loop, so generating the file is not measured.
const BenchFile& fileOfMb(int mb) {
    static std::map<int, BenchFile> made;
    auto found = made.find(mb);
    if (found != made.end()) return found->second;
    const fs::path dir = cobranth::bench::benchFolder("xml") / (std::to_string(mb) + "-MB");
    fs::create_directories(dir);
    BenchFile f{dir / "pool.xml", dir / "saved.xml",
                poolFileBytes(static_cast<std::size_t>(mb) * 1000 * 1000)};
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a parser opens the file.
    std::ofstream(f.file, std::ios::binary | std::ios::trunc)
        .write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    return made.emplace(mb, std::move(f)).first->second;
}

// pugixml hands over its output in pieces, which are appended here. This gives its in-memory save
// a target comparable to StringSink.
struct PugiStringWriter final : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
};

// Throughput is counted in bytes of the input file for both libraries, whatever the size of their
// output, so their rates can be compared.
void setBytes(benchmark::State& state, const BenchFile& f) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(f.bytes.size()));
}

// ---------------------------------------------------------------- XmlDocument

void BM_XmlOpen(benchmark::State& state) {
    const BenchFile& f = fileOfMb(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The document is built and destroyed inside the loop, so freeing its memory is part of
        // the measured time. The same holds for the other load and save benchmarks.
        XmlDocument doc;
        if (!doc.open(f.file)) state.SkipWithError("open failed");
        // Keeps the compiler from dropping work whose result is otherwise unused.
        benchmark::DoNotOptimize(doc);
    }
    setBytes(state, f);
}

void BM_XmlOpenSerialise(benchmark::State& state) {
    const BenchFile& f = fileOfMb(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XmlDocument doc;
        StringSink sink;
        // A failed open skips the serialising. Reading and writing are timed as one, which makes
        // BM_PugiLoadSaveMemory the counterpart.
        if (!doc.open(f.file) || !doc.serialise(sink)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(sink.bytes.data());
    }
    setBytes(state, f);
}

void BM_XmlOpenSave(benchmark::State& state) {
    const BenchFile& f = fileOfMb(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XmlDocument doc;
        // Saves to the scratch path, so each iteration opens the same unchanged input.
        if (!doc.open(f.file) || !doc.save(f.scratch)) state.SkipWithError("open or save failed");
    }
    setBytes(state, f);
}

// ---------------------------------------------------------------- pugixml

void BM_PugiLoad(benchmark::State& state) {
    const BenchFile& f = fileOfMb(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(f.file.c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc);
    }
    setBytes(state, f);
}

void BM_PugiLoadSaveMemory(benchmark::State& state) {
    const BenchFile& f = fileOfMb(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        PugiStringWriter out;
        if (!doc.load_file(f.file.c_str())) state.SkipWithError("load failed");
        // Indents with a tab, as the generated files do.
        doc.save(out, "\t");
        benchmark::DoNotOptimize(out.bytes.data());
    }
    setBytes(state, f);
}

void BM_PugiLoadSaveFile(benchmark::State& state) {
    const BenchFile& f = fileOfMb(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(f.file.c_str()) || !doc.save_file(f.scratch.c_str(), "\t"))
            state.SkipWithError("load or save failed");
    }
    setBytes(state, f);
}

// Gives a benchmark one run per entry of kSizesMb. Being shared by both libraries, it keeps their
// sizes the same.
void sizes(benchmark::internal::Benchmark* b) {
    for (int mb : kSizesMb) b->Arg(mb);
    b->ArgName("MB")->Unit(benchmark::kMillisecond);
}

// Registered in pairs, XmlDocument and then pugixml for the same task, so that the results stand
// next to each other.
BENCHMARK(BM_XmlOpen)->Apply(sizes);
BENCHMARK(BM_PugiLoad)->Apply(sizes);
BENCHMARK(BM_XmlOpenSerialise)->Apply(sizes);
BENCHMARK(BM_PugiLoadSaveMemory)->Apply(sizes);
BENCHMARK(BM_XmlOpenSave)->Apply(sizes);
BENCHMARK(BM_PugiLoadSaveFile)->Apply(sizes);

// ---------------------------------------------------------------- "@N" walk

// Every child of one element through "@1/@1/@k", k = 1..N: each step is O(1),
// so the time per child stays flat as N grows.
void BM_WalkChildrenByPosition(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string bytes = "<root><pool>";
    for (int k = 0; k < n; ++k) bytes += "<stk code=\"" + std::to_string(k) + "\"/>";
    bytes += "</pool></root>";
    // Opened once, outside the loop: only the walk is timed.
    XmlDocument doc;
    if (!doc.openBytes(bytes)) {
        state.SkipWithError("open failed");
        return;
    }
    std::string value;
    // Declared outside the loops so that the path can reuse its buffer, which keeps allocation out
    // of the time per child.
    std::string path;
    for (auto _ : state) {
        std::size_t found = 0;
        const int count = doc.childCount("@1/@1");
        for (int k = 1; k <= count; ++k) {
            path = "@1/@1/@";
            path += std::to_string(k);
            // Each attribute found adds one. The total must equal n, so a walk that misses
            // children is reported as an error and not as a fast time.
            found += doc.getAttribute(path, "code", value);
        }
        if (found != static_cast<std::size_t>(n)) state.SkipWithError("a child was missed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_WalkChildrenByPosition)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("children")
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- node calls

// A pool of n members as the pool files hold them.
std::string poolOfMembers(int n) {
    std::string bytes = "<root><pool>";
    char line[320];
    for (int k = 0; k < n; ++k) {
        // For k = 123 this gives setcode 1, code 000123 and inprice 10.23.
        std::snprintf(line, sizeof line,
                      "<stk setcode=\"%d\" code=\"%06d\" indate=\"20240105\" intime=\"093000\" "
                      "inprice=\"10.%02d\" income=\"0.00\" now=\"12.50\" rise=\"1.30\" "
                      "name=\"\xB9\xC9\xC6\xB1%d\"/>",
                      k % 2, k, k % 100, k);
        bytes += line;
    }
    return bytes + "</pool></root>";
}

// The nine attributes poolOfMembers writes, in the same order, so copying these names copies the
// whole member.
const char* const kMemberAttributes[] = {"setcode", "code", "indate", "intime", "inprice",
                                         "income",  "now",  "rise",   "name"};

// The merge's loop: the pool resolved once, then every member through
// child(pool, k); the time per child stays flat as n grows.
void BM_WalkChildrenByNode(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    XmlDocument doc;
    if (!doc.openBytes(poolOfMembers(n))) {
        state.SkipWithError("open failed");
        return;
    }
    std::string value;
    for (auto _ : state) {
        // Resolved again in each iteration but once for all its children, so the cost of the path
        // is spread over n calls.
        const cobranth::XmlNode pool = doc.find("@1/@1");
        std::size_t found = 0;
        const int count = doc.childCount(pool);
        for (int k = 1; k <= count; ++k)
            found += doc.getAttribute(doc.child(pool, k), "code", value);
        if (found != static_cast<std::size_t>(n)) state.SkipWithError("a child was missed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
// No unit is set here, so these times are shown in the library's default, nanoseconds.
BENCHMARK(BM_WalkChildrenByNode)->Arg(10000)->Arg(100000)->ArgName("children");

// Every member copied into another pool, attribute by attribute (batch 0)
// or its nine attributes in one call (batch 1, as the merge does), then every
// other one deleted in one pass: per member, flat in n.
void BM_CopyAndDeleteMembers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool batch = state.range(1) != 0;
    // Built before the timed loop, so the batch variant is not charged for making the list.
    const std::vector<std::string> names(std::begin(kMemberAttributes),
                                         std::end(kMemberAttributes));
    XmlDocument source;
    if (!source.openBytes(poolOfMembers(n))) {
        state.SkipWithError("open failed");
        return;
    }
    const cobranth::XmlNode from = source.find("@1/@1");
    // One mark per member, where marks[0] belongs to child 1, as children count from 1. Setting
    // every second mark from the first selects children 1, 3, 5 and so on.
    std::vector<unsigned char> marks(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < marks.size(); k += 2) marks[k] = 1;
    for (auto _ : state) {
        // A new target for each iteration. Only the copies are deleted, so the source keeps its n
        // members for the next round.
        XmlDocument target;
        target.openBytes("<root><pool/></root>");
        // This node is used for all the insertions and for the deletion after them, so it has to
        // stay usable while the pool's children change.
        const cobranth::XmlNode pool = target.find("@1/@1");
        for (int k = 1; k <= n; ++k) {
            const cobranth::XmlNode member = source.child(from, k);
            const cobranth::XmlNode copy = target.insertChild(pool, "stk", "");
            if (batch) {
                target.copyAttributes(copy, source, member, names);
                continue;
            }
            for (const char* name : kMemberAttributes)
                target.copyAttribute(copy, source, member, name);
        }
        // The first member is marked, so an odd count rounds up: of 5 members, 1, 3 and 5 go, and
        // (5 + 1) / 2 is 3.
        if (target.deleteMarkedChildren(pool, marks) != (n + 1) / 2)
            state.SkipWithError("wrong number deleted");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
// The product gives four runs: both sizes, each with single copies and with batches.
BENCHMARK(BM_CopyAndDeleteMembers)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"members", "batch"})
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- summary

// Child mode: one open and save to a file, the tool's own path; prints the
// peak resident set in KiB.
int peakChild(const char* what, const char* file) {
    // Stays true for a word that is neither library's, such as "none". That child opens nothing
    // and so reports the peak of a bare start.
    bool ok = true;
    // Saved beside the input under a name of its own, apart from the benchmarks' scratch file.
    const fs::path scratch = fs::path(file).parent_path() / "peak-saved.xml";
    if (std::strcmp(what, "xml") == 0) {
        XmlDocument doc;
        ok = doc.open(file) && doc.save(scratch);
    } else if (std::strcmp(what, "pugi") == 0) {
        pugi::xml_document doc;
        ok = doc.load_file(file) && doc.save_file(scratch.c_str(), "\t");
    }
    // A failure prints -1 in place of a size and also shows in the exit status.
    std::printf("%ld\n", ok ? cobranth::bench::maxRssKb() : -1L);
    return ok ? 0 : 1;
}

// Builds the words peakChild receives, such as xml 'a/pool.xml'. A new process is needed for each
// figure because maxrss is a high-water mark: it does not fall when memory is freed, so an earlier
// document would hide a later, smaller one.
long peakInChild(const std::string& what, const fs::path& file) {
    return cobranth::bench::peakInChild(what + " '" + file.string() + "'");
}

// Takes the fastest run, not the mean: interruptions by other work only add time, so the minimum
// is nearest to the cost of the code. The start value is far above any real run, so the first
// result replaces it.
template <typename Run>
double bestSeconds(Run run, int times) {
    double best = 1e30;
    for (int k = 0; k < times; ++k) {
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void printSummary() {
    std::printf(
        "\nbest of 3-50 runs; load = open alone, total = open + serialise to memory; peak: open "
        "+ save to a file, maxrss of a child above a bare child's\n");
    std::printf("%6s %9s %9s %6s %9s %9s %6s %8s %9s %9s %8s %8s\n", "MB", "xml load", "pugi load",
                "ratio", "xml ms", "pugi ms", "ratio", "xml MB/s", "xml peak", "pugi peak",
                "xml/file", "pugi/file");
    // Measured once and subtracted from both libraries' peaks, which leaves the memory used for
    // the document and not that of the program itself.
    const long bare = peakInChild("none", "-");
    for (int mb : kSizesMb) {
        const BenchFile& f = fileOfMb(mb);
        // Small files are repeated more, as their times vary more: 50 runs at 1 MB and 5 at 10 MB.
        // At 20 and 100 MB the division gives 2 and 0, so the lower limit of 3 applies.
        const int times = std::max(3, 50 / mb);
        const double xmlLoad = bestSeconds(
            [&] {
                XmlDocument doc;
                doc.open(f.file);
            },
            times);
        const double pugiLoad = bestSeconds(
            [&] {
                pugi::xml_document doc;
                doc.load_file(f.file.c_str());
            },
            times);
        // Opens again instead of adding to the load time, so the total is measured as one piece,
        // including the release of document and output.
        const double xml = bestSeconds(
            [&] {
                XmlDocument doc;
                StringSink sink;
                doc.open(f.file);
                doc.serialise(sink);
            },
            times);
        const double pugi = bestSeconds(
            [&] {
                pugi::xml_document doc;
                PugiStringWriter out;
                doc.load_file(f.file.c_str());
                doc.save(out, "\t");
            },
            times);
        // Units of 1024 * 1024 bytes, to match the peaks, which are KiB divided by 1024. The first
        // column printed divides by 1e6 instead, so a file shown as 1.0 counts as about 0.95 in
        // the MB/s and the peak per file size.
        const double fileMb = static_cast<double>(f.bytes.size()) / (1024.0 * 1024.0);
        const double xmlPeak = static_cast<double>(peakInChild("xml", f.file) - bare) / 1024.0;
        const double pugiPeak = static_cast<double>(peakInChild("pugi", f.file) - bare) / 1024.0;
        // Both ratios divide XmlDocument's time by pugixml's, so a value below 1 means XmlDocument
        // was faster.
        std::printf("%6.1f %9.1f %9.1f %6.2f %9.1f %9.1f %6.2f %8.0f %7.1fMB %7.1fMB %8.2f %8.2f\n",
                    static_cast<double>(f.bytes.size()) / 1e6, xmlLoad * 1e3, pugiLoad * 1e3,
                    xmlLoad / pugiLoad, xml * 1e3, pugi * 1e3, xml / pugi, fileMb / xml, xmlPeak,
                    pugiPeak, xmlPeak / fileMb, pugiPeak / fileMb);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before anything else, so that a measuring child does not start the benchmark library
    // or generate files, which would raise its peak. The four words are the program, --peak, the
    // library and the file.
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return peakChild(argv[2], argv[3]);
    bool summaryOnly = false;
    // --summary-only is taken out here, since the benchmark library would reject it below as
    // unrecognised. The program name stays first, as Initialize expects.
    std::vector<char*> args;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--summary-only") == 0)
            summaryOnly = true;
        else
            args.push_back(argv[k]);
    }
    if (!summaryOnly) {
        int count = static_cast<int>(args.size());
        // Removes the flags it knows and lowers count to match. Whatever then remains after the
        // program name is an error.
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    printSummary();
    return 0;
}
