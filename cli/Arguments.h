#pragma once
// The command line: the commands and their options, parsed into an
// Invocation, and the usage texts, all made from one table of commands.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codelist/StockCode.h"
#include "merge/MergeOperation.h"
#include "pool/PoolFormat.h"

namespace cobranth::cli {

enum class CommandKind { Pools, Count, Members, Merge, Import, Export };

// How `export` writes each code: "1600000" (a 通达信 block file's line, CR LF),
// "SH600000", or a JSON array of market and code.
enum class ExportForm { Blk, Prefix, Json };

struct CommandInfo {
    CommandKind kind;
    const char* name;
    const char* synopsis;                  // the command line after the tool's name
    const char* description;               // what --help says of it, lines indented by six
    std::vector<const char*> positionals;  // names of the arguments, in order
    bool isMerge;                          // takes --op and --dry-run (merge, import)
};

// The command of that name, exactly; null for none.
const CommandInfo* findCommand(std::string_view name);

struct Invocation {
    PoolFormat format = PoolFormat::TdxStatePool;
    std::optional<PoolFormat> sourceFormat;  // merge --source-format; else `format`
    MergeOperation operation = MergeOperation::Overwrite;
    bool json = false;
    bool dryRun = false;
    std::optional<Exchange> bareCodeMarket;  // import --market
    ExportForm exportForm = ExportForm::Blk;  // export --as
    std::vector<std::string> positionals;
};

// Options may stand anywhere among the arguments; "--" ends them. `args[0]`
// is the command's name. The message of the first usage error, or nothing
// when `inv` is complete.
std::optional<std::string> parseArguments(const CommandInfo& command,
                                          const std::vector<std::string>& args, Invocation& inv);

// A positive whole number in plain decimal: digits only, no sign, no leading
// zero. A number too large for size_t saturates; it lies beyond every catalogue.
std::optional<std::size_t> parseRow(std::string_view text);

bool isHelp(std::string_view arg);
bool isVersion(std::string_view arg);
// A lone "-" and negative numbers are arguments, not options.
bool looksLikeOption(std::string_view arg);

std::string toolHelp();                                // --help: every command, described
std::string toolUsage();                               // one synopsis line per command
std::string commandUsage(const CommandInfo& command);  // "usage: cobranth-cli ...\n"
std::string versionText();                             // "cobranth-cli 1.0.0\n"

}  // namespace cobranth::cli
