// cli/: korvo-clockr-cli, the command-line front end. This is its table of
// options, each defined once: its name, its value, its help and what the bash
// completion offers after it. The parser (command_line), --help, the usage
// errors and the completion's test read it; a new option is a new row here.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string>

#include "cli/command_line.h"
#include "cli/printers.h"
#include "listing/listing.h"
#include "listing/row_order.h"

inline constexpr const char* program_name = "korvo-clockr-cli";
inline constexpr const char* program_summary =
    "Lists rec files with their level, player count and finish time.";
// After the options in --help.
inline constexpr const char* program_footer =
    "The game's internal levels are 1 to 55. Entries that are no rec file read whole (a folder, a file that "
    "could not be opened, an empty file, one too short to be a rec file, not a rec file, a rec file cut "
    "short) are left out: -v says which and why. A pattern that begins with - goes after --.";

enum class OptionId : int {
    Help,
    Pattern,
    Internals,
    Externals,
    Internal,
    External,
    Players,
    ThreeDigits,
    Txt,
    Format,
    Sort,
    Reverse,
    Best,
    Summary,
    Verbose,
    Version
};

// What an option takes after it.
enum class ValueKind : int {
    None,    // a flag
    Number,  // a decimal whole number from low to high
    Text,    // at most max_length characters
    Choice,  // one of choices
};

// What the bash completion offers for the word after the option (for a
// positional: for the word itself).
enum class Completion : int {
    Next,     // a flag: the next word is anything, options after "-" and file names otherwise
    Nothing,  // a value only the user knows
    Choices,  // the option's choices
    Files,    // file names
};

// Options of which one at most may be given.
enum class OptionGroup : int { None, LevelFilter };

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
    const char* needs = nullptr;  // another option's name
    const char* help = "";
    Completion completion = Completion::Next;

    bool positional() const { return name[0] != '-'; }
};

inline constexpr Choice format_choices[] = {
    {"text", static_cast<int>(Format::Text)},
    {"csv", static_cast<int>(Format::Csv)},
    {"json", static_cast<int>(Format::Json)},
    {"table", static_cast<int>(Format::Table)},
};

inline constexpr Choice players_choices[] = {
    {"1", 1},
    {"2", 2},
};

inline constexpr Choice sort_choices[] = {
    {"rec", static_cast<int>(SortBy::RecFile)}, {"lev", static_cast<int>(SortBy::LevFile)},
    {"sm", static_cast<int>(SortBy::SM)},       {"time", static_cast<int>(SortBy::Time)},
    {"date", static_cast<int>(SortBy::Date)},
};

// In the order of --help.
inline constexpr Option options[] = {
    {.id = OptionId::Help, .name = "--help", .short_name = "-h", .help = "Print this help message and exit"},
    {.id = OptionId::Pattern,
     .name = "PATTERN",
     .value = ValueKind::Text,
     .metavar = "TEXT",
     .max_length = path_capacity,
     .what = "a path",
     .help = "paths whose last component may hold * and ?, listed one after another (default rec/*.rec)",
     .completion = Completion::Files},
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
     .help = "only internal level N (-128 to 127)",
     .completion = Completion::Nothing},
    {.id = OptionId::External,
     .name = "--external",
     .value = ValueKind::Text,
     .metavar = "NAME",
     .max_length = external_name_capacity,
     .what = "a level file NAME",
     .group = OptionGroup::LevelFilter,
     .help = "only the level file NAME (at most 19 characters)",
     .completion = Completion::Nothing},
    {.id = OptionId::Players,
     .name = "--players",
     .value = ValueKind::Choice,
     .metavar = "N",
     .choices = players_choices,
     .help = "only runs of N players, 1 or 2: single-player (s) or two-player (m)",
     .completion = Completion::Choices},
    {.id = OptionId::ThreeDigits, .name = "--three-digits", .help = "times in thousandths"},
    {.id = OptionId::Txt, .name = "--txt", .help = "also write stat.txt in the current directory"},
    {.id = OptionId::Format,
     .name = "--format",
     .value = ValueKind::Choice,
     .metavar = "FORMAT",
     .choices = format_choices,
     .help = "output format: text, csv, json or table (table has a header and aligned columns); "
             "by default table on a terminal, text (the stat.txt lines) otherwise",
     .completion = Completion::Choices},
    {.id = OptionId::Sort,
     .name = "--sort",
     .value = ValueKind::Choice,
     .metavar = "COLUMN",
     .choices = sort_choices,
     .help = "print the rows ordered by COLUMN: rec, lev, sm, time or date (the file's modification "
             "time); stat.txt keeps the pass order",
     .completion = Completion::Choices},
    {.id = OptionId::Reverse,
     .name = "--reverse",
     .needs = "--sort",
     .help = "with --sort: descending, equal keys still in pass order"},
    {.id = OptionId::Best,
     .name = "--best",
     .help = "per level only the finished run with the lowest time, single- and two-player runs apart "
             "(s before m), levels in order; with --txt stat.txt holds these rows"},
    {.id = OptionId::Summary,
     .name = "--summary",
     .help =
         "instead of the rows: per level and s/m the runs, the finished runs and the best time with its "
         "rec file; then over the internal levels 1 to 55, single-player runs only, how many are finished, "
         "the sum of their best times and the levels missing; not with --best or --sort"},
    {.id = OptionId::Verbose,
     .name = "--verbose",
     .short_name = "-v",
     .help = "say on standard error which entries were left out and why (a folder, could not be opened, "
             "empty, too short to be a rec file, not a rec file, cut short)"},
    {.id = OptionId::Version, .name = "--version", .help = "Display program version information and exit"},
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
    }
    return true;
}
static_assert(options_are_consistent());

// What a value of option must be, for its usage errors: "text, csv or json",
// "a whole number N from -128 to 127", "a path of at most 259 characters".
std::string expected_value(const Option& option);
