// cli/arguments/options: korvo-clockr-cli, the command-line front end. This is its table of
// options, each defined once: its name, its value, its help and what the bash
// completion offers after it. The parser (command_line), --help, the usage
// errors and the completion's test read it; a new option is a new row here.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string>

#include "cli/outputs/output.h"
#include "filesys/replacement_file.h"
#include "listing/listing.h"
#include "listing/programs.h"
#include "listing/row_order.h"

inline constexpr const char* program_name = command_line_program;
inline constexpr const char* program_summary =
    "Lists rec files with their level, player count and finish time.";
// After the options in --help.
inline constexpr const char* program_footer =
    "Entries that are no rec file read whole (a folder, a file that "
    "could not be opened, an empty file, one too short to be a rec file, not a rec file, a rec file cut "
    "short) are left out: -v says which and why. A pattern that begins with - goes after --.";

// The pass's own defaults: the pattern listed when none is given.
inline constexpr ListOptions pass_defaults{};

enum class OptionId : int {
    Help,
    Pattern,
    Folder,
    Internals,
    Externals,
    Internal,
    External,
    Players,
    Since,
    Until,
    ThreeDigits,
    Txt,
    Report,
    Format,
    Sort,
    Reverse,
    Best,
    Summary,
    History,
    Compare,
    Verbose,
    Version
};

// What an option takes after it.
enum class ValueKind : int {
    None,    // a flag
    Number,  // a decimal whole number from low to high
    Text,    // at most max_length characters
    Choice,  // one of choices
    When,    // a local date, a local date and time, or an age (cli/local_time)
};

// What the bash completion offers for the word after the option (for a
// positional: for the word itself).
enum class Completion : int {
    Next,     // a flag: the next word is anything, options after "-" and file names otherwise
    Nothing,  // a value only the user knows
    Choices,  // the option's choices
    Files,    // file names
    Folders,  // folder names
};

// Options of which one at most may be given.
enum class OptionGroup : int { None, LevelFilter };

// What --help and the usage error say of a group.
constexpr const char* group_rule(OptionGroup group) {
    return group == OptionGroup::LevelFilter ? "one level filter at most" : "";
}

// An option that may not be given with the one that declares it, and why.
struct Exclusion {
    OptionId other;
    const char* why;
};

struct Choice {
    const char* name;
    int value;  // the enum value it chooses
};

struct Option {
    OptionId id;
    const char* name;                  // "--format", or a positional's name ("PATTERN")
    const char* short_name = nullptr;  // "-h"
    ValueKind value = ValueKind::None;
    const char* metavar = nullptr;         // after the name in --help
    std::span<const Choice> choices = {};  // in the order --help and the completion give them
    int low = 0, high = 0;                 // Number
    std::size_t max_length = 0;            // Text
    const char* what = nullptr;            // Number and Text, for the usage errors: "expects <what> ..."
    const char* default_value = nullptr;   // shown in --help
    OptionGroup group = OptionGroup::None;
    const char* needs = nullptr;               // another option's name
    std::span<const Exclusion> excludes = {};  // in the order --help names them
    const char* help = "";                     // what it does; --help adds what the fields above say
    Completion completion = Completion::Next;

    bool positional() const { return name[0] != '-'; }
};

inline constexpr Choice format_choices[] = {
    {"text", static_cast<int>(Format::Text)},   {"csv", static_cast<int>(Format::Csv)},
    {"tsv", static_cast<int>(Format::Tsv)},     {"json", static_cast<int>(Format::Json)},
    {"table", static_cast<int>(Format::Table)},
};

inline constexpr Choice players_choices[] = {
    {"1", 1},
    {"2", 2},
};

// What --sort orders by: a column (as the dialog's header clicks), or the
// files' modification times.
enum class SortBy : int {
    RecFile = static_cast<int>(SortColumn::RecFile),
    LevFile = static_cast<int>(SortColumn::LevFile),
    SM = static_cast<int>(SortColumn::SM),
    Time = static_cast<int>(SortColumn::Time),
    Date,
};

inline constexpr Choice sort_choices[] = {
    {"rec", static_cast<int>(SortBy::RecFile)}, {"lev", static_cast<int>(SortBy::LevFile)},
    {"sm", static_cast<int>(SortBy::SM)},       {"time", static_cast<int>(SortBy::Time)},
    {"date", static_cast<int>(SortBy::Date)},
};

inline constexpr Exclusion summary_excludes[] = {
    {OptionId::Best, "the summary shows each level's best already"},
    {OptionId::Sort, "the summary has its own order"},
};

inline constexpr Exclusion history_excludes[] = {
    {OptionId::Sort, "the history has its own order"},
    {OptionId::Best, "the history ends at each level's best"},
    {OptionId::Summary, "give one of them"},
};

inline constexpr Exclusion compare_excludes[] = {
    {OptionId::Sort, "the comparison has its own order"},
    {OptionId::Best, "the comparison shows each one's best already"},
    {OptionId::Summary, "give one of them"},
    {OptionId::History, "give one of them"},
};

inline constexpr Exclusion report_excludes[] = {
    {OptionId::Format, "the page is what is written"},
    {OptionId::Sort, "the page has its own order"},
    {OptionId::Best, "the page shows each level's best already"},
    {OptionId::Summary, "the page holds the summary"},
    {OptionId::History, "the page holds the history"},
    {OptionId::Compare, "give one of them"},
};

// In the order of --help.
inline constexpr Option options[] = {
    {.id = OptionId::Help, .name = "--help", .short_name = "-h", .help = "print this help and exit"},
    {.id = OptionId::Pattern,
     .name = "PATTERN",
     .value = ValueKind::Text,
     .metavar = "PATTERN",
     .max_length = path_capacity,
     .what = "a path",
     .default_value = pass_defaults.pattern,
     .help = "paths whose last component may hold * and ?, or folders, whose *.rec files are listed; "
             "listed one after another",
     .completion = Completion::Files},
    {.id = OptionId::Folder,
     .name = "--folder",
     .short_name = "-C",
     .value = ValueKind::Text,
     .metavar = "DIR",
     .max_length = path_capacity,
     .what = "a folder DIR",
     .help = "run as if started in DIR: the patterns and stat.txt are DIR's",
     .completion = Completion::Folders},
    {.id = OptionId::Internals,
     .name = "--internals",
     .group = OptionGroup::LevelFilter,
     .help = "only internal levels"},
    {.id = OptionId::Externals,
     .name = "--externals",
     .group = OptionGroup::LevelFilter,
     .help = "only external levels"},
    {.id = OptionId::Internal,
     .name = "--internal",
     .value = ValueKind::Number,
     .metavar = "N",
     .low = -128,
     .high = 127,
     .what = "a whole number N",
     .group = OptionGroup::LevelFilter,
     .help = "only internal level N",
     .completion = Completion::Nothing},
    {.id = OptionId::External,
     .name = "--external",
     .value = ValueKind::Text,
     .metavar = "NAME",
     .max_length = external_name_capacity,
     .what = "a level file NAME",
     .group = OptionGroup::LevelFilter,
     .help = "only the level file NAME",
     .completion = Completion::Nothing},
    {.id = OptionId::Players,
     .name = "--players",
     .value = ValueKind::Choice,
     .metavar = "N",
     .choices = players_choices,
     .help = "only runs of N players: single-player (s) or two-player (m)",
     .completion = Completion::Choices},
    {.id = OptionId::Since,
     .name = "--since",
     .value = ValueKind::When,
     .metavar = "WHEN",
     .help = "only runs whose rec file was modified at or after WHEN; a date counts from its start",
     .completion = Completion::Nothing},
    {.id = OptionId::Until,
     .name = "--until",
     .value = ValueKind::When,
     .metavar = "WHEN",
     .help = "only runs whose rec file was modified at or before WHEN; a date, or a time to the minute, "
             "counts through its end",
     .completion = Completion::Nothing},
    {.id = OptionId::ThreeDigits, .name = "--three-digits", .help = "times in thousandths"},
    {.id = OptionId::Txt, .name = "--txt", .help = "also write stat.txt in the current folder"},
    {.id = OptionId::Report,
     .name = "--report",
     .value = ValueKind::Text,
     .metavar = "FILE",
     .max_length = replace_path_room - 1,
     .what = "a file name FILE",
     .excludes = report_excludes,
     .help = "instead of printing the rows, write FILE, one HTML page about the runs for a browser: the "
             "internal levels' totals, charts of them over the days with runs, each level's best time "
             "and personal-best history",
     .completion = Completion::Files},
    {.id = OptionId::Format,
     .name = "--format",
     .value = ValueKind::Choice,
     .metavar = "FORMAT",
     .choices = format_choices,
     .help = "how the rows are printed: by default table (a header and aligned columns) on a terminal, "
             "text (the stat.txt lines) otherwise",
     .completion = Completion::Choices},
    {.id = OptionId::Sort,
     .name = "--sort",
     .value = ValueKind::Choice,
     .metavar = "COLUMN",
     .choices = sort_choices,
     .help = "print the rows ordered by COLUMN (date: the file's modification time); stat.txt keeps the "
             "pass order",
     .completion = Completion::Choices},
    {.id = OptionId::Reverse,
     .name = "--reverse",
     .needs = "--sort",
     .help = "descending, equal keys still in pass order"},
    {.id = OptionId::Best,
     .name = "--best",
     .help = "per level only the finished run with the lowest time, single- and two-player runs apart "
             "(s before m), levels in order; with --txt stat.txt holds these rows"},
    {.id = OptionId::Summary,
     .name = "--summary",
     .excludes = summary_excludes,
     .help = "instead of the rows: per level and s/m the runs, the finished runs and the best time with its "
             "rec file; then over the internal levels, single- and two-player runs apart, how many "
             "are finished, the sum of their best times and the levels missing"},
    {.id = OptionId::History,
     .name = "--history",
     .excludes = history_excludes,
     .help = "instead of the rows: per level and s/m the finished runs that lowered the best time, oldest "
             "first by the file's modification time, each with its date, time and gain over the best "
             "before it; --since and --until show the improvements made in their window, against every "
             "earlier run; with --txt stat.txt holds these runs"},
    {.id = OptionId::Compare,
     .name = "--compare",
     .excludes = compare_excludes,
     .help = "instead of the rows: the patterns side by side, each a player's (NAME=PATTERN names one, "
             "else its folder does): per level and s/m each one's best, who is ahead and by how much, and "
             "the totals over the levels all of them finished; two patterns at least"},
    {.id = OptionId::Verbose,
     .name = "--verbose",
     .short_name = "-v",
     .help = "say on standard error which entries were left out and why (a folder, could not be opened, "
             "empty, too short to be a rec file, not a rec file, cut short)"},
    {.id = OptionId::Version, .name = "--version", .help = "print the program's name and version and exit"},
};

// The table's entry for id.
constexpr const Option& option(OptionId id) { return options[static_cast<int>(id)]; }

consteval bool same_name(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The table is in OptionId order, an option offers choices exactly when it
// takes one, a value has its metavariable and words for its usage errors, and
// an option needs one that is there.
consteval bool options_are_consistent() {
    for (int i = 0; i < static_cast<int>(std::size(options)); ++i) {
        const Option& o = options[i];
        if (static_cast<int>(o.id) != i) return false;
        if ((o.value == ValueKind::Choice) != !o.choices.empty()) return false;
        if ((o.completion == Completion::Choices) != (o.value == ValueKind::Choice)) return false;
        if ((o.value == ValueKind::None) != (o.completion == Completion::Next)) return false;
        if (o.value != ValueKind::None && !o.metavar) return false;
        if ((o.value == ValueKind::Number || o.value == ValueKind::Text) && !o.what) return false;
        if (o.needs) {
            bool found = false;
            for (const Option& other : options) found = found || same_name(other.name, o.needs);
            if (!found) return false;
        }
        for (const Exclusion& e : o.excludes)
            if (e.other == o.id || static_cast<int>(e.other) >= static_cast<int>(std::size(options)))
                return false;
    }
    return true;
}
static_assert(options_are_consistent());

// What a value of option must be, for its usage errors: "text, csv or json",
// "a whole number N from -128 to 127", "a path of at most 259 characters".
std::string expected_value(const Option& option);

// What --help says of option after its help, from the table: its values,
// default, the option it needs and those it excludes ("N: -128 to 127; one
// level filter at most"); empty when there is nothing to add.
std::string help_suffix(const Option& option);

// --help, each line at most width columns where the words allow.
std::string help_text(std::size_t width);
