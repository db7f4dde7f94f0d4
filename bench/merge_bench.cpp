// The merge engine on generated pool files, next to pugixml doing the same
// job in the same program (both files loaded, the operation carried out with
// a hash set of the keys, the target saved the same safe way: a temporary
// file in the target's folder, written, flushed to disk, renamed over it) and
// next to the floor of any safe rewrite: the target read whole, written to a
// temporary file, flushed and renamed.
//
// Target members have codes 0..N-1, source members N/2..N/2+N-1, so half of
// the source is shared with the target. Both pools start with a leading
// element. Codes are six digits, twenty, or two hundred with a shared
// prefix. The target file is written anew before each run, outside the
// timing, dated an hour back as a user's file would be. Files go to the
// folder of bench/BenchFolder.h, on the build's disk.
//
// The Google Benchmark loops take 1,000 to 100,000 members. The summary, at
// 100,000 and 1,000,000, prints one table: for every operation our median
// time, the floor's and pugixml's, the ratios (also of ours to the floor
// with each run in a fresh process), the file work alone that every merge
// must do against the floor, our growth and the floor's, where our
// time goes (open, operation, save) and the peak memory of one run in a
// fresh child process (this program started again with --peak) above that
// of a child that only starts, per MB of the target file; then the tool's
// read-only commands against `pools` on the same file.
//
//   merge_bench                    all benchmarks, then the summary
//   merge_bench --summary-only     the summary alone
//   merge_bench --no-summary       the benchmarks alone (for a profile)
//   merge_bench --merges-only      the summary's merges alone
//   merge_bench --commands-only    the summary's read-only commands alone
//   merge_bench --runs ...         also every timed run of the merges, to stderr
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/PeakMemory.h"
#include "cli/Cli.h"
#include "merge/SourceMembers.h"
#include "merge/appendMembers.h"
#include "merge/intersectOrSubtract.h"
#include "merge/mergePools.h"
#include "pool/countPoolMembers.h"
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

// Codes of six digits, twenty, or two hundred with a long shared prefix (the
// keys then cost what their bytes cost, not what their number costs).
enum class Codes { Short, Long, Long200 };
const char* const kCodeNames[] = {"6-digit", "20-byte", "200-byte"};

std::string poolFileBytes(int first, int count, Codes codes) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root>\r\n\t<head>\r\n"
        "\t\t<cells>\r\n\t\t\t<pool id=\"1\" type=\"8\" text=\"pool\">\r\n"
        "\t\t\t\t<lead title=\"x\"/>";
    const char* const format =
        codes == Codes::Short ? "\r\n\t\t\t\t<stk setcode=\"%d\" code=\"%06d\" indate=\"20240105\" "
                                "intime=\"093000\" inprice=\"%d.%02d\" income=\"0.00\" "
                                "now=\"12.50\" rise=\"1.30\" volume=\"%d\"/>"
        : codes == Codes::Long
            ? "\r\n\t\t\t\t<stk setcode=\"%d\" code=\"%020d\" indate=\"20240105\" "
              "intime=\"093000\" inprice=\"%d.%02d\" income=\"0.00\" "
              "now=\"12.50\" rise=\"1.30\" volume=\"%d\"/>"
            : "\r\n\t\t\t\t<stk setcode=\"%d\" code=\"%0200d\" indate=\"20240105\" "
              "intime=\"093000\" inprice=\"%d.%02d\" income=\"0.00\" "
              "now=\"12.50\" rise=\"1.30\" volume=\"%d\"/>";
    char line[512];
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        std::snprintf(line, sizeof line, format, code % 2, code, 10 + code % 90, code % 100,
                      1000 + code);
        out += line;
    }
    out += "\r\n\t\t\t</pool>\r\n\t\t</cells>\r\n\t</head>\r\n</root>";
    return out;
}

// Flushed before any run, as a user's file is on the disk by then. Without
// the flush the runs would share the disk with its write-back, which slows
// a run that flushes at once (the floor) more than one that parses first,
// and the first runs after the files are made more than the later ones.
void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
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
Files filesAt(int members, Codes codes) {
    Files f;
    f.folder = cobranth::bench::benchFolder("merge") /
               (std::to_string(members) + "-" + kCodeNames[static_cast<int>(codes)]);
    f.target = f.folder / "target.xml";
    f.source = f.folder / "source.xml";
    f.pugiTarget = f.folder / "pugi-target.xml";
    f.targetRow = listedRow(f.target);
    f.sourceRow = listedRow(f.source);
    return f;
}

// One set of files per pool size and key length, made on first use.
const Files& filesFor(int members, Codes codes) {
    static std::map<std::pair<int, Codes>, Files> made;
    auto found = made.find({members, codes});
    if (found != made.end()) return found->second;
    Files f = filesAt(members, codes);
    fs::create_directories(f.folder);
    f.targetBytes = poolFileBytes(0, members, codes);
    const std::string sourceBytes = poolFileBytes(members / 2, members, codes);
    f.sourceBytes = sourceBytes.size();
    resetTarget(f.target, f.targetBytes);
    resetTarget(f.pugiTarget, f.targetBytes);
    writeFile(f.source, sourceBytes);
    return made.emplace(std::make_pair(members, codes), std::move(f)).first->second;
}

// ---------------------------------------------------------------- the two jobs

bool ourRun(MergeOperation operation, const Files& f, bool withProgress = false) {
    cobranth::MergeRequest request;
    request.target.format = request.source.format = PoolFormat::TdxStatePool;
    request.target.row = f.targetRow;
    request.source.row = f.sourceRow;
    request.operation = operation;
    // As the window runs it: a pause at every step, told how far the run is.
    cobranth::WorkProgress progress;
    cobranth::MergeOptions options;
    if (withProgress) {
        options.pause = [&progress] { benchmark::DoNotOptimize(progress.fraction()); };
        options.progress = &progress;
    }
    return cobranth::mergePools(request, options).carriedOut();
}

// The operation in memory as the run makes it, its counts included.
bool ourOperation(MergeOperation operation, cobranth::XmlDocument& target,
                  const cobranth::XmlDocument& source, const Files& f) {
    using namespace cobranth;
    const PoolFormat format = PoolFormat::TdxStatePool;
    const XmlNode targetPool = target.find(f.targetRow.poolPath);
    const XmlNode sourcePool = source.find(f.sourceRow.poolPath);
    SourceMembers members(format);
    if (!takeSourceMembers(source, sourcePool, format, operation, members)) return false;
    switch (operation) {
        case MergeOperation::Overwrite: {
            std::vector<std::uint64_t> before = readStockPrints(
                target, targetPool, format,
                startsWithLeadingElement(format, target, targetPool) ? 2 : 1);
            int removed = 0, copies = 0;
            const bool done = replaceMembers(target, targetPool, members, format, removed, copies);
            changeBetweenPrints(std::move(before), std::move(members.prints));
            return done;
        }
        case MergeOperation::Append: {
            int added = 0, removed = 0;
            return appendNewMembers(target, targetPool, members, format, added, removed);
        }
        case MergeOperation::Intersection:
        case MergeOperation::Difference: {
            PoolChange change;
            return intersectOrSubtractKeys(target, targetPool, members.keys, members.leading,
                                           format, operation, change);
        }
    }
    return false;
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
    if (!ourOperation(operation, target, source, f)) return false;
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

// Our run; with `withProgress` as the window runs it, a pause at every step
// told how far the run is: what progress costs.
void runOurs(benchmark::State& state, bool withProgress) {
    const auto operation = static_cast<MergeOperation>(state.range(0));
    const Files& f = filesFor(static_cast<int>(state.range(1)), static_cast<Codes>(state.range(2)));
    for (auto _ : state) {
        state.PauseTiming();
        resetTarget(f.target, f.targetBytes);
        state.ResumeTiming();
        if (!ourRun(operation, f, withProgress)) {
            state.SkipWithError("merge run failed");
            break;
        }
    }
}

void BM_Merge(benchmark::State& state) { runOurs(state, false); }
void BM_MergeWithProgress(benchmark::State& state) { runOurs(state, true); }

void BM_Pugixml(benchmark::State& state) {
    const auto operation = static_cast<MergeOperation>(state.range(0));
    const Files& f = filesFor(static_cast<int>(state.range(1)), static_cast<Codes>(state.range(2)));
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
BENCHMARK(BM_MergeWithProgress)->Apply(cases);
BENCHMARK(BM_Pugixml)->Apply(cases);

// ---------------------------------------------------------------- summary

bool readWhole(const fs::path& file, std::string& bytes) {
    const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    fstat(in, &info);
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return close(in) == 0;
}

// The floor of any safe rewrite of the target: read it whole, write it to a
// temporary file beside it, flush that to disk, rename it over the target.
bool floorRun(const fs::path& target) {
    std::string bytes;
    if (!readWhole(target, bytes)) return false;
    const fs::path temp = target.string() + ".floor-tmp";
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return false;
    bool ok = write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = fsync(out) == 0 && ok;
    ok = close(out) == 0 && ok;
    return ok && std::rename(temp.c_str(), target.c_str()) == 0;
}

// What no parser, however fast, takes off a merge: the floor, with the source
// read whole first and the folder flushed after the rename (without that a
// crash can lose the rename).
bool filesRun(const Files& f) {
    std::string source;
    if (!readWhole(f.source, source) || !floorRun(f.target)) return false;
    const int folder = open(f.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool ok = fsync(folder) == 0;
    return close(folder) == 0 && ok;
}

// The tool's read-only commands, in-process, their output kept in memory.
enum class Command { Pools, PoolsJson, MembersJson, Count };
const char* const kCommandNames[] = {"pools", "pools --json", "members --json", "count"};

bool cliRun(Command command, const fs::path& file) {
    std::vector<std::string> args;
    switch (command) {
        case Command::Pools:
            args = {"pools", "--format", "tdx", file.string()};
            break;
        case Command::PoolsJson:
            args = {"pools", "--format", "tdx", "--json", file.string()};
            break;
        case Command::MembersJson:
            args = {"members", "--format", "tdx", "--json", file.string(), "1"};
            break;
        case Command::Count:
            args = {"count", "--format", "tdx", file.string(), "1"};
            break;
    }
    // The output is dropped as it comes, as a pipe to another program takes
    // it: kept in memory it would count in the command's peak.
    struct Discard final : std::streambuf {
        int overflow(int c) override { return c == EOF ? 0 : c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } discard;
    std::ostream out(&discard);
    std::ostringstream err;
    if (cobranth::cli::runCli(args, out, err) == cobranth::cli::kExitOk) return true;
    std::fprintf(stderr, "%s failed: %s", kCommandNames[static_cast<int>(command)],
                 err.str().c_str());
    return false;
}

// Child mode: one run on files the parent made; prints the peak resident
// set in KiB and the seconds the run took. `who`: none, ours, pugi, floor,
// or cli (then `operation` is a Command).
int peakChild(const char* who, int operation, int members, int codes) {
    bool ok = true;
    const Files f = filesAt(members, static_cast<Codes>(codes));
    const auto op = static_cast<MergeOperation>(operation);
    const auto start = Clock::now();
    if (std::strcmp(who, "ours") == 0) ok = ourRun(op, f);
    if (std::strcmp(who, "pugi") == 0) ok = pugiRun(op, f);
    if (std::strcmp(who, "floor") == 0) ok = floorRun(f.target);
    if (std::strcmp(who, "cli") == 0) ok = cliRun(static_cast<Command>(operation), f.target);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%ld %.6f\n", ok ? cobranth::bench::maxRssKb() : -1L, seconds);
    return ok ? 0 : 1;
}

std::string childArguments(const std::string& who, int operation, int members, Codes codes) {
    return who + " " + std::to_string(operation) + " " + std::to_string(members) + " " +
           std::to_string(static_cast<int>(codes));
}

// Files are made by the parent first, so a child measures the run alone.
double peakMb(const std::string& who, int operation, int members, Codes codes, long bare) {
    const long kb = cobranth::bench::peakInChild(childArguments(who, operation, members, codes));
    return static_cast<double>(kb - bare) / 1024.0;
}

// The time of one run in a fresh process, as one use of the tool makes it:
// nothing of it is left in memory from an earlier run. NaN when the run
// failed, so that its row shows it.
double freshSeconds(const std::string& who, int operation, int members, Codes codes) {
    double seconds = 0;
    if (cobranth::bench::peakInChild(childArguments(who, operation, members, codes), &seconds) < 0)
        return std::nan("");
    return seconds;
}

double median(std::vector<double> v) {
    if (std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); }))
        return std::nan("");
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kRuns = 5;
constexpr double kMb = 1024.0 * 1024.0;
bool printEachRun = false;  // --runs

struct Row {
    double ours = 0, pugi = 0, floor = 0, files = 0;
    Parts parts;
};

// Medians of runs that take turns, so a slow moment of the machine falls on
// all of them: ours, pugixml's, the floor's and the file work's.
Row measure(MergeOperation op, const Files& f) {
    std::vector<double> ours, pugi, floor, files, open, operation, save;
    for (int k = 0; k < kRuns; ++k) {
        resetTarget(f.target, f.targetBytes);
        ours.push_back(seconds([&] { ourRun(op, f); }));
        resetTarget(f.pugiTarget, f.targetBytes);
        pugi.push_back(seconds([&] { pugiRun(op, f); }));
        resetTarget(f.target, f.targetBytes);
        floor.push_back(seconds([&] { floorRun(f.target); }));
        resetTarget(f.target, f.targetBytes);
        files.push_back(seconds([&] { filesRun(f); }));
        resetTarget(f.target, f.targetBytes);
        Parts p;
        ourRunInParts(op, f, p);
        open.push_back(p.open);
        operation.push_back(p.operation);
        save.push_back(p.save);
        // The disk's flush of a large file runs at two speeds; a median shows
        // one of them, the runs both.
        if (printEachRun)
            std::fprintf(
                stderr, "%s %zu bytes: ours %.1f, pugixml %.1f, floor %.1f, files %.1f ms\n",
                kOperationNames[static_cast<int>(op)], f.targetBytes.size(), ours.back() * 1e3,
                pugi.back() * 1e3, floor.back() * 1e3, files.back() * 1e3);
    }
    return {median(ours),
            median(pugi),
            median(floor),
            median(files),
            {median(open), median(operation), median(save)}};
}

struct Case {
    int members;
    Codes codes;
};
constexpr Case kSummaryCases[] = {
    {100000, Codes::Short}, {1000000, Codes::Short}, {100000, Codes::Long200}};

void printMerges(long bare);
void printCommands(long bare);

void printSummary(bool merges, bool commands) {
    const fs::path folder = filesAt(0, Codes::Short).folder.parent_path();
    std::printf(
        "\nfiles in %s%s\nmedians of %d runs taking turns, ms; floor: the target read whole, "
        "written to a temporary file, flushed, renamed; files: the floor with the source read too "
        "and the folder flushed, what no parser takes off a merge (the table gives it against "
        "the floor and ours against it); fresh: ours and the floor, each run in a fresh "
        "process (medians of %d, taking turns); peak: one run in a child, maxrss above "
        "a bare child's, MB and per MB of the target file; growth: 100,000 to 1,000,000 "
        "members\n\n",
        folder.c_str(),
        cobranth::bench::inMemoryFileSystem(folder) ? " (IN MEMORY: the floor is no floor)" : "",
        kRuns, kRuns);
    const long bare = cobranth::bench::peakInChild("none 0 0 0");
    if (merges) printMerges(bare);
    if (commands) printCommands(bare);
}

void printMerges(long bare) {
    std::printf(
        "| command | members | codes | ours ms | floor ms | / floor | fresh / floor | "
        "files / floor | / files | pugixml ms | / pugixml | growth | floor growth | "
        "open | op | save | peak MB | peak / target | pugixml peak / target |\n");
    std::printf(
        "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
        "---:|---:|---:|---:|---:|---:|\n");
    for (MergeOperation op : kOperations) {
        double previousOurs = 0, previousFloor = 0;
        for (const Case& c : kSummaryCases) {
            const Files& f = filesFor(c.members, c.codes);
            const Row row = measure(op, f);
            const double targetMb = static_cast<double>(f.targetBytes.size()) / kMb;
            const int code = static_cast<int>(op);
            resetTarget(f.target, f.targetBytes);
            resetTarget(f.pugiTarget, f.targetBytes);
            const double ourPeak = peakMb("ours", code, c.members, c.codes, bare);
            const double pugiPeak = peakMb("pugi", code, c.members, c.codes, bare);
            std::vector<double> freshOurs, freshFloor;
            for (int k = 0; k < kRuns; ++k) {
                resetTarget(f.target, f.targetBytes);
                freshOurs.push_back(freshSeconds("ours", code, c.members, c.codes));
                resetTarget(f.target, f.targetBytes);
                freshFloor.push_back(freshSeconds("floor", code, c.members, c.codes));
            }
            resetTarget(f.target, f.targetBytes);
            // The floor's own growth beside ours: the disk need not scale
            // with the file either.
            char growth[16] = "", floorGrowth[16] = "";
            if (c.codes == Codes::Short && previousOurs > 0) {
                std::snprintf(growth, sizeof growth, "%.1fx", row.ours / previousOurs);
                std::snprintf(floorGrowth, sizeof floorGrowth, "%.1fx", row.floor / previousFloor);
            }
            if (c.codes == Codes::Short) {
                previousOurs = row.ours;
                previousFloor = row.floor;
            }
            std::printf(
                "| %s | %d | %s | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f | %.1f | %.2f | %s | "
                "%s | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f |\n",
                kOperationNames[code], c.members, kCodeNames[static_cast<int>(c.codes)],
                row.ours * 1e3, row.floor * 1e3, row.ours / row.floor,
                median(freshOurs) / median(freshFloor), row.files / row.floor, row.ours / row.files,
                row.pugi * 1e3, row.ours / row.pugi, growth, floorGrowth, row.parts.open * 1e3,
                row.parts.operation * 1e3, row.parts.save * 1e3, ourPeak, ourPeak / targetMb,
                pugiPeak / targetMb);
            std::fflush(stdout);
        }
    }
}

// The read-only commands, against `pools` on the same file.
void printCommands(long bare) {
    std::printf("\n| command | members | ms | / pools | growth | peak MB | peak / file |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (Command command :
         {Command::Pools, Command::PoolsJson, Command::MembersJson, Command::Count}) {
        double previous = 0;
        for (int members : {100000, 1000000}) {
            const Files& f = filesFor(members, Codes::Short);
            resetTarget(f.target, f.targetBytes);
            std::vector<double> times, pools;
            for (int k = 0; k < kRuns; ++k) {
                times.push_back(seconds([&] { cliRun(command, f.target); }));
                pools.push_back(seconds([&] { cliRun(Command::Pools, f.target); }));
            }
            const double ms = median(times), poolsMs = median(pools);
            const double peak =
                peakMb("cli", static_cast<int>(command), members, Codes::Short, bare);
            char growth[16] = "";
            if (previous > 0) std::snprintf(growth, sizeof growth, "%.1fx", ms / previous);
            previous = ms;
            std::printf("| %s | %d | %.1f | %.2f | %s | %.1f | %.2f |\n",
                        kCommandNames[static_cast<int>(command)], members, ms * 1e3, ms / poolsMs,
                        growth, peak, peak / (static_cast<double>(f.targetBytes.size()) / kMb));
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--peak") == 0) {
        return peakChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    }
    bool summaryOnly = false, noSummary = false, merges = true, commands = true;
    std::vector<char*> args;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--summary-only") == 0) {
            summaryOnly = true;
        } else if (std::strcmp(argv[k], "--no-summary") == 0) {
            noSummary = true;
        } else if (std::strcmp(argv[k], "--merges-only") == 0) {
            summaryOnly = true;
            commands = false;
        } else if (std::strcmp(argv[k], "--runs") == 0) {
            printEachRun = true;
        } else if (std::strcmp(argv[k], "--commands-only") == 0) {
            summaryOnly = true;
            merges = false;
        } else {
            args.push_back(argv[k]);
        }
    }
    if (!summaryOnly) {
        for (Codes codes : {Codes::Short, Codes::Long})
            for (int members : kSizes) filesFor(members, codes);
        int count = static_cast<int>(args.size());
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (!noSummary) {
        // Every set of files exists before any child is started.
        for (const Case& c : kSummaryCases) filesFor(c.members, c.codes);
        printSummary(merges, commands);
    }
    return 0;
}
