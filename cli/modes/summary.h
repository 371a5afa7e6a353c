// cli/modes/summary: --summary, the numbers a player competes on: per level and
// player count the runs, the finished runs and the best time, then over the
// internal levels the single-player best times' count and sum.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/modes/level_tally.h"
#include "cli/outputs/printers.h"

// "single-player" or "two-player", as the summary and the page name a player count.
inline const char* players_name(int players) { return players == 2 ? "two-player" : "single-player"; }

// The sum of the best times over the internal levels, of one player count.
struct InternalTotal {
    int levels_finished = 0;
    std::int64_t value = 0;    // the sum of the best values, in hundredths (thousandths with three digits)
    std::vector<int> missing;  // the levels without a finished run, ascending
};

// Over the groups of players; nothing when none is of an internal level.
std::optional<InternalTotal> internal_total(const std::vector<LevelStats>& groups, int players);

// value (hundredths, or thousandths with three_digits) as a time text whose
// minutes may pass 59: "92:05.31", "-0:02.28".
std::string total_time_text(std::int64_t value, bool three_digits);

// Prints the summary of the runs tallied in format (text and table alike:
// for people, and nothing at all without a run). path_of gives a best run's
// path as read.
void print_summary(Output& out, Format format, const BestRuns& bests,
                   const std::function<std::string(const BestRuns::Kept&)>& path_of, bool three_digits);
