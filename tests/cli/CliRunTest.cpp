// How cobranth-cli handles its files and streams, seen through the host it
// runs in: each file read once, the save the one step run whole and never
// over another program's save, a result that cannot be written a failure,
// and every error one line whatever the paths hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "RunCli.h"
#include "pool/PoolFormat.h"
#include "pool/countPoolMembers.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::Args;
using testing::CliResult;
using testing::expectError;
using testing::fixturePath;
using testing::readBytes;
using testing::run;
using testing::TempDir;
using testing::u8;
using testing::kBroken;
using testing::kTdx;
using testing::writeBytes;
namespace fs = std::filesystem;


// Every read of a pool file, in order, with the document it went into.
struct OpenLog {
    std::vector<std::pair<std::string, const XmlDocument*>> reads;
    cli::CliHost host() {
        cli::CliHost h;
        h.open = [this](XmlDocument& document, const fs::path& file) {
            reads.emplace_back(u8(file), &document);
            return document.open(file);
        };
        return h;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& r : reads) names.push_back(r.first);
        return names;
    }
};

TEST(CliReads, EachFileIsReadInTheRunsOrder) {
    TempDir dir;
    const std::string target = u8(dir.write("t.xml", readBytes(fixturePath("pool/tdx_pools.xml"))));
    const std::string missing = u8(dir.file("missing.xml"));
    using Files = std::vector<std::string>;
    const struct {
        Args args;
        int code;
        Files reads;
    } cases[] = {
        {{"pools", "--format", "tdx", kTdx}, 0, {kTdx}},
        {{"count", "--format", "tdx", kTdx, "2"}, 0, {kTdx}},
        {{"members", "--format", "tdx", "--json", kTdx, "2"}, 0, {kTdx}},
        {{"count", "--format", "tdx", kTdx, "9"}, 2, {kTdx}},
        // merge reads the source first and lets it go before the target is
        // read (into the same document), so the two are never held at once;
        // append reads the target's keys first, and the target again for
        // the run, so that it copies only the members it adds.
        {{"merge", "--format", "tdx", "--op", "append", target, "2", kTdx, "1"},
         0,
         {target, kTdx, target}},
        {{"merge", "--format", "tdx", "--op", "overwrite", target, "1", target, "2"},
         0,
         {target, target}},
        {{"merge", "--dry-run", "--format", "tdx", "--op", "difference", target, "2", target, "1"},
         0,
         {target, target}},
        {{"merge", "--format", "tdx", "--op", "append", target, "2", kBroken, "1"},
         1,
         {target, kBroken}},
        {{"merge", "--format", "tdx", "--op", "append", target, "4", kTdx, "1"}, 2, {target, kTdx}},
        {{"merge", "--format", "tdx", "--op", "overwrite", target, "1", kBroken, "1"},
         1,
         {kBroken, target}},
        // A missing file or a usage error stops the run before any read.
        {{"merge", "--format", "tdx", "--op", "append", target, "2", missing, "1"}, 1, {}},
        {{"merge", "--format", "tdx", "--op", "append", target, "x", kTdx, "1"}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 3]);
        OpenLog log;
        EXPECT_EQ(run(c.args, log.host()).code, c.code);
        EXPECT_EQ(log.files(), c.reads);
    }
}

// Reads that do not go through the host would not be counted above: here
// every file but a saved target is spoilt right after its one read, so a
// later read of it by any path would change what the command prints.
TEST(CliReads, NothingIsReadAgainAfterTheFirstRead) {
    const std::string pools = readBytes(fixturePath("pool/tdx_pools.xml"));
    const struct {
        Args args;  // "T" and "S" stand for the copies of the fixture
        bool spoilTarget;
    } cases[] = {
        {{"pools", "--format", "tdx", "--json", "T"}, true},
        {{"count", "--format", "tdx", "T", "2"}, true},
        {{"members", "--format", "tdx", "T", "1"}, true},
        // A dry run checks, as the save would, that the target is still the
        // file that was read: its target is not spoilt, only its source.
        {{"merge", "--dry-run", "--json", "--format", "tdx", "--op", "append", "T", "1", "S", "2"},
         false},
        {{"merge", "--json", "--format", "tdx", "--op", "overwrite", "T", "2", "S", "1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        auto runOnCopies = [&](bool spoil) {
            const std::string target = u8(dir.write("t.xml", pools));
            const std::string source = u8(dir.write("s.xml", pools));
            Args args = c.args;
            for (std::string& a : args) a = a == "T" ? target : a == "S" ? source : a;
            cli::CliHost host;
            host.open = [&](XmlDocument& document, const fs::path& file) {
                const bool opened = document.open(file);
                if (spoil && (c.spoilTarget || u8(file) != target)) writeBytes(file, "<spoilt");
                return opened;
            };
            return run(args, host);
        };
        const CliResult plain = runOnCopies(false);
        ASSERT_EQ(plain.code, 0) << plain.err;
        const CliResult spoilt = runOnCopies(true);
        EXPECT_EQ(spoilt.code, 0);
        EXPECT_EQ(spoilt.out, plain.out);
        EXPECT_EQ(spoilt.err, "");
    }
}

// A stop asked for at any moment before the rename ends the run with the
// target as it was and nothing left beside it; from the rename on the run
// finishes. Every moment the run asks is tried, the first to the last.
TEST(CliStop, AStopBeforeTheRenameLeavesTheTargetAsItWas) {
    const std::string original = readBytes(fixturePath("pool/tdx_pools.xml"));
    for (const char* op : {"overwrite", "append"}) {
        SCOPED_TRACE(op);
        TempDir dir;
        const fs::path target = dir.write("t.xml", original);
        const Args merge{"merge", "--format", "tdx", "--op", op, u8(target), "1", kTdx, "2"};
        int asks = 0, stopAt = 0;
        bool caught = false;
        cli::CliHost host;
        host.catchStops = [&] { caught = true; };
        host.stopRequested = [&] { return ++asks >= stopAt; };
        // How often an unstopped run asks.
        stopAt = 1 << 30;
        ASSERT_EQ(run(merge, host).code, 0);
        EXPECT_TRUE(caught);
        const std::string after = readBytes(target);
        const int total = asks;
        ASSERT_GT(total, 1);
        for (stopAt = 1; stopAt <= total; ++stopAt) {
            SCOPED_TRACE(stopAt);
            writeBytes(target, original);
            asks = 0;
            expectError(run(merge, host), 1,
                        "cobranth-cli: merge: interrupted; the target is unchanged");
            EXPECT_EQ(readBytes(target), original);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                      1);
        }
        // Asked no more after the rename.
        writeBytes(target, original);
        asks = 0;
        stopAt = total + 1;
        EXPECT_EQ(run(merge, host).code, 0);
        EXPECT_EQ(readBytes(target), after);
    }
}

TEST(CliSave, AnotherProgramsSaveSinceTheReadIsKept) {
    TempDir dir;
    const std::string original = readBytes(fixturePath("pool/tdx_pools.xml"));
    const fs::path target = dir.write("t.xml", original);
    // The other program's version: still a pool file, one pool fewer.
    std::string theirs = original;
    theirs.erase(theirs.find("\t\t\t<cell id=\"9\""),
                 std::string("\t\t\t<cell id=\"9\" type=\"8\"/>\n").size());
    ASSERT_NE(theirs, original);
    // Saved by the other program right after the tool's read.
    cli::CliHost host;
    host.open = [&](XmlDocument& document, const fs::path& file) {
        const bool opened = document.open(file);
        if (file == target) writeBytes(target, theirs);
        return opened;
    };
    expectError(
        run({"merge", "--format", "tdx", "--op", "overwrite", u8(target), "1", kTdx, "2"}, host), 1,
        "cobranth-cli: merge: target file " + u8(target) +
            " was changed by another program since it was read; it is not saved");
    EXPECT_EQ(readBytes(target), theirs);
}

TEST(CliSave, ReadOnlyTargetIsNotSavedAndSaysWhy) {
    TempDir dir;
    const std::string original = readBytes(fixturePath("pool/tdx_pools.xml"));
    const fs::path target = dir.write("ro.xml", original);
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const CliResult r =
        run({"merge", "--format", "tdx", "--op", "append", u8(target), "1", kTdx, "2"});
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    const std::string head =
        "cobranth-cli: merge: target file " + u8(target) + " is not saved: the file is read-only";
    EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(readBytes(target), original);
}

// A stream whose every write fails, as a full disk or a closed pipe does.
class FailingOutput final : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(CliOutput, ResultThatCannotBeWrittenFailsWithOneLine) {
    TempDir dir;
    const std::string original = readBytes(fixturePath("pool/tdx_pools.xml"));
    const fs::path target = dir.write("t.xml", original);
    const struct {
        Args args;
        bool withReason;
        std::string line;
    } cases[] = {
        {{"pools", "--format", "tdx", kTdx},
         true,
         "cobranth-cli: pools: cannot write to standard output: No space left on device"},
        {{"members", "--json", "--format", "tdx", kTdx, "1"},
         false,
         "cobranth-cli: members: cannot write to standard output"},
        {{"--help"},
         true,
         "cobranth-cli: cannot write to standard output: No space left on device"},
        {{"merge", "--format", "tdx", "--op", "append", u8(target), "1", kTdx, "2"},
         true,
         "cobranth-cli: merge: cannot write to standard output (the target file was saved): No "
         "space left on device"},
        // Nothing printed, nothing failed to print: the error is the run's own.
        {{"count", "--format", "tdx", kTdx, "9"},
         true,
         "cobranth-cli: count: row 9 is beyond the 3 state pools of " + kTdx},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FailingOutput failing;
        std::ostream out(&failing);
        std::ostringstream err;
        cli::CliHost host;
        if (c.withReason)
            host.outputFailure = [] { return std::string("No space left on device"); };
        const int code = cli::runCli(c.args, out, err, host);
        // A merge that saved and could not say so: 3, since 1 means "target as it was".
        const bool saved = c.line.find("(the target file was saved)") != std::string::npos;
        EXPECT_EQ(code, saved ? 3 : c.line.find(" row 9 ") == std::string::npos ? 1 : 2);
        EXPECT_EQ(err.str(), c.line + "\n");
    }
    EXPECT_NE(readBytes(target), original);
}

TEST(CliErrors, ControlCharactersInArgumentsShowEscaped) {
    TempDir dir;
    const std::string folder = u8(dir.path());
    const struct {
        Args args;
        std::string firstLine;
    } cases[] = {
        {{"pools", "--format", "tdx", folder + "/a\nb.xml"},
         "cobranth-cli: pools: file " + folder + "/a\\nb.xml does not exist"},
        {{"count", "--format", "tdx", folder + "/tab\there\r.xml", "1"},
         "cobranth-cli: count: file " + folder + "/tab\\there\\r.xml does not exist"},
        {{"pools", "--format", "tdx", folder + "/\x1b[2Jred\x7f.xml"},
         "cobranth-cli: pools: file " + folder + "/\\x1b[2Jred\\x7f.xml does not exist"},
        {{"pools", "--format", "tdx", folder + "/\xff\xfe.xml"},
         "cobranth-cli: pools: file " + folder + "/\\xff\\xfe.xml does not exist"},
        {{"pools", "--format", "tdx", folder + "/\u2028\u0085.xml"},
         "cobranth-cli: pools: file " + folder + "/\\u2028\\u0085.xml does not exist"},
        {{"count", "--format", "tdx", kTdx, "1\n2"},
         "cobranth-cli: count: ROW '1\\n2' is not a positive whole number"},
        {{"pools", "--format", "tdx", "--x\ny", kTdx},
         "cobranth-cli: pools: unknown option '--x\\ny'"},
        {{"li\nst"}, "cobranth-cli: unknown command 'li\\nst' (try --help)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const CliResult r = run(c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
    }
}

#ifndef _WIN32
// Windows file names cannot hold a line break; POSIX ones can.
TEST(CliErrors, FileWithLineBreakInItsNameThatIsNoXml) {
    TempDir dir;
    const fs::path file = dir.write("bad\nname.xml", readBytes(fixturePath("pool/broken.xml")));
    const CliResult r = run({"pools", "--format", "tdx", u8(file)});
    EXPECT_EQ(r.code, 1);
    const std::string head =
        "cobranth-cli: pools: file " + u8(dir.path()) + "/bad\\nname.xml does not parse as XML: ";
    EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}
#endif

}  // namespace
}  // namespace cobranth
