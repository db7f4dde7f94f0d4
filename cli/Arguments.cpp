#include "cli/Arguments.h"

#include <limits>

#include "pool/PoolSchema.h"

#ifndef COBRANTH_VERSION
#define COBRANTH_VERSION "unknown"
#endif

namespace cobranth::cli {

namespace {

constexpr const char* kFormatChoice = "--format tdx|dzh";
constexpr const char* kOperationChoice = "--op overwrite|append|intersection|difference";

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
     "merge --format tdx|dzh --op overwrite|append|intersection|difference [--dry-run] "
     "[--json] TARGET TROW SOURCE SROW",
     "merges pool SROW of SOURCE into pool TROW of TARGET, saves TARGET and prints\n"
     "      the target pool's new member count. --dry-run runs the merge in memory\n"
     "      only, saves nothing and prints the pool's member count before and after\n"
     "      and how many members were added and removed, a name and a number a line\n",
     {"TARGET", "TROW", "SOURCE", "SROW"},
     true},
};

constexpr const char* kToolNotes =
    "--json prints the result as JSON (UTF-8) instead: pools an array of objects\n"
    "with row, id, type, caption, element and path; count an object with count;\n"
    "members an array of objects named by the member attributes (null where a\n"
    "member has none); merge an object with before, after, added, removed and saved.\n"
    "In the other listings a tab, line break or other control character in a text\n"
    "shows as \\t, \\n or \\xHH.\n"
    "\n"
    "ROW counts from 1, as `pools` lists it. TARGET and SOURCE may be the same file.\n"
    "Exit status: 0 done; 1 a file is missing, not XML or not saved, or the output\n"
    "cannot be written; 2 a usage error or a row beyond its file's pools.\n";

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

enum class OptionKind { Format, Operation, Json, DryRun };

struct OptionInfo {
    OptionKind kind;
    const char* name;
    bool takesValue;
    bool mergeOnly;
};

constexpr OptionInfo kOptions[] = {
    {OptionKind::Format, "--format", true, false},
    {OptionKind::Operation, "--op", true, true},
    {OptionKind::Json, "--json", false, false},
    {OptionKind::DryRun, "--dry-run", false, true},
};

// Which options the command line has given so far, and their values.
struct Seen {
    bool format = false;
    bool operation = false;
    bool json = false;
    bool dryRun = false;
};

std::optional<std::string> applyOption(const OptionInfo& option, const std::string& value,
                                       Seen& seen, Invocation& inv) {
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
            inv.json = true;
            return once(seen.json);
        case OptionKind::DryRun:
            inv.dryRun = true;
            return once(seen.dryRun);
    }
    return std::nullopt;
}

std::string argumentCountError(const CommandInfo& command, std::size_t given) {
    std::string names;
    for (const char* n : command.positionals) names += std::string(names.empty() ? "" : " ") + n;
    const std::size_t n = command.positionals.size();
    return "expects " + std::to_string(n) + (n == 1 ? " argument (" : " arguments (") + names +
           "), got " + std::to_string(given);
}

}  // namespace

const CommandInfo* findCommand(std::string_view name) {
    for (const CommandInfo& c : kCommands) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

std::optional<std::string> parseArguments(const CommandInfo& command,
                                          const std::vector<std::string>& args, Invocation& inv) {
    Seen seen;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !looksLikeOption(arg)) {
            inv.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const OptionInfo* option = nullptr;
        for (const OptionInfo& o : kOptions) {
            if (name == o.name && (command.isMerge || !o.mergeOnly)) option = &o;
        }
        if (!option) return "unknown option '" + arg + "'";
        if (!option->takesValue && value) return name + " takes no value";
        if (option->takesValue && !value) {
            if (i + 1 >= args.size()) return name + " needs a value";
            value = args[++i];
        }
        if (auto error = applyOption(*option, value.value_or(""), seen, inv)) return error;
    }
    if (!seen.format) return std::string(kFormatChoice) + " is required";
    if (command.isMerge && !seen.operation) return std::string(kOperationChoice) + " is required";
    if (inv.positionals.size() != command.positionals.size()) {
        return argumentCountError(command, inv.positionals.size());
    }
    return std::nullopt;
}

std::optional<std::size_t> parseRow(std::string_view text) {
    if (text.empty() || text[0] == '0') return std::nullopt;
    std::size_t value = 0;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const std::size_t digit = static_cast<std::size_t>(ch - '0');
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool isVersion(std::string_view arg) { return arg == "--version"; }

bool looksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

std::string toolHelp() {
    std::string text = "usage: cobranth-cli COMMAND ARGS...\n\n";
    for (const CommandInfo& c : kCommands) {
        text += std::string("  ") + c.synopsis + "\n      " + c.description;
    }
    text += "  --version\n      prints the tool's name and version\n\n";
    text += "Member attributes, in the order `members` prints them:\n";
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
