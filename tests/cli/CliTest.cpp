// cobranth-cli run in-process on the pool fixtures: every command, exit code
// and message, and merges end to end on copies of the fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RunCli.h"
#include "cli/Cli.h"
#include "pool/PoolFormat.h"
#include "pool/countPoolMembers.h"
#include "support/TestFiles.h"
#include "xml/XmlDocument.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace cobranth {
namespace {

using testing::Args;
using testing::CliResult;
using testing::expectError;
using testing::expectUsageError;
using testing::fixturePath;
using testing::readBytes;
using testing::run;
using testing::TempDir;
using testing::u8;
using testing::kBroken;
using testing::kNoPools;
using testing::kDzh;
using testing::kTdx;


// Four tab-separated fields a line: the row number the other commands take, the pool's path, a
// number, the name. Row 3 has no name, so its line ends in a tab and then the newline; an empty
// field must keep its tab or the later columns shift.
const std::string kTdxListing =
    "1\t@1/@1/@2/@1\t1\t自选股\n"
    "2\t@1/@1/@2/@3\t7\t强势股\n"
    "3\t@1/@1/@2/@4\t9\t\n";
// Here the empty field is the third, in the middle of the line: row 2 has two tabs in a row before
// its name.
const std::string kDzhListing =
    "1\t@1/@3/@1\t101\t观察\n"
    "2\t@1/@3/@3\t\t无编号\n";

// Help wins over whatever else is on the line: `pools --help` lacks the required --format, and
// `merge --format bad -h` names a format that would otherwise be a usage error, yet both exit 0
// with the text on stdout.
TEST(CliHelp, ToolAndEveryCommand) {
    for (const Args& args :
         {Args{"--help"}, Args{"-h"}, Args{"pools", "--help"}, Args{"members", "-h", "--json"},
          Args{"count", "--format", "tdx", "--help"}, Args{"merge", "--format", "bad", "-h"}}) {
        SCOPED_TRACE(args.back());
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 0);
        // rfind with start 0 can match only at the beginning, so this is a starts-with test: 0 for
        // a match, npos otherwise.
        EXPECT_EQ(r.out.rfind("usage: cobranth-cli", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const std::string merge = run({"merge", "--help"}).out;
    EXPECT_NE(merge.find("--op overwrite|append|intersection|difference"), std::string::npos);
    EXPECT_NE(merge.find("[--dry-run]"), std::string::npos);
    // The tool's help names every command and the attributes `members` prints.
    const std::string help = run({"--help"}).out;
    // The two leading spaces matter: they match an entry of the command list, not the usage lines,
    // where a single space follows the tool's name. The newline after each attribute list pins
    // where that list ends, so an attribute added at the end fails here.
    for (const char* part :
         {"  pools ", "  count ", "  members ", "  merge ", "  --version",
          "tdx: setcode code indate intime inprice income now rise volume\n", "dzh: p t label\n"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

TEST(CliHelp, Version) {
    const CliResult r = run({"--version"});
    EXPECT_EQ(r.code, 0);
    // The literals are joined around the macro at compile time, so COBRANTH_VERSION has to be a
    // string literal, not a number or a variable.
    EXPECT_EQ(r.out, "cobranth-cli " COBRANTH_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// One command line and the first stderr line it must give, without its newline; the usage that
// follows is worked out from the arguments by usageAfter.
struct UsageCase {
    Args args;
    std::string line;
};

// The usage printed after an error: the tool's for errors before a command
// is known, else the command's own, the one its --help prints.
std::string usageAfter(const Args& args) {
    // Names are matched exactly, so `POOLS` falls through to the tool's usage. A further command
    // whose usage errors are tested through this helper has to be added to the condition, or its
    // errors are compared with the wrong text.
    if (!args.empty() &&
        (args[0] == "pools" || args[0] == "count" || args[0] == "members" || args[0] == "merge")) {
        return run({args[0], "--help"}).out;
    }
    // Running with no arguments prints one error line and then the tool's usage, so cutting after
    // the first newline leaves the usage alone.
    const std::string err = run({}).err;
    return err.substr(err.find('\n') + 1);
}

// The other usage tests take their expected text from the tool itself, so an empty or wrong usage
// would still compare equal there. This test checks the content once, independently.
TEST(CliUsage, ToolUsageNamesEveryCommand) {
    const std::string usage = usageAfter({});
    EXPECT_EQ(usage.rfind("usage: cobranth-cli pools ", 0), 0u) << usage;
    for (const char* command : {"pools", "count", "members", "merge", "--version", "--help"}) {
        EXPECT_NE(usage.find(std::string("cobranth-cli ") + command), std::string::npos) << command;
    }
}

TEST(CliUsage, ErrorsExitTwoBeforeAnyFileIsRead) {
    // Every file here is missing: a usage error must win over it.
    const std::string missing = "/no/such/dir/pools.xml";
    // Each line is meant to hold a single mistake, so that the message does not depend on which
    // check runs first. Both spellings of a valued option appear: `--format=1` carries its value
    // with it, while a `--format` at the end of the line has none to take. Row texts are checked
    // here as well: TROW 'x' is refused although its file is missing, whereas a well-formed row
    // that is too large can be judged only after the file is read.
    const UsageCase cases[] = {
        {{}, "cobranth-cli: no command given (try --help)"},
        {{"list"}, "cobranth-cli: unknown command 'list' (try --help)"},
        {{"POOLS", "--format", "tdx", missing},
         "cobranth-cli: unknown command 'POOLS' (try --help)"},
        {{"--verbose"}, "cobranth-cli: unknown option '--verbose' (try --help)"},
        {{"pools", missing}, "cobranth-cli: pools: --format tdx|dzh is required"},
        {{"pools", "--format", "TDX", missing},
         "cobranth-cli: pools: unknown format 'TDX' (tdx or dzh)"},
        {{"pools", "--format=1", missing}, "cobranth-cli: pools: unknown format '1' (tdx or dzh)"},
        {{"pools", missing, "--format"}, "cobranth-cli: pools: --format needs a value"},
        {{"pools", "--format", "tdx", "--format", "dzh", missing},
         "cobranth-cli: pools: --format is given twice"},
        {{"pools", "--format", "tdx", "--op", "append", missing},
         "cobranth-cli: pools: unknown option '--op'"},
        {{"pools", "--format", "tdx", "--dry-run", missing},
         "cobranth-cli: pools: unknown option '--dry-run'"},
        {{"pools", "--format", "tdx", "-v", missing}, "cobranth-cli: pools: unknown option '-v'"},
        {{"pools", "--format", "tdx", "--json=yes", missing},
         "cobranth-cli: pools: --json takes no value"},
        {{"count", "--json", "--format", "tdx", "--json", missing, "1"},
         "cobranth-cli: count: --json is given twice"},
        {{"pools", "--format", "tdx"}, "cobranth-cli: pools: expects 1 argument (FILE), got 0"},
        {{"pools", "--format", "tdx", missing, missing},
         "cobranth-cli: pools: expects 1 argument (FILE), got 2"},
        {{"count", "--format", "dzh", missing},
         "cobranth-cli: count: expects 2 arguments (FILE ROW), got 1"},
        {{"members", "--format", "dzh", "--json", missing},
         "cobranth-cli: members: expects 2 arguments (FILE ROW), got 1"},
        {{"merge", "--format", "tdx", missing, "1", missing, "1"},
         "cobranth-cli: merge: --op overwrite|append|intersection|difference is required"},
        {{"merge", "--format", "tdx", "--op", "union", missing, "1", missing, "1"},
         "cobranth-cli: merge: unknown operation 'union' (overwrite, append, intersection or "
         "difference)"},
        {{"merge", "--format", "tdx", "--op", "append", missing, "1", missing},
         "cobranth-cli: merge: expects 4 arguments (TARGET TROW SOURCE SROW), got 3"},
        {{"merge", "--format", "tdx", "--op", "append", "--dry-run", "--dry-run", missing, "1",
          missing, "1"},
         "cobranth-cli: merge: --dry-run is given twice"},
        {{"merge", "--format", "tdx", "--op", "append", missing, "x", missing, "1"},
         "cobranth-cli: merge: TROW 'x' is not a positive whole number"},
        {{"merge", "--op=difference", "--format=dzh", "--dry-run", missing, "1", missing, "0"},
         "cobranth-cli: merge: SROW '0' is not a positive whole number"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The expected usage differs by line: the first four cases, which name no known command,
        // get the tool's usage, and the rest get that of their own command.
        expectUsageError(run(c.args), c.line, usageAfter(c.args));
    }
}

TEST(CliUsage, RowMustBePlainPositiveDecimal) {
    // Zero, leading zeros, signs, a fraction, blanks, the empty string, an exponent, hex, letters
    // and a full-width digit one: a lenient number parser would accept several of these, reading
    // "1e2" as 1 or "01" as 1, and so pick a pool the user did not name.
    for (const std::string row :
         {"0", "00", "01", "-1", "+1", "1.0", " 1", "1 ", "", "1e2", "0x1", "abc", "１"}) {
        for (const std::string command : {"count", "members"}) {
            SCOPED_TRACE(command + " " + row);
            // The fixture exists and has a row 1, so the refusal can come from the row text alone.
            // The message must quote that text unchanged, blanks included.
            const Args args{command, "--format", "tdx", kTdx, row};
            expectUsageError(
                run(args),
                "cobranth-cli: " + command + ": ROW '" + row + "' is not a positive whole number",
                usageAfter(args));
        }
    }
}

TEST(CliPools, ListsStatePoolsInCatalogueOrder) {
    EXPECT_EQ(run({"pools", "--format", "tdx", kTdx}).out, kTdxListing);
    EXPECT_EQ(run({"pools", "--format", "dzh", kDzh}).out, kDzhListing);
    // Options may follow the file; "--" ends the options.
    EXPECT_EQ(run({"pools", kTdx, "--format=tdx"}).out, kTdxListing);
    // After "--" the file is a plain argument, and the full result is checked: exit code, listing
    // and an empty stderr.
    const CliResult r = run({"pools", "--format", "dzh", "--", kDzh});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kDzhListing);
    EXPECT_EQ(r.err, "");
}

TEST(CliPools, FileWithoutStatePoolsListsNothing) {
    // Having no pools is no error for `pools`, and that includes a file read with the other
    // format. `count` on the same files exits 2, because there a row was asked for.
    for (const Args& args :
         {Args{"pools", "--format", "tdx", kNoPools}, Args{"pools", "--format", "dzh", kTdx},
          Args{"pools", "--format", "tdx", kDzh}}) {
        SCOPED_TRACE(args.back());
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliPools, FileNamesOutsideAscii) {
    TempDir dir;
    // The name has Chinese characters and a space. It reaches the tool as UTF-8 through u8, and
    // the error for the second file must give the same UTF-8 back, so both directions of the path
    // conversion are covered.
    const auto file = dir.write("状态池 副本.xml", readBytes(fixturePath("pool/tdx_pools.xml")));
    EXPECT_EQ(run({"pools", "--format", "tdx", u8(file)}).out, kTdxListing);
    const std::string missing = u8(dir.file("没有.xml"));
    expectError(run({"pools", "--format", "tdx", missing}), 1,
                "cobranth-cli: pools: file " + missing + " does not exist");
}

TEST(CliCount, MembersOfEachRow) {
    // Row 3 exists but has no members: it prints 0 and succeeds, unlike a row past the end. Row 2
    // holds a leading element besides its three codes and still counts 3, so that element is not a
    // member.
    const struct {
        const char* format;
        const std::string& file;
        const char* row;
        const char* printed;
    } cases[] = {
        {"tdx", kTdx, "1", "4\n"}, {"tdx", kTdx, "2", "3\n"}, {"tdx", kTdx, "3", "0\n"},
        {"dzh", kDzh, "1", "4\n"}, {"dzh", kDzh, "2", "2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " row " + c.row);
        const CliResult r = run({"count", "--format", c.format, c.file, c.row});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.printed);
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliCount, RowBeyondTheCatalogue) {
    // These errors share exit code 2 with usage errors but print no usage: expectError compares
    // the whole of stderr with the one line.
    expectError(run({"count", "--format", "tdx", kTdx, "4"}), 2,
                "cobranth-cli: count: row 4 is beyond the 3 state pools of " + kTdx);
    // This row is ten times 2^64. Wrapped to 64 bits it would become 0, and clamped it would print
    // other digits; the message must show the number as it was typed.
    expectError(
        run({"count", "--format", "tdx", kTdx, "184467440737095516160"}), 2,
        "cobranth-cli: count: row 184467440737095516160 is beyond the 3 state pools of " + kTdx);
    expectError(run({"count", "--format", "tdx", kNoPools, "1"}), 2,
                "cobranth-cli: count: row 1 is beyond the 0 state pools of " + kNoPools);
    // Read with the other format the file has no state pools at all.
    expectError(run({"count", "--format", "tdx", kDzh, "1"}), 2,
                "cobranth-cli: count: row 1 is beyond the 0 state pools of " + kDzh);
}

// A file that does not parse: one line with the reader's reason and offset.
void expectParseError(const CliResult& r, const std::string& command, const std::string& label,
                      const std::string& file) {
    // The fixture is opened directly to learn the reason and offset the reader gives, so the test
    // holds no copy of them. It is broken.xml whatever `file` says, so callers must pass a file
    // with the same content.
    XmlDocument doc;
    // A fatal failure here leaves this helper only; the calling test goes on with its next line.
    ASSERT_FALSE(doc.open(fixturePath("pool/broken.xml")));
    const XmlError& e = doc.lastError();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    const std::string head =
        "cobranth-cli: " + command + ": " + label + " " + file + " does not parse as XML: ";
    EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    // The search starts after the head, so text in the command or the file path cannot stand in
    // for the reason, nor for the offset below.
    EXPECT_NE(r.err.find(e.reason, head.size()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("byte " + std::to_string(e.offset), head.size()), std::string::npos)
        << r.err;
    // One newline in all, and at the very end: the message stays on a single line even though it
    // embeds the reader's text.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
}

TEST(CliFiles, MissingThenUnreadableThenRowRange) {
    TempDir dir;
    const std::string missing = u8(dir.file("missing.xml"));
    const std::string folder = u8(dir.path());

    expectError(run({"pools", "--format", "tdx", missing}), 1,
                "cobranth-cli: pools: file " + missing + " does not exist");
    // Row 9 is out of range as well, but no range is known until the file has been read, so the
    // missing file is what gets reported.
    expectError(run({"count", "--format", "dzh", missing, "9"}), 1,
                "cobranth-cli: count: file " + missing + " does not exist");
    expectParseError(run({"pools", "--format", "tdx", kBroken}), "pools", "file", kBroken);
    // Not XML wins over a row beyond the catalogue.
    expectParseError(run({"count", "--format", "dzh", kBroken, "9"}), "count", "file", kBroken);

    // A directory exists, so it must not be called missing. Only the head of the message is
    // compared; the reason after it is left open.
    const CliResult r = run({"pools", "--format", "tdx", folder});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("cobranth-cli: pools: file " + folder + " cannot be read: ", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// A save of an earlier version stopped between its two renames left the
// user's pools under a backup name: every command says where, and none makes
// the target anew or restores it.
TEST(CliFiles, AMissingFileWithABackupOfOursNamesTheBackup) {
    TempDir dir;
    const std::string target = u8(dir.file("pool.xml"));
    // The backup sits in the target's folder, and its name starts with the target's full file
    // name.
    const std::string backup = "pool.xml.cobranth-0a1b2c3d.bak";
    const std::string pools = readBytes(fixturePath("pool/tdx_pools.xml"));
    dir.write(backup, pools);
    const std::string list = u8(dir.write("list.blk", "1600000\r\n"));
    // The target appears with its full path, the backup by its bare name. The leading space joins
    // this to the "file" that ends each case's own prefix.
    const std::string gone = " " + target + " does not exist; a backup of it remains: " + backup;
    // The missing file is tried as a merge target, as a merge source under --dry-run, and as the
    // file of import, export and pools, because the hint has to appear in each role with that
    // role's label.
    const struct {
        Args args;
        std::string line;
    } cases[] = {
        {{"merge", "--format", "tdx", "--op", "append", target, "1", kTdx, "1"},
         "cobranth-cli: merge: target file" + gone},
        {{"merge", "--format", "tdx", "--op", "append", "--dry-run", kTdx, "1", target, "1"},
         "cobranth-cli: merge: source file" + gone},
        {{"import", "--format", "tdx", "--op", "overwrite", target, "1", list},
         "cobranth-cli: import: target file" + gone},
        {{"export", "--format", "tdx", target, "1"}, "cobranth-cli: export: file" + gone},
        {{"pools", "--format", "tdx", target}, "cobranth-cli: pools: file" + gone},
    };
    for (const auto& c : cases) {
        expectError(run(c.args), 1, c.line);
        // Checked after each command, since the cases share one folder: a command that created or
        // restored the target would change what the following ones see.
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_EQ(readBytes(dir.file(backup)), pools);
    }
}

// A device is there but is no file: refused as no regular file, never as a
// file that does not exist, on each system by its own names.
TEST(CliFiles, ADeviceIsNoRegularFile) {
    TempDir dir;
#ifdef _WIN32
    // Windows reserves device names even with an extension or inside an ordinary folder, so a path
    // under the temporary directory can still mean a device.
    const std::string devices[] = {"NUL", u8(dir.file("NUL.xml")), u8(dir.file("CON"))};
#else
    const std::string devices[] = {"/dev/null"};
#endif
    // Import needs a readable target, so that the device given as its list is the only thing
    // wrong.
    const std::string target = u8(dir.write("t.xml", readBytes(fixturePath("pool/tdx_pools.xml"))));
    for (const std::string& device : devices) {
        const struct {
            Args args;
            std::string head;
        } cases[] = {
            {{"merge", "--format", "tdx", "--op", "append", device, "1", kTdx, "1"},
             "cobranth-cli: merge: target file " + device},
            {{"import", "--format", "tdx", "--op", "append", target, "1", device},
             "cobranth-cli: import: list file " + device},
            {{"count", "--format", "tdx", device, "1"}, "cobranth-cli: count: file " + device},
        };
        for (const auto& c : cases) {
            const CliResult r = run(c.args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            // More text may follow this head, so the newline count below checks separately that
            // the message is still one line.
            EXPECT_EQ(r.err.rfind(c.head + " cannot be read: not a regular file", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

TEST(CliFiles, MergeChecksBothFilesInOrder) {
    TempDir dir;
    const std::string missing = u8(dir.file("missing.xml"));
    const std::string target = u8(dir.write("t.xml", readBytes(fixturePath("pool/tdx_pools.xml"))));
    const std::string before = readBytes(dir.file("t.xml"));
    // Overwrite is used because it would visibly change the target if one of these failing merges
    // went through.
    auto merge = [](const std::string& t, const std::string& trow, const std::string& s,
                    const std::string& srow) {
        return run({"merge", "--format", "tdx", "--op", "overwrite", t, trow, s, srow});
    };

    // A missing file before one that does not parse, whichever side each is on.
    expectError(merge(kBroken, "1", missing, "1"), 1,
                "cobranth-cli: merge: source file " + missing + " does not exist");
    expectError(merge(missing, "1", kBroken, "1"), 1,
                "cobranth-cli: merge: target file " + missing + " does not exist");
    expectError(merge(target, "1", missing, "1"), 1,
                "cobranth-cli: merge: source file " + missing + " does not exist");
    // Both sides are broken, so the label shows the order: the target is parsed first.
    expectParseError(merge(kBroken, "1", kBroken, "1"), "merge", "target file", kBroken);
    // Target row 9 is out of range too, but the source's parse error is reported: neither row is
    // judged until both files have been read.
    expectParseError(merge(target, "9", kBroken, "1"), "merge", "source file", kBroken);
    // Both files read: then the rows, target first.
    expectError(merge(target, "4", kTdx, "5"), 2,
                "cobranth-cli: merge: target row 4 is beyond the 3 state pools of " + target);
    expectError(merge(target, "1", kDzh, "1"), 2,
                "cobranth-cli: merge: source row 1 is beyond the 0 state pools of " + kDzh);

    // The target was a valid file in several of the failing calls, and not a byte of it may have
    // changed.
    EXPECT_EQ(readBytes(dir.file("t.xml")), before);
}

// One merge between two rows of the same fixture, which serves as both target and source file.
struct MergeCase {
    const char* format;
    const char* op;
    const char* fixture;
    const char* targetRow;
    const char* sourceRow;
    int members;  // the target pool's count afterwards
};

// tdx: target row 2 is head + 600519, 000001, 002594; source row 1 is
// 600000, 000001, 300750, 601318. dzh: target row 1 is SH600000, SZ000001,
// SH600519, SZ300750; source row 2 is SH600000, SH688981.
const MergeCase kMergeCases[] = {
    {"tdx", "overwrite", "pool/tdx_pools.xml", "2", "1", 4},
    {"tdx", "append", "pool/tdx_pools.xml", "2", "1", 6},
    {"tdx", "intersection", "pool/tdx_pools.xml", "2", "1", 1},
    {"tdx", "difference", "pool/tdx_pools.xml", "2", "1", 2},
    {"dzh", "overwrite", "pool/dzh_pools.xml", "1", "2", 2},
    {"dzh", "append", "pool/dzh_pools.xml", "1", "2", 5},
    {"dzh", "intersection", "pool/dzh_pools.xml", "1", "2", 1},
    {"dzh", "difference", "pool/dzh_pools.xml", "1", "2", 3},
};

// The counts follow from the overlap. In tdx, 3 target and 4 source codes share 000001: overwrite
// gives 4, append 3 + 4 - 1 = 6, intersection 1, difference 3 - 1 = 2. In dzh, 4 and 2 share
// SH600000: 2, 4 + 2 - 1 = 5, 1 and 4 - 1 = 3.
TEST(CliMerge, EveryOperationOnBothFormats) {
    for (const MergeCase& c : kMergeCases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.op);
        // A fresh folder for each case, so no merge starts from the result of an earlier one.
        TempDir dir;
        const std::string original = readBytes(fixturePath(c.fixture));
        const auto target = dir.write("target.xml", original);
        const auto source = dir.write("source.xml", original);

        const CliResult r = run({"merge", "--format", c.format, "--op", c.op, u8(target),
                                 c.targetRow, u8(source), c.sourceRow});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::to_string(c.members) + "\n");
        // Each case in the table alters its target pool, so unchanged bytes would mean the count
        // was printed without a save. The source must stay byte for byte as it was.
        EXPECT_NE(readBytes(target), original);
        EXPECT_EQ(readBytes(source), original);

        // The same merge with one file as both target and source.
        const auto same = dir.write("same.xml", original);
        // Using one file for both roles must give the same count and the same bytes as two
        // separate copies did.
        const CliResult s = run({"merge", "--format", c.format, "--op", c.op, u8(same), c.targetRow,
                                 u8(same), c.sourceRow});
        EXPECT_EQ(s.code, 0);
        EXPECT_EQ(s.out, r.out);
        EXPECT_EQ(readBytes(same), readBytes(target));
    }
}

TEST(CliMerge, CatalogueOfTheSavedTargetIsUnchanged) {
    TempDir dir;
    const auto target = dir.write("t.xml", readBytes(fixturePath("pool/tdx_pools.xml")));
    // Fatal on failure, because the checks below would describe an unmerged file.
    ASSERT_EQ(run({"merge", "--format", "tdx", "--op", "append", u8(target), "1", kTdx, "2"}).code,
              0);
    EXPECT_EQ(run({"pools", "--format", "tdx", u8(target)}).out, kTdxListing);
    // Row 1 gains 600519 and 002594; 000001 is already there.
    EXPECT_EQ(countPoolMembers(PoolFormat::TdxStatePool, target, "@1/@1/@2/@1"), 6);
    EXPECT_EQ(countPoolMembers(PoolFormat::TdxStatePool, target, "@1/@1/@2/@3"), 3);
}

#ifdef _WIN32
// Only Windows refuses to replace a file that another program holds open
// without delete sharing; POSIX renames over it regardless.
TEST(CliMerge, TargetHeldOpenIsNotSavedAndStaysAsItWas) {
    TempDir dir;
    const std::string original = readBytes(fixturePath("pool/tdx_pools.xml"));
    const auto target = dir.write("held.xml", original);
    // Read and write sharing let the tool still open and read the target; leaving out
    // FILE_SHARE_DELETE is what makes the replacement fail at the end.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const CliResult r =
        run({"merge", "--format", "tdx", "--op", "append", u8(target), "2", kTdx, "1"});
    // Closed before the checks, so that a failing one cannot leave the handle open and block the
    // removal of the temporary folder.
    CloseHandle(held);

    EXPECT_EQ(r.code, 1);
    // The member count must not appear on stdout when the save failed, or a script would take the
    // merge as done.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("cobranth-cli: merge: target file " + u8(target), 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(readBytes(target), original);
}
#endif

}  // namespace
}  // namespace cobranth
