#pragma once
// runCli in-process with its streams captured, and the checks every cli test
// makes on an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "support/TestFiles.h"

namespace cobranth::testing {

using Args = std::vector<std::string>;

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline CliResult run(const Args& args, const cli::CliHost& host = {}) {
    std::ostringstream out;
    std::ostringstream err;
    CliResult r;
    r.code = cli::runCli(args, out, err, host);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline std::string u8(const std::filesystem::path& p) { return p.u8string(); }

// The fixture files the cli tests run on, as UTF-8 arguments.
inline const std::string kTdx = u8(fixturePath("pool/tdx_pools.xml"));
inline const std::string kDzh = u8(fixturePath("pool/dzh_pools.xml"));
inline const std::string kNoPools = u8(fixturePath("pool/tdx_no_pools.xml"));
inline const std::string kBroken = u8(fixturePath("pool/broken.xml"));

// An error is one line on stderr and nothing on stdout.
inline void expectError(const CliResult& r, int code, const std::string& line) {
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, line + "\n");
}

// A usage error: the line, then the usage, nothing on stdout, exit 2.
inline void expectUsageError(const CliResult& r, const std::string& line,
                             const std::string& usage) {
    EXPECT_EQ(r.code, cli::kExitUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, line + "\n" + usage);
}

}  // namespace cobranth::testing
