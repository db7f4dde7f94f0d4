/*
 * Turns a command line into an Invocation and builds the help and usage texts. Two tables drive
 * it: one describes the commands, the other the options with the commands that take them. A caller
 * looks up the command by name first, because parsing needs its table entry to decide which
 * options exist and how many arguments to expect. Parsing then goes through the words once from
 * left to right, storing each option's value and noting that it was given, and checks for missing
 * options and arguments at the end. Errors come back as message texts; nothing is printed here.
 */
#include "cli/Arguments.h"

#include <limits>

#include "pool/PoolSchema.h"

#ifndef COBRANTH_VERSION
// Lets a build that defines no version compile. A definition has to be a quoted string, since
// versionText appends it to a std::string.
#define COBRANTH_VERSION "unknown"
#endif

namespace cobranth::cli {

namespace {

// These two are the wording of the "is required" errors. The same choices stand in the synopses,
// the parse functions and the "unknown" messages, so a new choice has to be added in each of them.
constexpr const char* kFormatChoice = "--format tdx|dzh";
constexpr const char* kOperationChoice = "--op overwrite|append|intersection|difference";

// The table's order is the order of the help and usage texts. Pointers to its entries are handed
// out by findCommand and stay valid while the program runs. In a description the first line has no
// indent, because toolHelp adds it; further lines carry their own six spaces, and the text ends
// with a line break. The number of positionals is the exact number of arguments parseArguments
// demands.
const CommandInfo kCommands[] = {
    {CommandKind::Pools,
     "pools",
     "pools --format tdx|dzh [--json] FILE",
     "lists the state pools of FILE: ROW, pool path, id and caption, tab-separated\n",
     {"FILE"},
     false},
    {CommandKind::Count,
     "count",
     "count --format tdx|dzh [--json] FILE ROW",
     "prints the member count of the state pool on row ROW of FILE\n",
     {"FILE", "ROW"},
     false},
    {CommandKind::Members,
     "members",
     "members --format tdx|dzh [--json] FILE ROW",
     "lists the members of that pool, one a line: the format's member attributes\n"
     "      (below), tab-separated, empty where a member has none\n",
     {"FILE", "ROW"},
     false},
    {CommandKind::Merge,
     "merge",
     "merge --format tdx|dzh [--source-format tdx|dzh] "
     "--op overwrite|append|intersection|difference [--dry-run] [--json] TARGET TROW SOURCE "
     "SROW",
     "merges pool SROW of SOURCE into pool TROW of TARGET, saves TARGET and prints\n"
     "      the target pool's new member count. --dry-run runs the merge in memory\n"
     "      only, makes every check the save would make before writing, saves nothing\n"
     "      and prints the pool's member count before and after and how many stocks\n"
     "      were added and removed (distinct stocks, not lines), a name and a number a\n"
     "      line. --source-format reads SOURCE as the other program's pools (below);\n"
     "      each member that cannot go is named on standard error\n",
     {"TARGET", "TROW", "SOURCE", "SROW"},
     true},
    {CommandKind::Import,
     "import",
     "import --format tdx|dzh --op overwrite|append|intersection|difference "
     "[--market SH|SZ|BJ] [--dry-run] [--json] TARGET ROW LIST",
     "merges the codes of LIST (a .blk, .txt or .csv list of codes, below) into\n"
     "      pool ROW of TARGET as merge does with a source pool, and prints what merge\n"
     "      prints; each line of LIST not imported is named on standard error\n"
     "      (\"line 7: 000006: market not written\"). --market gives the market of\n"
     "      codes of six digits alone\n",
     {"TARGET", "ROW", "LIST"},
     true},
    {CommandKind::Export,
     "export",
     "export --format tdx|dzh [--as blk|prefix|json] FILE ROW",
     "prints the stocks of pool ROW of FILE in order, one a line: blk 1600000 with\n"
     "      CR LF (the default), prefix SH600000, or json [{\"market\": \"SH\", \"code\":\n"
     "      \"600000\"}, ...]; a member whose market cannot be written so is named on\n"
     "      standard error and left out\n",
     {"FILE", "ROW"},
     false},
};

// Fixed text that toolHelp puts after the member attributes, which is why some descriptions say
// "below". It is not derived from the tables or the code, so a change in behaviour has to be
// carried over by hand. The doubled backslashes print as one: the reader sees \t, not a tab.
constexpr const char* kToolNotes =
    "--json prints the result as JSON (UTF-8) instead: pools an array of objects\n"
    "with row, id, type, caption, element and path; count an object with count;\n"
    "members an array of objects named by the member attributes (null where a\n"
    "member has none); merge an object with before, after, added, removed,\n"
    "repeats_before, repeats_after (members less distinct stocks) and saved. Since\n"
    "1.1.0 added and removed count distinct stocks, not the lines copied and deleted.\n"
    "In the other listings a tab, line break or other control character in a text\n"
    "shows as \\t, \\n or \\xHH.\n"
    "\n"
    "ROW counts from 1, as `pools` lists it. TARGET and SOURCE may be the same file.\n"
    "A TARGET ending in .blk is a tdx 自选股 block: merge and import edit its code\n"
    "lines (a market digit 0, 1 or 2 and six digits), keep every other line as it\n"
    "stands, and take row 1 only; count and members read it as row 1 too. A source\n"
    "member a block line cannot name is named on standard error and left out.\n"
    "merge's SOURCE may be a list of codes (.blk, .txt, .csv) with row 1, as import\n"
    "takes it.\n"
    "\n"
    "A list of codes has one code a line, its market written: 1600000 (0 SZ, 1 SH,\n"
    "2 BJ), SH600000 or sz000001, 600000.SH, 17:600000 (17 SH, 33 SZ), or 31#00700\n"
    "(a tdx extension market, tdx only). In GBK, UTF-8 or UTF-16 with a BOM; in a\n"
    ".csv or a tab-separated line the first field; blank and # lines are skipped.\n"
    "A market is never guessed. An overwrite or intersection from a list with no\n"
    "code to import is refused.\n"
    "\n"
    "merge --format F --source-format G reads SOURCE as G's pools and TARGET as F's:\n"
    "tdx setcode 0/1/2 and code are dzh label SZ/SH/BJ and code; tdx indate and\n"
    "intime (China Standard Time) are dzh t (seconds since 1970 UTC); tdx inprice is\n"
    "dzh p. Nothing else goes across (income, now, rise, volume are left empty;\n"
    "dzh tid names a record of its own file and never goes into another file). A\n"
    "stock is the same on both sides by market and code, a label in any letter case.\n"
    "A member whose market the other program has not (tdx 31#00700) is left out.\n"
    "\n"
    "Exit status: 0 done; 1 not carried out, the target as it was: a file is missing,\n"
    "not XML or not saved, the output cannot be written, or the run was interrupted\n"
    "(Ctrl+C, SIGTERM, SIGHUP, the console closing) before the target was replaced;\n"
    "2 a usage error or a row beyond its file's pools; 3 merge or import saved the\n"
    "target but could not write its result to standard output, or could not flush\n"
    "the target's folder (the change may not survive a power cut).\n";

// Exact and lower case: "TDX" is refused. Serves both --format and --source-format; the caller
// words the error.
std::optional<PoolFormat> parseFormat(std::string_view text) {
    if (text == "tdx") return PoolFormat::TdxStatePool;
    if (text == "dzh") return PoolFormat::DzhStatePool;
    return std::nullopt;
}

std::optional<MergeOperation> parseOperation(std::string_view text) {
    if (text == "overwrite") return MergeOperation::Overwrite;
    if (text == "append") return MergeOperation::Append;
    if (text == "intersection") return MergeOperation::Intersection;
    if (text == "difference") return MergeOperation::Difference;
    return std::nullopt;
}

// In any letter case, as a list's market letters are; letters only (an
// extension market's "9#" reads as a code too, but names none of ours).
std::optional<Exchange> parseMarket(std::string_view text) {
    CodeRefusal ignored;
    // Six zeros make the two letters a full code, so the list's own code reader decides what a
    // market is: "sh" is read as "sh000000". The cast at the end relies on Exchange's values being
    // the tdx market numbers.
    const std::string asCode = std::string(text) + "000000";
    // The length is checked apart from the reader, which sees only the joined text: "SH6" would
    // otherwise be judged as "SH6000000".
    if (text.size() != 2) return std::nullopt;
    const auto code = parseStockCode(asCode, PoolFormat::TdxStatePool, std::nullopt, ignored);
    if (!code || !marketLetters(*code)) return std::nullopt;
    return static_cast<Exchange>(code->tdxMarket);
}

std::optional<ExportForm> parseExportForm(std::string_view text) {
    if (text == "blk") return ExportForm::Blk;
    if (text == "prefix") return ExportForm::Prefix;
    if (text == "json") return ExportForm::Json;
    return std::nullopt;
}

enum class OptionKind { Format, SourceFormat, Operation, Json, DryRun, Market, As };

// Which commands take an option.
enum class Takers { All, Merges, MergeOnly, ImportOnly, ExportOnly, AllButExport };

// takesValue decides whether parseArguments uses up a value, from after "=" or from the next
// argument.
struct OptionInfo {
    OptionKind kind;
    const char* name;
    bool takesValue;
    Takers takers;
};

// Names are matched whole, so "--form" does not stand for "--format". Each name stands here once;
// the lookup in parseArguments relies on that.
constexpr OptionInfo kOptions[] = {
    {OptionKind::Format, "--format", true, Takers::All},
    {OptionKind::SourceFormat, "--source-format", true, Takers::MergeOnly},
    {OptionKind::Operation, "--op", true, Takers::Merges},
    {OptionKind::Json, "--json", false, Takers::AllButExport},
    {OptionKind::DryRun, "--dry-run", false, Takers::Merges},
    {OptionKind::Market, "--market", true, Takers::ImportOnly},
    {OptionKind::As, "--as", true, Takers::ExportOnly},
};

// An option the command does not take is treated as if it did not exist: `count --op append` ends
// in "unknown option '--op'".
bool takes(const CommandInfo& command, const OptionInfo& option) {
    switch (option.takers) {
        case Takers::All:
            return true;
        case Takers::Merges:
            return command.isMerge;
        case Takers::MergeOnly:
            return command.kind == CommandKind::Merge;
        case Takers::ImportOnly:
            return command.kind == CommandKind::Import;
        case Takers::ExportOnly:
            return command.kind == CommandKind::Export;
        case Takers::AllButExport:
            return command.kind != CommandKind::Export;
    }
    return false;
}

// Which options the command line has given so far, and their values.
struct Seen {
    bool format = false;
    bool sourceFormat = false;
    bool operation = false;
    bool json = false;
    bool dryRun = false;
    bool market = false;
    bool as = false;
};

// Stores one option's value in `inv`, or returns the error text. After an error `inv` may be
// partly filled, so it is to be used only when parsing returned nothing.
std::optional<std::string> applyOption(const OptionInfo& option, const std::string& value,
                                       Seen& seen, Invocation& inv) {
    // The flag is taken by reference: the first call sets it and returns nothing, a second call
    // for the same option returns the error. Repeating an option is refused even with the same
    // value, rather than letting the last one win.
    auto once = [&](bool& given) -> std::optional<std::string> {
        if (given) return std::string(option.name) + " is given twice";
        given = true;
        return std::nullopt;
    };
    switch (option.kind) {
        case OptionKind::Format: {
            if (auto error = once(seen.format)) return error;
            const auto format = parseFormat(value);
            if (!format) return "unknown format '" + value + "' (tdx or dzh)";
            inv.format = *format;
            return std::nullopt;
        }
        case OptionKind::SourceFormat: {
            if (auto error = once(seen.sourceFormat)) return error;
            const auto format = parseFormat(value);
            if (!format) return "unknown format '" + value + "' (tdx or dzh)";
            inv.sourceFormat = *format;
            return std::nullopt;
        }
        case OptionKind::Operation: {
            if (auto error = once(seen.operation)) return error;
            const auto operation = parseOperation(value);
            if (!operation) {
                return "unknown operation '" + value +
                       "' (overwrite, append, intersection or difference)";
            }
            inv.operation = *operation;
            return std::nullopt;
        }
        case OptionKind::Json:
            // Set before the check for a repeat, which does no harm: a repeat ends the parse with
            // an error and the value is the same.
            inv.json = true;
            return once(seen.json);
        case OptionKind::DryRun:
            inv.dryRun = true;
            return once(seen.dryRun);
        case OptionKind::Market: {
            if (auto error = once(seen.market)) return error;
            // The field is itself optional, so the parse result goes straight in and an empty one
            // is the error.
            inv.bareCodeMarket = parseMarket(value);
            if (!inv.bareCodeMarket) return "unknown market '" + value + "' (SH, SZ or BJ)";
            return std::nullopt;
        }
        case OptionKind::As: {
            if (auto error = once(seen.as)) return error;
            const auto form = parseExportForm(value);
            if (!form) return "unknown form '" + value + "' (blk, prefix or json)";
            inv.exportForm = *form;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// For `count` with one argument this gives "expects 2 arguments (FILE ROW), got 1"; for `pools`
// with none, "expects 1 argument (FILE), got 0".
std::string argumentCountError(const CommandInfo& command, std::size_t given) {
    std::string names;
    for (const char* n : command.positionals) names += std::string(names.empty() ? "" : " ") + n;
    const std::size_t n = command.positionals.size();
    return "expects " + std::to_string(n) + (n == 1 ? " argument (" : " arguments (") + names +
           "), got " + std::to_string(given);
}

}  // namespace

// The match is exact, in letter case too. The pointer refers to the static table, so the caller
// must not free it.
const CommandInfo* findCommand(std::string_view name) {
    for (const CommandInfo& c : kCommands) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// Stops at the first error, from left to right. What is missing can be judged only after the loop,
// since options may follow the arguments. Positionals are appended to `inv`, so it has to come in
// with none.
std::optional<std::string> parseArguments(const CommandInfo& command,
                                          const std::vector<std::string>& args, Invocation& inv) {
    Seen seen;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Once "--" has been met, every later word is an argument, so a file named "-x.xml" can be
        // given after it.
        if (optionsEnded || !looksLikeOption(arg)) {
            inv.positionals.push_back(arg);
            continue;
        }
        // Has to come after the test above: a second "--" is then an argument, while the first is
        // dropped.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // "--op=append" splits into "--op" and "append" at the first "=", so a value may contain
        // further ones. "--op=" gives an empty value, which counts as given and is then refused as
        // an unknown operation. A word with a single dash is not split.
        if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const OptionInfo* option = nullptr;
        for (const OptionInfo& o : kOptions) {
            if (name == o.name && takes(command, o)) option = &o;
        }
        // Quotes the word as typed, with any "=value" part.
        if (!option) return "unknown option '" + arg + "'";
        if (!option->takesValue && value) return name + " takes no value";
        if (option->takesValue && !value) {
            if (i + 1 >= args.size()) return name + " needs a value";
            // The next word is taken whatever it looks like: in `--op --json` the value is
            // "--json", reported as an unknown operation. Advancing `i` keeps it from being read
            // again as an option or argument.
            value = args[++i];
        }
        // The empty string stands in for options without a value; their cases in applyOption do
        // not read it.
        if (auto error = applyOption(*option, value.value_or(""), seen, inv)) return error;
    }
    // With several things missing, the format is named first, then the operation, then the number
    // of arguments.
    if (!seen.format) return std::string(kFormatChoice) + " is required";
    if (command.isMerge && !seen.operation) return std::string(kOperationChoice) + " is required";
    if (inv.positionals.size() != command.positionals.size()) {
        return argumentCountError(command, inv.positionals.size());
    }
    return std::nullopt;
}

std::optional<std::size_t> parseRow(std::string_view text) {
    // Refuses "0" and "007" alike, so a result is at least 1 and callers may count rows from 1.
    if (text.empty() || text[0] == '0') return std::nullopt;
    std::size_t value = 0;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const std::size_t digit = static_cast<std::size_t>(ch - '0');
        // Tests before multiplying, as size_t would wrap round to a small, valid-looking row. With
        // 64 bits the maximum ends in ...1615: for a final digit 5 the limit is ...161 and the
        // value just fits, for a 6 it is ...160 and the result becomes kMax. Once there it stays
        // there, but the loop goes on, so a later letter still refuses the text.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool isVersion(std::string_view arg) { return arg == "--version"; }

bool looksLikeOption(std::string_view arg) {
    // The size test also guards the reading of arg[1]. "--" counts as an option here, which is why
    // parseArguments deals with it separately.
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

std::string toolHelp() {
    std::string text = "usage: cobranth-cli COMMAND ARGS...\n\n";
    for (const CommandInfo& c : kCommands) {
        // Supplies the indent of the description's first line; the line break at its end comes
        // from the table.
        text += std::string("  ") + c.synopsis + "\n      " + c.description;
    }
    text += "  --version\n      prints the tool's name and version\n\n";
    text += "Member attributes, in the order `members` prints them:\n";
    // The attribute names come from the pool schema, so this part of the help follows a change
    // there, unlike the notes after it.
    for (const auto& [name, format] :
         {std::pair{"tdx", PoolFormat::TdxStatePool}, std::pair{"dzh", PoolFormat::DzhStatePool}}) {
        text += std::string("  ") + name + ":";
        for (const std::string& attribute : memberAttributeList(format)) text += " " + attribute;
        text += "\n";
    }
    return text + "\n" + kToolNotes;
}

std::string toolUsage() {
    std::string text;
    for (const CommandInfo& c : kCommands) {
        // The text is empty only for the first command, which gets "usage: "; the others get seven
        // spaces, the same width, so that the synopses line up.
        text +=
            std::string(text.empty() ? "usage: " : "       ") + "cobranth-cli " + c.synopsis + "\n";
    }
    return text + "       cobranth-cli --version\n       cobranth-cli --help\n";
}

std::string commandUsage(const CommandInfo& command) {
    return std::string("usage: cobranth-cli ") + command.synopsis + "\n";
}

std::string versionText() { return std::string("cobranth-cli ") + COBRANTH_VERSION + "\n"; }

}  // namespace cobranth::cli
