// cli/modes/summary: the numbers a player competes on beside each level's
// tally: over the internal levels, each player count's best times' count and
// sum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
