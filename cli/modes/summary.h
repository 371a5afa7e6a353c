// cli/modes/summary: the numbers a player competes on beside each level's
// tally: over the internal levels, each player count's best times' count and
// sum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/modes/held_rows.h"
#include "cli/modes/history.h"
#include "cli/modes/level_tally.h"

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

// What a window (--since, with or without --until) changed on one player
// count's internal levels, compared like with like: the levels finished at
// its start, their total then and at its end, and the new bests on them in
// it (runs that lowered a best, and on how many levels); apart, the levels
// finished for the first time in it, with their best at its end. Values in
// the rows' time unit.
struct WindowChange {
    int players = 1;
    int levels_at_start = 0;
    std::int64_t total_then = 0, total_now = 0;
    int new_bests = 0, levels_improved = 0;
    struct FirstFinish {
        int level;
        std::int32_t time;
    };
    std::vector<FirstFinish> first_finishes;  // by level
};

// What change says in one sentence, after its period and player count:
// "14 new bests on 11 levels, -0:58.63; 3 levels finished for the first time".
std::string change_sentence(const WindowChange& change, bool three_digits);

// Single-player first, each player count with an internal run in or before
// the window; nothing without a window's start. A run whose file's time is
// unknown cannot be placed and counts nowhere.
std::vector<WindowChange> window_changes(const HeldRows& rows, const TimeWindow& window);

// Where practice would pay, from the tally's groups: those whose possible
// time save is largest (none of nothing to save), largest first; and those
// whose latest run is not_played_for or more before the newest run of all,
// the longest unplayed first; at most practise_next_most of each, equal ones
// in the level order. Indexes into the groups.
struct PractiseNext {
    std::vector<std::size_t> largest_save, not_played;
};
constexpr std::size_t practise_next_most = 5;
constexpr std::int64_t not_played_for = std::int64_t{8} * 7 * 86400;  // eight weeks
PractiseNext practise_next(const LevelTally& tally);

// value (hundredths, or thousandths with three_digits) as a time text whose
// minutes may pass 59: "92:05.31", "-0:02.28".
std::string total_time_text(std::int64_t value, bool three_digits);
