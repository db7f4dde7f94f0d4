// import and export: a list of codes as merge's source pool, and a pool
// written back as a list; what each prints, refuses and leaves on disk.
#include <gtest/gtest.h>

#include <string>

#include "RunCli.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::Args;
using testing::children;
using testing::CliResult;
using testing::expectError;
using testing::expectUsageError;
using testing::poolFile;
using testing::readBytes;
using testing::run;
using testing::TempDir;
using testing::u8;

// Drives import, export, merge, count and members through run on files in a temporary folder, then
// compares exit codes, both output streams and the bytes left on disk. targetPool and keysOnlyPool
// describe members in short texts that children and poolFile turn into a pool file. Import is held
// to merge: the same codes, given as a list and as a pool, must leave identical files. Export is
// held to import by a round trip, and the last test puts a plain block file where the pool file
// usually stands.
constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// Anything other than Tdx becomes dzh, so a third format would need its own branch here.
const char* formatArg(PoolFormat format) { return format == Tdx ? "tdx" : "dzh"; }

// The target pool: a 通达信 leading element, then members in three markets.
std::string targetPool(PoolFormat format) {
    if (format == Dzh) {
        // The second member is an item element, not stk, and still counts as a member: the export
        // test finds HK00700, added after these three, as member 4.
        return "stk p=1 t=1 label=SH600000 | item p=2 t=2 label=SZ000001 | "
               "stk p=3 t=3 label=BJ830799";
    }
    // The head element is not a member. Counts over this pool start at 3, and the member added
    // after it is reported as member 4, not 5.
    return "head title=H | stk setcode=1 code=600000 indate=1 | "
           "stk setcode=0 code=000001 indate=2 | stk setcode=2 code=830799 indate=3";
}

// The list's codes as a source pool of members that hold only their keys.
std::string keysOnlyPool(PoolFormat format) {
    // Must stay in step with kList: same codes, same order, and 601318 twice because the list
    // names it twice. The dzh pool leaves out 31#00700, since import refuses that line for this
    // format.
    if (format == Dzh) {
        return "stk label=SZ000001 | stk label=SH601318 | stk label=SH601318 | "
               "stk label=BJ830799";
    }
    return "stk setcode=0 code=000001 | stk setcode=1 code=601318 | stk setcode=1 code=601318 | "
           "stk setcode=2 code=830799 | stk setcode=31 code=00700";
}

// The same codes in every form a list may hold, with lines not imported.
const char* kList =
    "# watch list\r\n"
    "0000001\r\n"
    "sh601318\r\n"
    "601318.SH\r\n"
    "\r\n"
    "830799\r\n"
    "31#00700\r\n";

TEST(CliImport, IsMergeFromAPoolOfTheListsKeysForEveryOperation) {
    // Two formats by four operations. Each round gets its own folder, so no run sees a file
    // changed by an earlier one.
    for (PoolFormat format : {Tdx, Dzh}) {
        for (const char* op : {"overwrite", "append", "intersection", "difference"}) {
            SCOPED_TRACE(std::string(formatArg(format)) + " " + op);
            TempDir dir;
            const std::string file = poolFile(format, children(format, targetPool(format)));
            // Both targets start from the same bytes, so any later difference between them comes
            // from import or merge and not from the input.
            const std::string imported = u8(dir.write("imported.xml", file));
            const std::string merged = u8(dir.write("merged.xml", file));
            const std::string list = u8(dir.write("list.blk", kList));
            const std::string source = u8(dir.write(
                "source.xml", poolFile(format, children(format, keysOnlyPool(format)))));

            const CliResult viaList = run({"import", "--format", formatArg(format), "--op", op,
                                           "--market", "BJ", imported, "1", list});
            const CliResult viaPool = run(
                {"merge", "--format", formatArg(format), "--op", op, merged, "1", source, "1"});
            EXPECT_EQ(viaList.code, 0) << viaList.err;
            EXPECT_EQ(viaPool.code, 0) << viaPool.err;
            EXPECT_EQ(viaList.out, viaPool.out);
            EXPECT_EQ(readBytes(imported), readBytes(merged));
            // Guards against a comparison that holds because neither command did anything. Every
            // operation has work here: append adds 601318, intersection drops 600000, difference
            // keeps only 600000.
            EXPECT_NE(readBytes(imported), file);
            EXPECT_EQ(viaList.err, format == Tdx ? ""
                                                 : "line 7: 31#00700: extension market, not in "
                                                   "dzh pools\n");
        }
    }
}

TEST(CliImport, LinesNotImportedAreNamedAndTheRunGoesOn) {
    TempDir dir;
    const std::string target =
        u8(dir.write("t.xml", poolFile(Tdx, children(Tdx, targetPool(Tdx)))));
    // A spreadsheet's .csv, with its header, in UTF-8.
    const std::string list =
        u8(dir.write("screen.csv", "代码,名称\n000006,深振业A\n600000.SH,浦发银行\n"
                                   "0.000001,平安银行\nSZ000002,万科A\n"));
    const std::string before = readBytes(target);
    // No --market is given, so the bare 000006 has no market to go to. The run still ends with 0,
    // because other lines were imported.
    CliResult r = run({"import", "--format", "tdx", "--op", "append", "--dry-run", target, "1",
                       list});
    EXPECT_EQ(r.code, 0);
    // Two lines are usable, 600000.SH and SZ000002. The pool already holds 600000, so append adds
    // only 000002: 3 members become 4.
    EXPECT_EQ(r.out, "before\t3\nafter\t4\nadded\t1\nremoved\t0\n");
    EXPECT_EQ(r.err,
              "line 1: 代码: not a code\n"
              "line 2: 000006: market not written\n"
              "line 4: 0.000001: market ambiguous\n");
    EXPECT_EQ(readBytes(target), before);

    // The same run without --dry-run. That before is still 3 shows again that the dry run saved
    // nothing.
    r = run({"import", "--format", "tdx", "--op", "append", "--json", target, "1", list});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "{\"before\": 3, \"after\": 4, \"added\": 1, \"removed\": 0, \"repeats_before\": 0, "
                     "\"repeats_after\": 0, \"saved\": true}\n");
    EXPECT_NE(readBytes(target), before);
}

TEST(CliImport, AListWithNoCodeNeverEmptiesAPool) {
    TempDir dir;
    const std::string target =
        u8(dir.write("t.xml", poolFile(Tdx, children(Tdx, targetPool(Tdx)))));
    const std::string before = readBytes(target);
    const std::string list = u8(dir.write("bare.txt", "600000\n000001\n"));
    // With no usable code the source is empty, and both of these operations would leave the pool
    // with no members. They are refused with 1, and a dry run is refused in the same way, not
    // answered with a count of 0.
    for (const char* op : {"overwrite", "intersection"}) {
        for (bool dryRun : {false, true}) {
            Args args{"import", "--format", "tdx", "--op", op, target, "1", list};
            // The option goes in after the positional arguments, which the tool must accept.
            if (dryRun) args.push_back("--dry-run");
            const CliResult r = run(args);
            EXPECT_EQ(r.code, 1) << op;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "line 1: 600000: market not written\n"
                             "line 2: 000001: market not written\n"
                             "cobranth-cli: import: list file " + list +
                                 " holds no code to import; the target is not changed\n");
            EXPECT_EQ(readBytes(target), before);
        }
    }
    // Append and difference from it change no member; the run is done as merge does it.
    for (const char* op : {"append", "difference"}) {
        // Both runs share one target. This works because neither changes its members, so each
        // prints 3.
        const CliResult r = run({"import", "--format", "tdx", "--op", op, target, "1", list});
        EXPECT_EQ(r.code, 0) << op << r.err;
        EXPECT_EQ(r.out, "3\n");
    }
    // With the user's market (in any letter case) the same list is imported.
    const CliResult r =
        run({"import", "--format", "tdx", "--op", "intersection", "--market", "sz", target, "1",
             list});
    // Both codes are now taken as SZ. The pool has 600000 in SH, so only 000001 is in both, and
    // the intersection leaves 1.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
}

TEST(CliImport, FilesAndArgumentsRefused) {
    TempDir dir;
    const std::string target =
        u8(dir.write("t.xml", poolFile(Tdx, children(Tdx, targetPool(Tdx)))));
    // A valid list, so that the refusals below that use it come from the other arguments and not
    // from its content.
    const std::string list = u8(dir.write("l.blk", "1600000\r\n"));
    const std::string missing = u8(dir.file("missing.blk"));
    const std::string noTarget = u8(dir.file("missing.xml"));
    const std::string usage =
        "usage: cobranth-cli import --format tdx|dzh --op "
        "overwrite|append|intersection|difference [--market SH|SZ|BJ] [--dry-run] [--json] "
        "TARGET ROW LIST\n";
    // Files that cannot be used end with 1; a row outside the file, further down, ends with 2.
    expectError(run({"import", "--format", "tdx", "--op", "append", target, "1", missing}), 1,
                "cobranth-cli: import: list file " + missing + " does not exist");
    // The target's absence is named first, as merge names it first.
    expectError(run({"import", "--format", "tdx", "--op", "append", noTarget, "1", missing}), 1,
                "cobranth-cli: import: target file " + noTarget + " does not exist");
    // The file built by poolFile has two state pools, so 3 is the first row past the end. The
    // round trip below relies on that second pool too.
    expectError(run({"import", "--format", "tdx", "--op", "append", target, "3", list}), 2,
                "cobranth-cli: import: row 3 is beyond the 2 state pools of " + target);
    // The system's own words may follow.
    const CliResult folder =
        run({"import", "--format", "tdx", "--op", "append", target, "1", u8(dir.path())});
    EXPECT_EQ(folder.code, 1);
    // rfind with position 0 tests for a prefix, which leaves room for the system's text after it.
    EXPECT_EQ(folder.err.rfind("cobranth-cli: import: list file " + u8(dir.path()) +
                                   " cannot be read: not a regular file",
                               0),
              0u)
        << folder.err;
    // Only the three markets' letters: "9#" and "1#" read as the start of an
    // extension market's code, and "17" as a number, but none is a market.
    for (const char* market : {"HK", "9#", "1#", "17", "0.", "S", "SHA"}) {
        expectUsageError(run({"import", "--format", "tdx", "--op", "append", "--market", market,
                              target, "1", list}),
                         std::string("cobranth-cli: import: unknown market '") + market +
                             "' (SH, SZ or BJ)",
                         usage);
    }
    expectUsageError(
        run({"import", "--format", "tdx", "--op", "append", "--as", "blk", target, "1", list}),
        "cobranth-cli: import: unknown option '--as'", usage);
    expectUsageError(run({"import", "--format", "tdx", target, "1", list}),
                     "cobranth-cli: import: --op overwrite|append|intersection|difference is "
                     "required",
                     usage);
    // --market belongs to import alone. Only the start is compared, up to the word usage, so
    // merge's own usage text is not repeated here.
    EXPECT_EQ(run({"merge", "--format", "tdx", "--op", "append", "--market", "SH", target, "1",
                   target, "1"})
                  .err.rfind("cobranth-cli: merge: unknown option '--market'\nusage: ", 0),
              0u);
}

TEST(CliExport, EveryFormAndTheMembersLeftOut) {
    TempDir dir;
    const std::string tdx = u8(dir.write(
        "t.xml", poolFile(Tdx, children(Tdx, targetPool(Tdx) +
                                                 " | stk setcode=31 code=00700 | "
                                                 "stk setcode=1 code=601318"))));
    const std::string dzh = u8(dir.write(
        "d.xml", poolFile(Dzh, children(Dzh, targetPool(Dzh) +
                                                 " | stk label=HK00700 | stk label=sz300750"))));
    // Each member left out is named on standard error by its place in the pool, while the members
    // after it are still written: 601318 follows the refused 00700. The blk form ends its lines
    // with CRLF, the prefix form with LF.
    const struct {
        std::string file;
        PoolFormat format;
        const char* as;
        const char* out;
        const char* err;
    } cases[] = {
        {tdx, Tdx, nullptr, "1600000\r\n0000001\r\n2830799\r\n1601318\r\n",
         "member 4: setcode 31, code 00700: cannot be written in the blk form\n"},
        {tdx, Tdx, "prefix", "SH600000\nSZ000001\nBJ830799\nSH601318\n",
         "member 4: setcode 31, code 00700: cannot be written in the prefix form\n"},
        {tdx, Tdx, "json",
         "[\n  {\"market\": \"SH\", \"code\": \"600000\"},\n  {\"market\": \"SZ\", \"code\": "
         "\"000001\"},\n  {\"market\": \"BJ\", \"code\": \"830799\"},\n  {\"market\": \"SH\", "
         "\"code\": \"601318\"}\n]\n",
         "member 4: setcode 31, code 00700: cannot be written in the json form\n"},
        // A label's letters in any case name its market.
        {dzh, Dzh, "blk", "1600000\r\n0000001\r\n2830799\r\n0300750\r\n",
         "member 4: label HK00700: cannot be written in the blk form\n"},
        {dzh, Dzh, "prefix", "SH600000\nSZ000001\nBJ830799\nSZ300750\n",
         "member 4: label HK00700: cannot be written in the prefix form\n"},
    };
    for (const auto& c : cases) {
        Args args{"export", "--format", formatArg(c.format), c.file, "1"};
        // A null form leaves --as out, so the first case pins blk as the default.
        if (c.as) args.insert(args.end(), {"--as", c.as});
        const CliResult r = run(args);
        // Members that cannot be written do not make the export fail; standard error is the only
        // sign that the list is incomplete.
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // An empty pool is an empty list.
    const std::string empty = u8(dir.write("e.xml", poolFile(Tdx, {})));
    // Empty in blk means no bytes at all, while json still has to print a valid empty array.
    EXPECT_EQ(run({"export", "--format", "tdx", empty, "1"}).out, "");
    EXPECT_EQ(run({"export", "--format", "tdx", "--as", "json", empty, "1"}).out, "[]\n");
    expectUsageError(run({"export", "--format", "tdx", "--as", "csv", tdx, "1"}),
                     "cobranth-cli: export: unknown form 'csv' (blk, prefix or json)",
                     "usage: cobranth-cli export --format tdx|dzh [--as blk|prefix|json] FILE "
                     "ROW\n");
}

TEST(CliExport, ExportThenImportGivesTheSameKeysInOrder) {
    for (PoolFormat format : {Tdx, Dzh}) {
        for (const char* as : {"blk", "prefix"}) {
            SCOPED_TRACE(std::string(formatArg(format)) + " " + as);
            TempDir dir;
            // Joining the two pools repeats codes on purpose: 000001, 601318 and 830799 each
            // appear twice. The round trip therefore also shows that overwrite keeps repeats and
            // their order.
            const std::string pool = u8(dir.write(
                "p.xml", poolFile(format, children(format, targetPool(format) + " | " +
                                                               keysOnlyPool(format)))));
            const CliResult exported =
                run({"export", "--format", formatArg(format), "--as", as, pool, "1"});
            ASSERT_EQ(exported.code, 0);
            const std::string list =
                u8(dir.write(std::string("list.") + (as[0] == 'b' ? "blk" : "txt"), exported.out));
            // Into the empty second pool of a copy of the file.
            const std::string target = u8(dir.write("copy.xml", readBytes(pool)));
            const CliResult imported =
                run({"import", "--format", formatArg(format), "--op", "overwrite", target, "2",
                     list});
            ASSERT_EQ(imported.code, 0) << imported.err;
            // No complaint is expected even for tdx: export has already left out the extension
            // member, so the list has no line that import could refuse.
            EXPECT_EQ(imported.err, "");
            // The keys, in order, as `members` lists them; nothing else came along.
            auto keys = [&](const std::string& file, const char* row) {
                std::string out;
                const std::string listed =
                    run({"members", "--format", formatArg(format), file, row}).out;
                for (std::string_view line : testing::splitOn(listed, '\n')) {
                    // Splitting at the final line break can leave an empty last piece, which has
                    // no fields to read.
                    if (line.empty()) continue;
                    const auto fields = testing::splitOn(line, '\t');
                    // A tdx member is keyed by its first two columns, setcode and code; a dzh
                    // member by its label in the third. The first member of the tdx pool gives "1
                    // 600000;".
                    out += format == Tdx ? std::string(fields[0]) + " " + std::string(fields[1])
                                         : std::string(fields[2]);
                    out += ";";
                }
                return out;
            };
            std::string expected = keys(pool, "1");
            // The extension member cannot be written as a list, so it is not back.
            const std::string extension = "31 00700;";
            // Only the tdx pool holds this key, and only once, so a single erase is enough; for
            // dzh nothing is found and the keys stay whole.
            if (const auto at = expected.find(extension); at != std::string::npos) {
                expected.erase(at, extension.size());
            }
            EXPECT_EQ(keys(target, "2"), expected);
            // Exporting the imported pool must give the first list again, byte for byte.
            EXPECT_EQ(run({"export", "--format", formatArg(format), "--as", as, target, "2"}).out,
                      exported.out);
        }
    }
}

// A block as the target of merge and import, with its one row, and count
// and members reading it; its other lines stay as they are.
TEST(CliBlockTarget, MergeImportCountAndMembers) {
    TempDir dir;
    const auto block = u8(dir.write("ZXG.BLK", "# mine\r\n1600000\r\n31#00700\r\n"));
    const auto pools = u8(dir.write(
        "p.xml", poolFile(PoolFormat::TdxStatePool,
                          children(PoolFormat::TdxStatePool,
                                   "stk setcode=0 code=000001|stk setcode=31 code=00700"))));
    const CliResult merged =
        run({"merge", "--format", "tdx", "--op", "append", "--json", block, "1", pools, "1"});
    EXPECT_EQ(merged.code, 0) << merged.err;
    // before is 1 although the block has three lines: neither the comment nor the 31#00700 line
    // counts as a member.
    EXPECT_EQ(merged.out,
              "{\"before\": 1, \"after\": 2, \"added\": 1, \"removed\": 0, "
              "\"repeats_before\": 0, \"repeats_after\": 0, \"saved\": true}\n");
    EXPECT_EQ(merged.err, "member 2: setcode 31, code 00700: cannot be written as a block line\n");
    // The new code goes after the last line, and the lines that are not members keep their places.
    EXPECT_EQ(readBytes(dir.file("ZXG.BLK")), "# mine\r\n1600000\r\n31#00700\r\n0000001\r\n");

    const auto list = u8(dir.write("codes.txt", "SH600000\n"));
    // The intersection removes the 0000001 line just added. The 31#00700 line stays although the
    // list does not name it, because it is not treated as a member.
    EXPECT_EQ(run({"import", "--format", "tdx", "--op", "intersection", block, "1", list}).out,
              "1\n");
    EXPECT_EQ(readBytes(dir.file("ZXG.BLK")), "# mine\r\n1600000\r\n31#00700\r\n");
    EXPECT_EQ(run({"count", "--format", "tdx", block, "1"}).out, "1\n");
    // The block is also read with --format dzh. The first two columns are empty because a block
    // line holds nothing but the code.
    EXPECT_EQ(run({"members", "--format", "dzh", block, "1"}).out, "\t\tSH600000\n");

    // A list as merge's SOURCE, with its one row, as import takes it.
    const auto more = u8(dir.write("more.blk", "0300750\r\n"));
    EXPECT_EQ(run({"merge", "--format", "tdx", "--op", "append", block, "1", more, "1"}).out,
              "2\n");
    EXPECT_EQ(readBytes(dir.file("ZXG.BLK")), "# mine\r\n1600000\r\n31#00700\r\n0300750\r\n");
    // A list used as the source has one row too, so asking for row 2 is refused with 2.
    EXPECT_EQ(run({"merge", "--format", "tdx", "--op", "append", pools, "1", more, "2"}).code, 2);

    // The row limit holds for a command that writes the block and for one that only reads it.
    for (const Args& args : {Args{"merge", "--format", "tdx", "--op", "append", block, "2", pools, "1"},
                             Args{"count", "--format", "tdx", block, "2"}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("beyond the one row of the block"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace cobranth
