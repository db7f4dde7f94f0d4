#pragma once
// Peak memory of one run, measured in a fresh copy of the benchmark program
// started with "--peak ARGUMENTS", so that no earlier run's heap counts.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace cobranth::bench {

// This process's peak resident set so far, KiB (Linux).
inline long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs this program again as "--peak `arguments`" (quoted by the caller as a
// shell needs) and reads the KiB the child prints; -1 when that fails. With
// `seconds`, also the time of its run, which such a child prints next.
inline long peakInChild(const std::string& arguments, double* seconds = nullptr) {
    const std::string command =
        "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --peak " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    long kb = -1;
    if (std::fscanf(pipe, "%ld", &kb) != 1) kb = -1;
    if (seconds && std::fscanf(pipe, "%lf", seconds) != 1) kb = -1;
    pclose(pipe);
    return kb;
}

}  // namespace cobranth::bench
