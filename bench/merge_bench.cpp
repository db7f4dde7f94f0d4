// The merge engine on generated pool files, next to pugixml's load of the same
// two files and save of the target, as the yardstick of a run's cost.
//
// Target members have codes 0..N-1, source members N/2..N/2+N-1, so half of
// the source is shared with the target. Both pools start with a leading element.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "merge/mergePools.h"

namespace {

namespace fs = std::filesystem;
using cobranth::MergeOperation;
using cobranth::PoolFormat;
using cobranth::PoolRow;

std::string poolFileBytes(int first, int count) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root>\r\n\t<head>\r\n"
        "\t\t<cells>\r\n\t\t\t<pool id=\"1\" type=\"8\" text=\"pool\">\r\n"
        "\t\t\t\t<lead title=\"x\"/>";
    char line[256];
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        std::snprintf(line, sizeof line,
                      "\r\n\t\t\t\t<stk setcode=\"%d\" code=\"%06d\" indate=\"20240105\" "
                      "intime=\"093000\" inprice=\"%d.%02d\" income=\"0.00\" now=\"12.50\" "
                      "rise=\"1.30\" volume=\"%d\"/>",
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

struct Files {
    fs::path target, source, scratch;
    std::string targetBytes;
};

// One pair of files per pool size, made on first use.
const Files& filesFor(int members) {
    static std::map<int, Files> made;
    auto found = made.find(members);
    if (found != made.end()) return found->second;
    const fs::path dir =
        fs::temp_directory_path() / ("cobranth-merge-bench-" + std::to_string(members));
    fs::create_directories(dir);
    Files f{dir / "target.xml", dir / "source.xml", dir / "scratch.xml", poolFileBytes(0, members)};
    writeFile(f.target, f.targetBytes);
    writeFile(f.source, poolFileBytes(members / 2, members));
    return made.emplace(members, std::move(f)).first->second;
}

void BM_Merge(benchmark::State& state) {
    const auto operation = static_cast<MergeOperation>(state.range(0));
    const int members = static_cast<int>(state.range(1));
    const Files& files = filesFor(members);
    PoolRow target, source;
    target.filePath = files.target;
    target.poolPath = "@1/@1/@1/@1";
    source.filePath = files.source;
    source.poolPath = "@1/@1/@1/@1";
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(files.target, files.targetBytes);
        state.ResumeTiming();
        if (!cobranth::mergePools(PoolFormat::TdxStatePool, target, source, operation)) {
            state.SkipWithError("merge run failed");
            break;
        }
    }
    state.counters["members"] = members;
    state.counters["MB"] =
        static_cast<double>(fs::file_size(files.source) + files.targetBytes.size()) / 1e6;
}

// pugixml: load target and source, save the target.
void BM_PugixmlLoadSave(benchmark::State& state) {
    const Files& files = filesFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document target, source;
        if (!target.load_file(files.target.c_str()) || !source.load_file(files.source.c_str()) ||
            !target.save_file(files.scratch.c_str(), "\t", pugi::format_default,
                              pugi::encoding_auto)) {
            state.SkipWithError("pugixml failed");
            break;
        }
    }
    state.counters["members"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_PugixmlLoadSave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)
    ->ArgNames({"op", "members"})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->Args({1, 100000})
    ->Args({2, 1000})
    ->Args({2, 10000})
    ->Args({3, 1000})
    ->Args({3, 10000})
    ->Args({4, 1000})
    ->Args({4, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
