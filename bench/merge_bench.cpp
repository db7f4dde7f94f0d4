// The merge engine on generated pool files, next to pugixml doing the same
// job in the same program: both files loaded, the operation carried out with
// a hash set of the keys, the target saved the same safe way (a temporary
// file in the target's folder, written, flushed to disk, renamed over it).
//
// Target members have codes 0..N-1, source members N/2..N/2+N-1, so half of
// the source is shared with the target. Both pools start with a leading
// element. Codes are six digits ("short") or twenty ("long"). The target file
// is written anew before each run, outside the timing, dated an hour back as
// a user's file would be.
//
// After the Google Benchmark runs a summary prints, for every operation, size
// and key length: the median time of both, their ratio, the growth from
// 10,000 to 100,000 members, where our time goes (open, operation, save) and
// the peak memory of one run in a fresh child process (this program started
// again with --peak) above that of a child that only starts.
//
//   merge_bench                    all benchmarks, then the summary
//   merge_bench --summary-only     the summary alone
//   merge_bench --no-summary       the benchmarks alone (for a profile)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bench/PeakMemory.h"
#include "merge/mergePools.h"
#include "xml/XmlDocument.h"

namespace {

namespace fs = std::filesystem;
using cobranth::MergeOperation;
using cobranth::PoolFormat;
using cobranth::PoolRow;
using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {1000, 10000, 100000};
constexpr MergeOperation kOperations[] = {MergeOperation::Overwrite, MergeOperation::Append,
                                          MergeOperation::Intersection, MergeOperation::Difference};
const char* const kOperationNames[] = {"", "Overwrite", "Append", "Intersection", "Difference"};
const char* const kMemberAttributes[] = {"setcode", "code", "indate", "intime", "inprice",
                                         "income",  "now",  "rise",   "volume"};

// ---------------------------------------------------------------- files

std::string poolFileBytes(int first, int count, bool longCodes) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root>\r\n\t<head>\r\n"
        "\t\t<cells>\r\n\t\t\t<pool id=\"1\" type=\"8\" text=\"pool\">\r\n"
        "\t\t\t\t<lead title=\"x\"/>";
    char line[320];
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        std::snprintf(line, sizeof line,
                      longCodes
                          ? "\r\n\t\t\t\t<stk setcode=\"%d\" code=\"%020d\" indate=\"20240105\" "
                            "intime=\"093000\" inprice=\"%d.%02d\" income=\"0.00\" "
                            "now=\"12.50\" rise=\"1.30\" volume=\"%d\"/>"
                          : "\r\n\t\t\t\t<stk setcode=\"%d\" code=\"%06d\" indate=\"20240105\" "
                            "intime=\"093000\" inprice=\"%d.%02d\" income=\"0.00\" "
                            "now=\"12.50\" rise=\"1.30\" volume=\"%d\"/>",
                      code % 2, code, 10 + code % 90, code % 100, 1000 + code);
        out += line;
    }
    out += "\r\n\t\t\t</pool>\r\n\t\t</cells>\r\n\t</head>\r\n</root>";
    return out;
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A target as a user's file is: written some time before the run.
void resetTarget(const fs::path& file, const std::string& bytes) {
    writeFile(file, bytes);
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

struct Files {
    fs::path folder, target, source, pugiTarget;
    std::string targetBytes;  // empty in a --peak child, which writes nothing
    std::size_t sourceBytes = 0;
    PoolRow targetRow, sourceRow;
};

// The row the catalogue lists for the one pool of a generated file.
PoolRow listedRow(const fs::path& file) {
    return PoolRow{file, "@1/@1/@1/@1", "pool", "1", "8", "pool"};
}

// Where the files of a pool size and key length are; nothing is written.
Files filesAt(int members, bool longCodes) {
    Files f;
    f.folder = fs::temp_directory_path() /
               ("cobranth-merge-bench-" + std::to_string(members) + (longCodes ? "-long" : ""));
    f.target = f.folder / "target.xml";
    f.source = f.folder / "source.xml";
    f.pugiTarget = f.folder / "pugi-target.xml";
    f.targetRow = listedRow(f.target);
    f.sourceRow = listedRow(f.source);
    return f;
}

// One set of files per pool size and key length, made on first use.
const Files& filesFor(int members, bool longCodes) {
    static std::map<std::pair<int, bool>, Files> made;
    auto found = made.find({members, longCodes});
    if (found != made.end()) return found->second;
    Files f = filesAt(members, longCodes);
    fs::create_directories(f.folder);
    f.targetBytes = poolFileBytes(0, members, longCodes);
    const std::string sourceBytes = poolFileBytes(members / 2, members, longCodes);
    f.sourceBytes = sourceBytes.size();
    resetTarget(f.target, f.targetBytes);
    resetTarget(f.pugiTarget, f.targetBytes);
    writeFile(f.source, sourceBytes);
    return made.emplace(std::make_pair(members, longCodes), std::move(f)).first->second;
}

// ---------------------------------------------------------------- the two jobs

bool ourRun(MergeOperation operation, const Files& f) {
    return cobranth::mergePools(PoolFormat::TdxStatePool, f.targetRow, f.sourceRow, operation);
}

// Our run in its three parts, as mergePools does them; seconds of each.
struct Parts {
    double open = 0, operation = 0, save = 0;
};
bool ourRunInParts(MergeOperation operation, const Files& f, Parts& parts) {
    auto t0 = Clock::now();
    cobranth::XmlDocument target, source;
    if (!target.open(f.target) || !source.open(f.source)) return false;
    auto t1 = Clock::now();
    if (!cobranth::mergeDocuments(PoolFormat::TdxStatePool, target, f.targetRow, source,
                                  f.sourceRow, operation)) {
        return false;
    }
    source.close();
    auto t2 = Clock::now();
    cobranth::SaveOptions save;
    save.unchangedSince = target.fileStamp();
    if (!target.save(f.target, save)) return false;
    auto t3 = Clock::now();
    parts.open = std::chrono::duration<double>(t1 - t0).count();
    parts.operation = std::chrono::duration<double>(t2 - t1).count();
    parts.save = std::chrono::duration<double>(t3 - t2).count();
    return true;
}

// pugixml: a member's key as views into its document.
struct Key {
    std::string_view first, second;
    bool operator==(const Key& o) const { return first == o.first && second == o.second; }
};
struct KeyHash {
    std::size_t operator()(const Key& k) const {
        const std::size_t a = std::hash<std::string_view>()(k.first);
        return a ^ (std::hash<std::string_view>()(k.second) + 0x9E3779B97F4A7C15ull + (a << 6) +
                    (a >> 2));
    }
};
using KeySet = std::unordered_set<Key, KeyHash>;

Key keyOf(pugi::xml_node member) {
    return {member.attribute("setcode").value(), member.attribute("code").value()};
}

pugi::xml_node poolOf(pugi::xml_document& doc) {
    return doc.first_child().first_child().child("cells").first_child();
}

bool startsWithLeading(pugi::xml_node pool) {
    return pool.first_child() && std::strcmp(pool.first_child().name(), "stk") != 0;
}

void clearMembers(pugi::xml_node pool) {
    pugi::xml_node child = pool.first_child();
    if (startsWithLeading(pool)) child = child.next_sibling();
    while (child) {
        pugi::xml_node next = child.next_sibling();
        pool.remove_child(child);
        child = next;
    }
}

void copyMembers(pugi::xml_node target, pugi::xml_node source) {
    pugi::xml_node child = source.first_child();
    if (startsWithLeading(source)) child = child.next_sibling();
    for (; child; child = child.next_sibling()) {
        pugi::xml_node copy = target.append_child("stk");
        for (const char* name : kMemberAttributes) {
            copy.append_attribute(name).set_value(child.attribute(name).value());
        }
    }
}

void removeLaterDuplicates(pugi::xml_node pool) {
    KeySet seen;
    for (pugi::xml_node child = pool.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (!seen.insert(keyOf(child)).second) pool.remove_child(child);
        child = next;
    }
}

void keepOrDrop(pugi::xml_node target, pugi::xml_node source, bool keepCommon) {
    if (!target.first_child() || !source.first_child()) return;
    KeySet keys;
    pugi::xml_node from = source.first_child();
    if (startsWithLeading(source)) from = from.next_sibling();
    for (; from; from = from.next_sibling()) keys.insert(keyOf(from));
    const bool leading = startsWithLeading(target);
    bool first = true;
    for (pugi::xml_node child = target.first_child(); child; first = false) {
        pugi::xml_node next = child.next_sibling();
        if ((first && leading) || (keys.count(keyOf(child)) != 0) != keepCommon) {
            target.remove_child(child);
        }
        child = next;
    }
}

// The same safe save: a temporary file beside the target, flushed, renamed.
bool safeSave(pugi::xml_document& doc, const fs::path& target) {
    const fs::path temp = target.string() + ".pugi-tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    pugi::xml_writer_file writer(out);
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_auto);
    const bool written = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    if (std::fclose(out) != 0 || !written) return false;
    return std::rename(temp.c_str(), target.c_str()) == 0;
}

bool pugiRun(MergeOperation operation, const Files& f) {
    pugi::xml_document target, source;
    if (!target.load_file(f.pugiTarget.c_str()) || !source.load_file(f.source.c_str())) {
        return false;
    }
    pugi::xml_node to = poolOf(target), from = poolOf(source);
    switch (operation) {
        case MergeOperation::Overwrite:
            clearMembers(to);
            copyMembers(to, from);
            break;
        case MergeOperation::Append:
            copyMembers(to, from);
            removeLaterDuplicates(to);
            break;
        case MergeOperation::Intersection:
        case MergeOperation::Difference:
            keepOrDrop(to, from, operation == MergeOperation::Intersection);
            break;
    }
    source.reset();
    return safeSave(target, f.pugiTarget);
}

// ---------------------------------------------------------------- Google Benchmark

void BM_Merge(benchmark::State& state) {
    const auto operation = static_cast<MergeOperation>(state.range(0));
    const Files& f = filesFor(static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        resetTarget(f.target, f.targetBytes);
        state.ResumeTiming();
        if (!ourRun(operation, f)) {
            state.SkipWithError("merge run failed");
            break;
        }
    }
}

void BM_Pugixml(benchmark::State& state) {
    const auto operation = static_cast<MergeOperation>(state.range(0));
    const Files& f = filesFor(static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        resetTarget(f.pugiTarget, f.targetBytes);
        state.ResumeTiming();
        if (!pugiRun(operation, f)) {
            state.SkipWithError("pugixml run failed");
            break;
        }
    }
}

void cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"op", "members", "long"});
    for (int longCodes : {0, 1}) {
        for (MergeOperation op : kOperations) {
            for (int members : kSizes) b->Args({static_cast<int>(op), members, longCodes});
        }
    }
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Merge)->Apply(cases);
BENCHMARK(BM_Pugixml)->Apply(cases);

// ---------------------------------------------------------------- summary

// Child mode: one run on files the parent made; prints the peak resident
// set in KiB.
int peakChild(const char* who, int operation, int members, bool longCodes) {
    bool ok = true;
    if (std::strcmp(who, "none") != 0) {
        const Files f = filesAt(members, longCodes);
        const auto op = static_cast<MergeOperation>(operation);
        ok = std::strcmp(who, "ours") == 0 ? ourRun(op, f) : pugiRun(op, f);
    }
    std::printf("%ld\n", ok ? cobranth::bench::maxRssKb() : -1L);
    return ok ? 0 : 1;
}

// Files are made by the parent first, so a child measures the run alone.
long peakInChild(const std::string& who, int operation, int members, bool longCodes) {
    return cobranth::bench::peakInChild(who + " " + std::to_string(operation) + " " +
                              std::to_string(members) + " " + (longCodes ? "1" : "0"));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Row {
    double ours = 0, pugi = 0;
    Parts parts;
};

// Medians of runs that take turns, so a slow moment of the machine falls on both.
Row measure(MergeOperation op, const Files& f, int runs) {
    std::vector<double> ours, pugi, open, operation, save;
    for (int k = 0; k < runs; ++k) {
        resetTarget(f.target, f.targetBytes);
        ours.push_back(seconds([&] { ourRun(op, f); }));
        resetTarget(f.pugiTarget, f.targetBytes);
        pugi.push_back(seconds([&] { pugiRun(op, f); }));
        resetTarget(f.target, f.targetBytes);
        Parts p;
        ourRunInParts(op, f, p);
        open.push_back(p.open);
        operation.push_back(p.operation);
        save.push_back(p.save);
    }
    return {median(ours), median(pugi), {median(open), median(operation), median(save)}};
}

void printSummary() {
    std::printf(
        "\nmedian of 5-21 runs taking turns; time in ms; ours = open + operation + save "
        "(parts measured apart); peak: one run in a child, maxrss above a bare child's, "
        "in MB and per MB of both files\n");
    const long bare = peakInChild("none", 0, 0, false);
    for (bool longCodes : {false, true}) {
        std::printf("\n%s codes\n", longCodes ? "20-byte" : "6-digit");
        std::printf("%-12s %7s %9s %9s %6s %7s %7s %7s %7s %8s %8s %6s %6s\n", "operation",
                    "members", "ours", "pugixml", "ratio", "growth", "open", "op", "save",
                    "ours MB", "pugi MB", "/file", "/file");
        for (MergeOperation op : kOperations) {
            double previousOurs = 0;
            for (int members : kSizes) {
                const Files& f = filesFor(members, longCodes);
                const int runs = members >= 100000 ? 5 : members >= 10000 ? 9 : 21;
                const Row row = measure(op, f, runs);
                const double fileMb =
                    static_cast<double>(f.targetBytes.size() + f.sourceBytes) / (1024.0 * 1024.0);
                const int code = static_cast<int>(op);
                resetTarget(f.target, f.targetBytes);
                resetTarget(f.pugiTarget, f.targetBytes);
                const double ourPeak =
                    static_cast<double>(peakInChild("ours", code, members, longCodes) - bare) /
                    1024.0;
                const double pugiPeak =
                    static_cast<double>(peakInChild("pugi", code, members, longCodes) - bare) /
                    1024.0;
                char growth[16] = "";
                if (previousOurs > 0)
                    std::snprintf(growth, sizeof growth, "%.1fx", row.ours / previousOurs);
                std::printf(
                    "%-12s %7d %9.2f %9.2f %6.2f %7s %7.2f %7.2f %7.2f %8.1f %8.1f %6.2f %6.2f\n",
                    kOperationNames[code], members, row.ours * 1e3, row.pugi * 1e3,
                    row.ours / row.pugi, growth, row.parts.open * 1e3, row.parts.operation * 1e3,
                    row.parts.save * 1e3, ourPeak, pugiPeak, ourPeak / fileMb, pugiPeak / fileMb);
                previousOurs = row.ours;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--peak") == 0) {
        return peakChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                         std::strcmp(argv[5], "1") == 0);
    }
    bool summaryOnly = false, noSummary = false;
    std::vector<char*> args;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--summary-only") == 0) {
            summaryOnly = true;
        } else if (std::strcmp(argv[k], "--no-summary") == 0) {
            noSummary = true;
        } else {
            args.push_back(argv[k]);
        }
    }
    // Every set of files exists before any child is started.
    for (bool longCodes : {false, true}) {
        for (int members : kSizes) filesFor(members, longCodes);
    }
    if (!summaryOnly) {
        int count = static_cast<int>(args.size());
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (!noSummary) printSummary();
    return 0;
}
