// What scripts read from cobranth-cli: --json on every command, the members
// of a pool, merge --dry-run, and the listings' texts kept to one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RunCli.h"
#include "support/TestFiles.h"
#include "text/Gb18030.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#endif

namespace cobranth {
namespace {

using testing::Args;
using testing::CliResult;
using testing::fixturePath;
using testing::readBytes;
using testing::run;
using testing::TempDir;
using testing::u8;
using testing::kDzh;
using testing::kTdx;


// Written in UTF-8 here, stored in GB18030 as the trading programs store it.
std::string gbk(const std::string& utf8) {
    std::string out;
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and so cannot stand in
    // a function that returns a string. A text that fails to convert marks the test as failed
    // here, and whatever is in out still goes back to the caller.
    EXPECT_TRUE(text::utf8ToGb18030(utf8, out)) << utf8;
    return out;
}

// Checks exit status, standard output and standard error together, the output byte for byte. An
// empty error stream is part of success, so a stray warning fails the test even when the result is
// right. The checks do not stop at the first mismatch, so one failure shows all three values.
void expectSuccess(const CliResult& r, const std::string& out) {
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, "");
}

TEST(CliJson, PoolsOfBothFormats) {
    expectSuccess(
        run({"pools", "--json", "--format", "tdx", kTdx}),
        "[\n"
        "  {\"row\": 1, \"id\": \"1\", \"type\": \"8\", \"caption\": \"自选股\", \"element\": "
        "\"cell\", \"path\": \"@1/@1/@2/@1\"},\n"
        "  {\"row\": 2, \"id\": \"7\", \"type\": \"8\", \"caption\": \"强势股\", \"element\": "
        "\"cell\", \"path\": \"@1/@1/@2/@3\"},\n"
        "  {\"row\": 3, \"id\": \"9\", \"type\": \"8\", \"caption\": \"\", \"element\": \"cell\", "
        "\"path\": \"@1/@1/@2/@4\"}\n"
        "]\n");
    // Here the format is joined to its option by "=" and --json comes after the file, so the call
    // also pins that options may follow the positional argument. The second pool has no id and
    // prints "" for it. Its row is 2 although its path ends in @3: rows number the pools listed,
    // while the path gives the place among the siblings.
    expectSuccess(
        run({"pools", "--format=dzh", kDzh, "--json"}),
        "[\n"
        "  {\"row\": 1, \"id\": \"101\", \"type\": \"200\", \"caption\": \"观察\", \"element\": "
        "\"pool\", \"path\": \"@1/@3/@1\"},\n"
        "  {\"row\": 2, \"id\": \"\", \"type\": \"200\", \"caption\": \"无编号\", \"element\": "
        "\"pool\", \"path\": \"@1/@3/@3\"}\n"
        "]\n");
    // A tdx file read as dzh is no error: no pool is found in it, and the JSON is an empty array
    // on one line with exit 0.
    expectSuccess(run({"pools", "--json", "--format", "dzh", kTdx}), "[]\n");
    expectSuccess(run({"count", "--json", "--format", "tdx", kTdx, "2"}), "{\"count\": 3}\n");
}

// Captions and names with every character that JSON or a line must escape;
// the file holds them as GB18030 bytes (the reader decodes &quot; &lt; &amp;).
struct TextCase {
    const char* inFile;   // the attribute value as written in the file, UTF-8
    const char* json;     // the JSON string printed
    const char* listing;  // the field in the tab-separated listing
};

const TextCase kTextCases[] = {
    {"自选股", "\"自选股\"", "自选股"},
    {"say &quot;hi&quot; \\ now", "\"say \\\"hi\\\" \\\\ now\"", "say \"hi\" \\\\ now"},
    {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\"", "a\\tb\\nc\\rd"},
    {"&lt;股&gt;&amp;", "\"<股>&\"", "<股>&"},
    {"\u2028\u0085\u00e9", "\"\\u2028\\u0085\u00e9\"", "\\u2028\\u0085\u00e9"},
    {"&#34;", "\"&#34;\"", "&#34;"},
};

// Puts each text into one file twice, as the caption of a pool and as the code of that pool's only
// member, so a single table covers the escaping of both pools and members.
TEST(CliJson, TextsEscapedInJsonAndKeptToOneLineInListings) {
    std::string cells;
    for (std::size_t i = 0; i < std::size(kTextCases); ++i) {
        // The pools are elements named 池 instead of cell, so the JSON's element field has to be
        // decoded from GB18030 too. The id is set to i + 1, which makes it equal to the row
        // expected below.
        cells += "<池 id=\"" + std::to_string(i + 1) + "\" type=\"8\" text=\"" +
                 kTextCases[i].inFile + "\"><stk code=\"" + kTextCases[i].inFile + "\"/></池>";
    }
    TempDir dir;
    const auto file = dir.write(
        "texts.xml", gbk("<?xml version=\"1.0\" encoding=\"gb18030\"?>\n<TdxBlocks><pools>"
                         "<options/><cells>" +
                         cells + "</cells></pools></TdxBlocks>\n"));

    std::string json = "[";
    std::string listing;
    for (std::size_t i = 0; i < std::size(kTextCases); ++i) {
        const std::string row = std::to_string(i + 1);
        // The steps are places among siblings: the root, pools, then @2 for cells because options
        // comes before it. Each child of cells is a pool here, so the last step equals the row;
        // the third text, for example, is at @1/@1/@2/@3.
        const std::string path = "@1/@1/@2/@" + row;
        // The separator goes before an object rather than after it, so the last one has no
        // trailing comma. The closing "\n]\n" is added where the output is compared.
        json += std::string(i ? ",\n  " : "\n  ") + "{\"row\": " + row + ", \"id\": \"" + row +
                "\", \"type\": \"8\", \"caption\": " + kTextCases[i].json +
                ", \"element\": \"池\", \"path\": \"" + path + "\"}";
        // The row appears twice because the third field is the id, which was given the same
        // number.
        listing += row + "\t" + path + "\t" + row + "\t" + kTextCases[i].listing + "\n";
    }
    expectSuccess(run({"pools", "--json", "--format", "tdx", u8(file)}), json + "\n]\n");
    expectSuccess(run({"pools", "--format", "tdx", u8(file)}), listing);

    for (std::size_t i = 0; i < std::size(kTextCases); ++i) {
        SCOPED_TRACE(kTextCases[i].inFile);
        const std::string row = std::to_string(i + 1);
        const std::string members = run({"members", "--format", "tdx", u8(file), row}).out;
        // A tdx member line has nine fields and so eight tabs: an empty setcode before the code,
        // then seven absent attributes after it. Absent ones keep their tabs, so a script can rely
        // on the column numbers.
        EXPECT_EQ(members, std::string("\t") + kTextCases[i].listing + "\t\t\t\t\t\t\t\n");
        // Only the code is searched for, since this test is about its escaping; the layout of a
        // whole member object is compared in the CliMembers tests.
        EXPECT_NE(run({"members", "--json", "--format", "tdx", u8(file), row})
                      .out.find(std::string("\"code\": ") + kTextCases[i].json),
                  std::string::npos);
    }
}

TEST(CliMembers, ListsWhatTheCountCounts) {
    // A tdx pool's leading <head> is no member; in dzh every child is one.
    expectSuccess(run({"members", "--format", "tdx", kTdx, "2"}),
                  "1\t600519\t20240201\t0931\t1700.00\t0\t1710.00\t0.6\t10\n"
                  "0\t000001\t20240202\t0932\t10.40\t0\t10.60\t1.9\t900\n"
                  "0\t002594\t20240203\t0933\t220.00\t0\t225.00\t2.3\t50\n");
    expectSuccess(run({"members", "--json", "--format", "dzh", kDzh, "1"}),
                  "[\n"
                  "  {\"p\": \"1\", \"t\": \"0\", \"label\": \"SH600000\"},\n"
                  "  {\"p\": \"0\", \"t\": \"0\", \"label\": \"SZ000001\"},\n"
                  "  {\"p\": \"1\", \"t\": \"0\", \"label\": \"SH600519\"},\n"
                  "  {\"p\": \"0\", \"t\": \"1\", \"label\": \"SZ300750\"}\n"
                  "]\n");
    // A pool without members prints no line at all in the listing but still a complete array in
    // JSON, so a JSON reader never gets empty input.
    expectSuccess(run({"members", "--format", "tdx", kTdx, "3"}), "");
    expectSuccess(run({"members", "--json", "--format", "tdx", kTdx, "3"}), "[]\n");

    const struct {
        const char* format;
        // A reference, bound to the shared path strings kTdx and kDzh, which outlive this table.
        const std::string& file;
        const char* row;
    } rows[] = {{"tdx", kTdx, "1"},
                {"tdx", kTdx, "2"},
                {"tdx", kTdx, "3"},
                {"dzh", kDzh, "1"},
                {"dzh", kDzh, "2"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.format) + " row " + r.row);
        const std::string lines = run({"members", "--format", r.format, r.file, r.row}).out;
        const std::string count = run({"count", "--format", r.format, r.file, r.row}).out;
        // Counting line breaks equals counting members only because a break inside a value is
        // printed escaped. For tdx row 2 the three lines give "3\n", the same text count prints;
        // the empty row 3 gives "0\n".
        EXPECT_EQ(std::to_string(std::count(lines.begin(), lines.end(), '\n')) + "\n", count);
    }
}

TEST(CliMembers, AttributeAMemberLacksIsEmptyOrNull) {
    TempDir dir;
    // The first child is a member (named stk), so it is listed; the second
    // lacks every attribute but code, the third has an empty setcode.
    const auto file = dir.write(
        "sparse.xml",
        gbk("<?xml version=\"1.0\" encoding=\"gb18030\"?>\n<TdxBlocks><pools><options/><cells>"
            "<cell id=\"1\" type=\"8\" text=\"稀疏\"><stk setcode=\"1\" code=\"600000\"/>"
            "<stk code=\"股票\"/><item setcode=\"\" volume=\"5\"/></cell>"
            "</cells></pools></TdxBlocks>\n"));
    // In the listing an empty attribute and a missing one look the same: the second member lacks
    // setcode and the third has it empty, yet both lines begin with a tab. The third is an item
    // element, not a stk, and is listed all the same.
    expectSuccess(run({"members", "--format", "tdx", u8(file), "1"}),
                  "1\t600000\t\t\t\t\t\t\t\n"
                  "\t股票\t\t\t\t\t\t\t\n"
                  "\t\t\t\t\t\t\t\t5\n");
    // The six attributes between code and volume, which none of the three members has.
    const std::string nulls =
        "\"indate\": null, \"intime\": null, \"inprice\": null, \"income\": null, \"now\": null, "
        "\"rise\": null";
    // JSON keeps the difference the listing loses: null for a missing setcode, "" for an empty
    // one.
    expectSuccess(run({"members", "--json", "--format", "tdx", u8(file), "1"}),
                  "[\n"
                  "  {\"setcode\": \"1\", \"code\": \"600000\", " +
                      nulls +
                      ", \"volume\": null},\n"
                      "  {\"setcode\": null, \"code\": \"股票\", " +
                      nulls +
                      ", \"volume\": null},\n"
                      "  {\"setcode\": \"\", \"code\": null, " +
                      nulls +
                      ", \"volume\": \"5\"}\n"
                      "]\n");
}

// A member that has every listed attribute, in any order, with other
// attributes beside them: its values in list order, escaped where JSON
// needs it, decoded from GB18030, the others left out.
TEST(CliMembers, MemberWithEveryAttributeIsOneLineInListOrder) {
    TempDir dir;
    // The first member is already in list order, the second is in reverse with an extra attribute,
    // and the third mixes empty values with text that needs escaping or decoding.
    const auto tdx = dir.write(
        "full.xml",
        gbk("<?xml version=\"1.0\" encoding=\"gb18030\"?>\n<TdxBlocks><pools><options/><cells>"
            "<cell id=\"1\" type=\"8\" text=\"满\">"
            "<stk setcode=\"1\" code=\"600000\" indate=\"20240105\" intime=\"093000\" "
            "inprice=\"10.50\" income=\"0.00\" now=\"12.50\" rise=\"1.30\" volume=\"100\"/>"
            "<stk volume=\"12345678901234567\" rise=\"6\" now=\"5\" income=\"4\" inprice=\"3\" intime=\"2\" "
            "indate=\"1\" code=\"000001\" setcode=\"0\" extra=\"x\"/>"
            "<stk setcode=\"0\" code=\"a&quot;b\\c\" indate=\"\" intime=\"\" inprice=\"\" "
            "income=\"\" now=\"\" rise=\"\" volume=\"股票\"/>"
            "</cell></cells></pools></TdxBlocks>\n"));
    // Values are printed as strings, never as JSON numbers. That keeps the leading zeros of
    // 000001, and it keeps 12345678901234567 exact, which is above 2^53 and would be rounded by
    // readers that hold numbers as doubles.
    expectSuccess(
        run({"members", "--json", "--format", "tdx", u8(tdx), "1"}),
        "[\n"
        "  {\"setcode\": \"1\", \"code\": \"600000\", \"indate\": \"20240105\", \"intime\": "
        "\"093000\", \"inprice\": \"10.50\", \"income\": \"0.00\", \"now\": \"12.50\", \"rise\": "
        "\"1.30\", \"volume\": \"100\"},\n"
        "  {\"setcode\": \"0\", \"code\": \"000001\", \"indate\": \"1\", \"intime\": \"2\", "
        "\"inprice\": \"3\", \"income\": \"4\", \"now\": \"5\", \"rise\": \"6\", \"volume\": "
        "\"12345678901234567\"},\n"
        "  {\"setcode\": \"0\", \"code\": \"a\\\"b\\\\c\", \"indate\": \"\", \"intime\": \"\", "
        "\"inprice\": \"\", \"income\": \"\", \"now\": \"\", \"rise\": \"\", \"volume\": "
        "\"股票\"}\n"
        "]\n");

    // The attributes stand as label, t, p in the file and must come out as p, t, label.
    const auto dzh = dir.write(
        "dzh.xml", gbk("<?xml version=\"1.0\" encoding=\"gb18030\"?>\n<dzh><cells><pool id=\"1\" "
                       "type=\"200\" text=\"池\"><s label=\"SH600000\" t=\"2\" p=\"1\"/>"
                       "</pool></cells></dzh>\n"));
    expectSuccess(run({"members", "--json", "--format", "dzh", u8(dzh), "1"}),
                  "[\n  {\"p\": \"1\", \"t\": \"2\", \"label\": \"SH600000\"}\n]\n");
}

// One merge and the counts it must report. The same fixture serves as target and source, with a
// different row for each.
struct DryRunCase {
    const char* format;
    const char* op;
    const char* fixture;
    const char* targetRow;
    const char* sourceRow;
    // The counts must satisfy before + added - removed = after, as no pool here holds a stock
    // twice. In tdx the target has 3 stocks and the source 4, with 1 in common: overwrite adds 4 -
    // 1 = 3, removes 3 - 1 = 2 and ends at 3 + 3 - 2 = 4, while append ends at 3 + 3 = 6.
    int before, after, added, removed;
};

// The pools as in CliTest's merge cases: added counts the stocks in the pool
// at the end that it did not hold, removed the stocks it held that are gone.
const DryRunCase kDryRunCases[] = {
    {"tdx", "overwrite", "pool/tdx_pools.xml", "2", "1", 3, 4, 3, 2},
    {"tdx", "append", "pool/tdx_pools.xml", "2", "1", 3, 6, 3, 0},
    {"tdx", "intersection", "pool/tdx_pools.xml", "2", "1", 3, 1, 0, 2},
    {"tdx", "difference", "pool/tdx_pools.xml", "2", "1", 3, 2, 0, 1},
    {"dzh", "overwrite", "pool/dzh_pools.xml", "1", "2", 4, 2, 1, 3},
    {"dzh", "append", "pool/dzh_pools.xml", "1", "2", 4, 5, 1, 0},
    {"dzh", "intersection", "pool/dzh_pools.xml", "1", "2", 4, 1, 0, 3},
    {"dzh", "difference", "pool/dzh_pools.xml", "1", "2", 4, 3, 0, 1},
};

TEST(CliDryRun, PrintsTheRunAndLeavesEveryFileAsItWas) {
    for (const DryRunCase& c : kDryRunCases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.op);
        TempDir dir;
        const std::string original = readBytes(fixturePath(c.fixture));
        const std::string target = u8(dir.write("target.xml", original));
        const std::string source = u8(dir.write("source.xml", original));
        // Starts with the bare value of "before" and stops ahead of "saved", so the dry run and
        // the real run can share it and differ only in that last flag. The repeats appear in the
        // JSON alone, not in the plain report.
        const std::string numbers = std::to_string(c.before) +
                                    ", \"after\": " + std::to_string(c.after) +
                                    ", \"added\": " + std::to_string(c.added) +
                                    ", \"removed\": " + std::to_string(c.removed) +
                                    ", \"repeats_before\": 0, \"repeats_after\": 0";
        const Args merge{"merge", "--format", c.format, "--op", c.op, "--dry-run"};
        // Runs each case with a separate source file and again with the target as its own source.
        // Both files hold the same bytes, so the counts must not change.
        for (const std::string& same : {source, target}) {
            Args args = merge;
            args.insert(args.end(), {target, c.targetRow, same, c.sourceRow});
            expectSuccess(run(args), "before\t" + std::to_string(c.before) + "\nafter\t" +
                                         std::to_string(c.after) + "\nadded\t" +
                                         std::to_string(c.added) + "\nremoved\t" +
                                         std::to_string(c.removed) + "\n");
            args.push_back("--json");
            expectSuccess(run(args), "{\"before\": " + numbers + ", \"saved\": false}\n");
        }
        // Compared after four dry runs, before the real merge below rewrites the target.
        EXPECT_EQ(readBytes(dir.file("target.xml")), original);
        EXPECT_EQ(readBytes(dir.file("source.xml")), original);
        // Two entries means just the target and the source: a temporary file or backup left behind
        // would raise the number.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);

        // The run itself, saved, reports the same.
        expectSuccess(run({"merge", "--json", "--format", c.format, "--op", c.op, target,
                           c.targetRow, source, c.sourceRow}),
                      "{\"before\": " + numbers + ", \"saved\": true}\n");
        // Counts the pool in the saved file, so the reported "after" is checked against what was
        // written and not only against the merge's own words.
        EXPECT_EQ(run({"count", "--format", c.format, target, c.targetRow}).out,
                  std::to_string(c.after) + "\n");
    }
}

#ifndef _WIN32
// A target another save of ours holds is refused by the dry run as the run
// would refuse it, without the run's wait for its turn.
TEST(CliDryRun, RefusesATargetAnotherSaveHolds) {
    TempDir dir;
    const std::string target =
        u8(dir.write("t.xml", readBytes(fixturePath("pool/tdx_pools.xml"))));
    const Args args{"merge", "--dry-run", "--format", "tdx", "--op", "overwrite",
                    target,  "2",         kTdx,       "1"};
    // Read access is enough, since flock does not depend on the mode a file was opened in. The
    // lock belongs to this open file, not to the process, so it stands in the way of the run below
    // although both happen in one process.
    const int fd = open(target.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    const CliResult held = run(args);
    // The time limit is what shows that the dry run does not queue for the lock; the exit code
    // alone could not tell a refusal at once from one after a wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Closing the only descriptor releases the lock. It has to happen before the last run, which
    // succeeds with the same arguments and so shows that the lock was the sole reason for the
    // refusal.
    close(fd);
    EXPECT_EQ(held.code, 1);
    EXPECT_NE(held.err.find("is not saved"), std::string::npos) << held.err;
    EXPECT_EQ(run(args).code, 0);
}
#endif

// What stops the save before it writes stops the dry run the same way: the
// same exit and the same line, and no file changes.
TEST(CliDryRun, FailsWhereTheRunWouldFailBeforeWriting) {
    const std::string original = readBytes(fixturePath("pool/tdx_pools.xml"));
    struct Case {
        const char* what;
        // Makes the run fail; false when this system cannot.
        std::function<bool(const std::filesystem::path& target)> spoil;
        bool afterRead;  // done between the read and the check
        // When null, the wording is not checked beyond both runs printing the same line.
        const char* says = nullptr;  // what the line ends with, where the system adds nothing
    };
    // The backup case spells this name out again in its expected text, so the two must be changed
    // together.
    const char* const backupName = "target.xml.cobranth-0a1b2c3d.bak";
    const Case cases[] = {
#ifdef _WIN32
        {"read-only",
         [](const std::filesystem::path& t) {
             return SetFileAttributesW(t.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
         },
         false},
#else
        {"no write bits",
         [](const std::filesystem::path& t) {
             // Replaces the whole mode, as no perm_options are given, and so drops the owner's
             // write bit.
             std::filesystem::permissions(t, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read);
             return true;
         },
         false},
#endif
        {"other hard links",
         [](const std::filesystem::path& t) {
             // The error_code overload does not throw: on a file system without hard links this
             // returns false and the case is skipped instead of failing.
             std::error_code ec;
             std::filesystem::create_hard_link(t, t.parent_path() / "link.xml", ec);
             return !ec;
         },
         false},
        // As an earlier version's save left it when stopped between its renames.
        {"gone, a backup of it remains",
         [&](const std::filesystem::path& t) {
             std::filesystem::rename(t, t.parent_path() / backupName);
             return true;
         },
         true, "is not saved: target file not found; a backup of it remains: "
               "target.xml.cobranth-0a1b2c3d.bak\n"},
        {"changed since it was read",
         [&](const std::filesystem::path& t) {
             // A line break after the root element leaves the file well-formed, so the run is
             // stopped by the change itself and not by a parse error.
             testing::writeBytes(t, original + "\r\n");
             return true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Indexed by dry: 0 holds the real run, 1 the dry run.
        std::string lines[2];
        int codes[2] = {0, 0};
        bool skipped = false;
        // Shared by both passes so that the target has the same path in each. The error line
        // contains that path, and the two lines could not be equal otherwise.
        TempDir dir;
        for (int dry = 0; dry < 2; ++dry) {
            const std::filesystem::path target = dir.write("target.xml", original);
            const std::string source = u8(dir.write("source.xml", original));
            // Cases spoilt before the run are set up here; for the others the first operand is
            // false and spoil waits for the hook below.
            if (!c.afterRead && !c.spoil(target)) {
                skipped = true;
                break;
            }
            const std::string before = readBytes(target);
            cli::CliHost host;
            host.open = [&](XmlDocument& document, const std::filesystem::path& file) {
                const bool opened = document.open(file);
                // Only the target's read triggers the change. Doing it once matters for the backup
                // case: a second rename would find the target gone and throw.
                if (c.afterRead && file == target) c.spoil(target);
                return opened;
            };
            // Overwrite reads the target once (append reads it twice).
            Args args{"merge", "--format", "tdx", "--op", "overwrite"};
            if (dry) args.push_back("--dry-run");
            args.insert(args.end(), {u8(target), "1", source, "2"});
            const CliResult r = run(args, host);
            codes[dry] = r.code;
            lines[dry] = r.err;
            EXPECT_EQ(r.out, "");
            const std::filesystem::path backup = dir.file(backupName);
            // True only in the backup case, where the target was renamed away. The backup is
            // removed so the second pass starts clean, and continue skips the clean-up below,
            // which would throw on a target that does not exist.
            if (std::filesystem::exists(backup)) {
                // Nothing made anew, nothing restored.
                EXPECT_FALSE(std::filesystem::exists(target));
                EXPECT_EQ(readBytes(backup), original);
                std::filesystem::remove(backup);
                continue;
            }
            // In the changed case the other program's bytes must survive, including the added line
            // break; in the remaining cases the target keeps what it held before the run.
            EXPECT_EQ(readBytes(target), c.afterRead ? original + "\r\n" : before);
#ifdef _WIN32
            SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
            // Gives the write bit back so that the next pass can write the target anew.
            std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
#endif
            // Does nothing when there is no link. After the hard link case it is needed, because
            // creating the link again in the second pass would fail on the existing name and the
            // case would count as skipped.
            std::filesystem::remove(dir.file("link.xml"));
        }
        if (skipped) continue;
        // Exit 1 and not 3, since 3 is kept for a merge whose target was already saved.
        EXPECT_EQ(codes[0], 1) << lines[0];
        EXPECT_EQ(codes[1], codes[0]);
        EXPECT_EQ(lines[1], lines[0]);
        if (c.says) {
            const std::string end = c.says;
            // The size is compared first so that the subtraction cannot wrap around, and strictly,
            // because the program's prefix and the target's path must come before this ending.
            EXPECT_TRUE(lines[0].size() > end.size() &&
                        lines[0].compare(lines[0].size() - end.size(), end.size(), end) == 0)
                << lines[0];
        }
    }
}

}  // namespace
}  // namespace cobranth
