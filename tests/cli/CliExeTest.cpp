// The built cobranth-cli started as a process: arguments, streams and exit
// status as a shell sees them. Built natively only (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::fixturePath;
using testing::readBytes;
using testing::TempDir;

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char ch : arg) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

CliResult runExe(const std::vector<std::string>& args) {
    TempDir dir;
    std::string command = quoted(COBRANTH_CLI_EXE);
    for (const std::string& a : args) command += " " + quoted(a);
    command += " 2>" + quoted(dir.file("stderr").string());

    CliResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readBytes(dir.file("stderr"));
    return r;
}

const std::string kTdx = fixturePath("pool/tdx_pools.xml").string();

TEST(CliExe, PoolsPrintsUtf8Listing) {
    const CliResult r = runExe({"pools", "--format", "tdx", kTdx});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "1\t@1/@1/@2/@1\t1\t自选股\n"
              "2\t@1/@1/@2/@3\t7\t强势股\n"
              "3\t@1/@1/@2/@4\t9\t\n");
    EXPECT_EQ(r.err, "");
}

TEST(CliExe, ExitStatusOfEachOutcome) {
    TempDir dir;
    const std::string missing = dir.file("missing.xml").string();
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {{"count", "--format", "tdx", kTdx, "2"}, 0, "3\n", ""},
        {{"count", "--format", "tdx", missing, "1"},
         1,
         "",
         "cobranth-cli: count: file " + missing + " does not exist\n"},
        {{"count", "--format", "tdx", kTdx, "7"},
         2,
         "",
         "cobranth-cli: count: row 7 is beyond the 3 state pools of " + kTdx + "\n"},
        {{"count", "--format", "tdx", kTdx},
         2,
         "",
         "cobranth-cli: count: expects 2 arguments (FILE ROW), got 1\n"
         "usage: cobranth-cli count --format tdx|dzh [--json] FILE ROW\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const CliResult r = runExe(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    const CliResult help = runExe({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: cobranth-cli", 0), 0u);
}

TEST(CliExe, MergeRewritesTheTarget) {
    TempDir dir;
    const auto target = dir.write("target.xml", readBytes(fixturePath("pool/tdx_pools.xml")));
    const CliResult r =
        runExe({"merge", "--format", "tdx", "--op", "difference", target.string(), "2", kTdx, "1"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(runExe({"count", "--format", "tdx", target.string(), "2"}).out, "2\n");
}

}  // namespace
}  // namespace cobranth
