// The built cobranth-cli started as a process: arguments, streams and exit
// status as a shell sees them, a standard output that cannot be written, a
// file size limit, and stop signals at random moments of a long merge. Built
// natively only (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::ChildEnd;
using testing::ChildOptions;
using testing::ChildOutput;
using testing::ChildProcess;
using testing::fixturePath;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

ChildEnd runExe(const Args& args, const ChildOptions& options = {}) {
    ChildProcess child(COBRANTH_CLI_EXE, args, options);
    return child.wait();
}

const std::string kTdx = fixturePath("pool/tdx_pools.xml").string();

// The save's temporary files are named "<target>.cobranth-XXXXXX.tmp".
std::vector<std::string> temporaryFilesIn(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".cobranth-") != std::string::npos) found.push_back(name);
    }
    return found;
}

TEST(CliExe, PoolsPrintsUtf8Listing) {
    const ChildEnd r = runExe({"pools", "--format", "tdx", kTdx});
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
        Args args;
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
        {{"--version"}, 0, "cobranth-cli " COBRANTH_VERSION "\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const ChildEnd r = runExe(c.args);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    const ChildEnd none = runExe({});
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(
        none.err.rfind("cobranth-cli: no command given (try --help)\nusage: cobranth-cli ", 0), 0u)
        << none.err;
    const ChildEnd help = runExe({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: cobranth-cli", 0), 0u);
}

TEST(CliExe, MergeRewritesTheTarget) {
    TempDir dir;
    const auto target = dir.write("target.xml", readBytes(fixturePath("pool/tdx_pools.xml")));
    const ChildEnd r =
        runExe({"merge", "--format", "tdx", "--op", "difference", target.string(), "2", kTdx, "1"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(runExe({"count", "--format", "tdx", target.string(), "2"}).out, "2\n");
}

// A result nobody received is no success: exit 1 and one line saying why,
// never a death by SIGPIPE.
TEST(CliExe, OutputThatCannotBeWrittenFailsTheRun) {
    const struct {
        ChildOutput output;
        const char* why;
    } outputs[] = {
        {ChildOutput::DevFull, std::strerror(ENOSPC)},
        {ChildOutput::ClosedPipe, std::strerror(EPIPE)},
    };
    const struct {
        Args args;
        std::string prefix;
    } commands[] = {
        {{"pools", "--format", "tdx", kTdx}, "cobranth-cli: pools: "},
        {{"count", "--json", "--format", "tdx", kTdx, "1"}, "cobranth-cli: count: "},
        {{"members", "--format", "tdx", kTdx, "2"}, "cobranth-cli: members: "},
        {{"merge", "--dry-run", "--format", "tdx", "--op", "append", kTdx, "1", kTdx, "2"},
         "cobranth-cli: merge: "},
        {{"--version"}, "cobranth-cli: "},
        {{"members", "--help"}, "cobranth-cli: members: "},
    };
    for (const auto& o : outputs) {
        for (const auto& c : commands) {
            SCOPED_TRACE(c.args[0] + " " + o.why);
            const ChildEnd r = runExe(c.args, {o.output});
            EXPECT_TRUE(r.exited) << "signal " << r.signal;
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, c.prefix + "cannot write to standard output: " + o.why + "\n");
        }
    }
}

TEST(CliExe, MergeSavedButNotReportedSaysSo) {
    TempDir dir;
    const std::string original = readBytes(fixturePath("pool/tdx_pools.xml"));
    const auto target = dir.write("target.xml", original);
    const ChildEnd r =
        runExe({"merge", "--format", "tdx", "--op", "append", target.string(), "1", kTdx, "2"},
               {ChildOutput::ClosedPipe});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err,
              "cobranth-cli: merge: cannot write to standard output (the target file was "
              "saved): " +
                  std::string(std::strerror(EPIPE)) + "\n");
    EXPECT_NE(readBytes(target), original);
    EXPECT_TRUE(temporaryFilesIn(dir.path()).empty());
}

// A tdx pool file whose one state pool holds `members` members, so that a
// merge into it spends a good part of its run saving.
std::string largeTdxPools(int members) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<TdxBlocks>\r\n\t<pools>\r\n"
        "\t\t<options/>\r\n\t\t<cells>\r\n\t\t\t<cell id=\"1\" type=\"8\" "
        "text=\"\xD7\xD4\xD1\xA1\">\r\n";
    for (int i = 0; i < members; ++i) {
        std::string code = std::to_string(i);
        code.insert(0, 6 - code.size(), '0');
        xml += "\t\t\t\t<stk setcode=\"" + std::to_string(i % 2) + "\" code=\"" + code +
               "\" indate=\"20240102\" intime=\"0930\" inprice=\"7.10\" income=\"0\" "
               "now=\"7.20\" rise=\"1.4\" volume=\"1000\"/>\r\n";
    }
    return xml + "\t\t\t</cell>\r\n\t\t</cells>\r\n\t</pools>\r\n</TdxBlocks>\r\n";
}

// The large target and a one-member source whose member is the target's
// first: a difference keeps all but one member and writes the whole file.
struct LargeMerge {
    TempDir dir;
    fs::path target = dir.file("target.xml");
    fs::path source = dir.write("source.xml", largeTdxPools(1));
    std::string before = largeTdxPools(60000);
    Args args{"merge",         "--format", "tdx",           "--op", "difference",
              target.string(), "1",        source.string(), "1"};
};

TEST(CliExe, FileSizeLimitFailsTheSaveInsteadOfKilling) {
    LargeMerge merge;
    writeBytes(merge.target, merge.before);
    ChildOptions options;
    options.output = ChildOutput::Discarded;
    options.fileSizeLimit = 1 << 20;  // below the new content's size
    const ChildEnd r = runExe(merge.args, options);
    EXPECT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "cobranth-cli: merge: target file " + merge.target.string() +
                         " is not saved: the file is too large (" +
                         std::strerror(EFBIG) + ")\n");
    EXPECT_EQ(readBytes(merge.target), merge.before);
    EXPECT_TRUE(temporaryFilesIn(merge.dir.path()).empty());
}

// Waits until a temporary file shows beside the target or `limit` passes.
bool awaitTemporaryFile(const fs::path& folder, std::chrono::steady_clock::duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!temporaryFilesIn(folder).empty()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return false;
}

// Each stop signal at random moments of a long merge, and at moments inside
// its save (once its temporary file shows): the run says it was interrupted
// and exits 1 with the target as it was or, signalled after its rename (or
// before it began), ends as done or killed; the target holds exactly the old
// or exactly the new bytes; no temporary file is left.
TEST(CliExe, StopSignalsNeverLeaveHalfASave) {
    LargeMerge merge;
    using Clock = std::chrono::steady_clock;
    writeBytes(merge.target, merge.before);
    const auto started = Clock::now();
    ASSERT_EQ(runExe(merge.args, {ChildOutput::Discarded}).code, 0);
    const auto runTime = Clock::now() - started;
    const std::string after = readBytes(merge.target);
    ASSERT_NE(after, merge.before);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const long long runMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
    std::uniform_int_distribution<long long> anyMoment(0, runMicros + runMicros / 4);
    std::uniform_int_distribution<long long> intoTheSave(0, 3000);
    constexpr int kAnyMomentRuns = 6;
    constexpr int kInSaveRuns = 4;
    int caughtInSave = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (int run = 0; run < kAnyMomentRuns + kInSaveRuns; ++run) {
            SCOPED_TRACE("signal " + std::to_string(sig) + " run " + std::to_string(run));
            writeBytes(merge.target, merge.before);
            ChildProcess child(COBRANTH_CLI_EXE, merge.args, {ChildOutput::Discarded});
            bool inSave = false;
            if (run < kAnyMomentRuns) {
                std::this_thread::sleep_for(std::chrono::microseconds(anyMoment(random)));
            } else {
                inSave = awaitTemporaryFile(merge.dir.path(), 3 * runTime);
                std::this_thread::sleep_for(std::chrono::microseconds(intoTheSave(random)));
            }
            kill(child.pid(), sig);
            const ChildEnd end = child.wait();

            const bool interrupted = end.exited && end.code == 1;
            EXPECT_TRUE((end.exited && end.code == 0) || interrupted || end.signal == sig)
                << "exited " << end.exited << " code " << end.code << " signal " << end.signal
                << " " << end.err;
            EXPECT_EQ(temporaryFilesIn(merge.dir.path()), std::vector<std::string>{});
            const std::string now = readBytes(merge.target);
            EXPECT_TRUE(now == merge.before || now == after)
                << "target of " << now.size() << " bytes is neither";
            if (interrupted) {
                EXPECT_EQ(now, merge.before) << "interrupted, yet the target changed";
                EXPECT_NE(end.err.find("interrupted; the target is unchanged"), std::string::npos)
                    << end.err;
            }
            if (end.exited && end.code == 0) {
                EXPECT_EQ(now, after);
            }
            if (end.signal == sig) {
                EXPECT_EQ(now, merge.before);
            }
            if (inSave) caughtInSave += interrupted;
        }
    }
    // Without at least one stop that a save took back the test proved little.
    EXPECT_GT(caughtInSave, 0);
}

// Eight tools appending into one target at once, each from its own source:
// a run that exits 0 has its members in the file at the end, whatever the
// others did; a run that lost the race says so and changes nothing.
TEST(CliExe, ConcurrentAppendsKeepEveryReportedRun) {
    TempDir dir;
    const fs::path target = dir.write("target.xml", largeTdxPools(2000));
    constexpr int kRuns = 8;
    auto codeOf = [](int run, int member) {
        return "9" + std::to_string(run) + std::to_string(1000 + member);
    };
    std::vector<fs::path> sources;
    for (int run = 0; run < kRuns; ++run) {
        std::string xml = largeTdxPools(0);
        std::string members;
        for (int m = 0; m < 20; ++m)
            members += "<stk setcode=\"1\" code=\"" + codeOf(run, m) + "\"/>";
        xml.insert(xml.find("</cell>"), members);
        sources.push_back(dir.write("source" + std::to_string(run) + ".xml", xml));
    }

    std::vector<std::unique_ptr<ChildProcess>> children;
    for (const fs::path& source : sources) {
        children.push_back(std::make_unique<ChildProcess>(
            COBRANTH_CLI_EXE, Args{"merge", "--format", "tdx", "--op", "append", target.string(),
                                   "1", source.string(), "1"}));
    }
    int succeeded = 0;
    std::vector<int> codes;
    for (auto& child : children) {
        const ChildEnd end = child->wait();
        ASSERT_TRUE(end.exited) << "signal " << end.signal;
        codes.push_back(end.code);
        if (end.code == 0) {
            ++succeeded;
        } else {
            EXPECT_EQ(end.code, 1) << end.err;
        }
    }
    EXPECT_GE(succeeded, 1);
    const std::string after = readBytes(target);
    for (int run = 0; run < kRuns; ++run) {
        if (codes[static_cast<std::size_t>(run)] != 0) continue;
        for (int m = 0; m < 20; ++m) {
            EXPECT_NE(after.find("code=\"" + codeOf(run, m) + "\""), std::string::npos)
                << "run " << run << " exited 0 but member " << m << " is not in the file";
        }
    }
    EXPECT_TRUE(temporaryFilesIn(dir.path()).empty());
}

}  // namespace
}  // namespace cobranth
