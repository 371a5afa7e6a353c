// cli/arguments/command_line: what korvo-clockr-cli was asked to do, read from its
// arguments by the options table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments/options.h"
#include "cli/outputs/output.h"
#include "listing/listing.h"
#include "listing/row_order.h"

// What is done with the runs the passes keep: list them, each level's best,
// the summary, the history or the page (cli/modes/modes.h).
enum class Mode : int { List, Best, Summary, History, Report, Compare };

struct CommandLine {
    std::optional<std::string> folder;  // -C: where to run, as if started there
    std::vector<std::string> patterns;  // at least one, each listed in a pass of its own
    std::vector<std::string> sides;     // with --compare: each pattern's name as given, or empty
    ListOptions list;                   // the level filter and --three-digits; not the pattern
    int players = 0;                    // 1 or 2 keeps only s or m runs; 0 keeps both
    // --since and --until: the runs whose rec file was modified in this
    // window (seconds since 1970 UTC, both ends kept), and the values as typed.
    std::optional<std::int64_t> since, until;
    std::string since_given, until_given;
    bool txt = false;
    std::optional<std::string> report;  // --report: the page's file
    std::optional<Format> format;       // not given: table on a terminal, text otherwise
    std::optional<SortBy> sort;
    bool reverse = false;
    Mode mode = Mode::List;
    bool verbose = false;
};

// Reads the arguments into line. Nothing when the listing is to run;
// otherwise the exit status, with what there was to say already printed:
// 0 after --help (wrapped at help_width columns) or --version, 2 after a
// usage error.
std::optional<int> parse_command_line(int argc, const char* const* argv, const char* version,
                                      std::size_t help_width, CommandLine& line);
