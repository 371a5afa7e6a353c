// cli/modes/compare: --compare, the patterns side by side, each one player's
// runs: per level and player count each side's best, who is ahead and by
// how much, and the totals over the levels every side finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/modes/level_tally.h"

struct Comparison {
    std::vector<std::string> sides;  // their names, in the patterns' order
    LevelTally levels;               // every side's runs: the groups and their order
    // By group, then by side: the best time, where that side finished the level.
    std::vector<std::vector<std::optional<std::int32_t>>> bests;

    // A run of side's.
    void add(const ListRow& row, std::size_t side);
};

// Who is ahead: the side with the lowest time, and its lead on the next
// lowest (none where no other side has one). Nobody on a tie, with no lead.
struct Ahead {
    std::optional<std::size_t> side;
    std::optional<std::int64_t> lead;
};
Ahead ahead_of(const std::vector<std::optional<std::int64_t>>& times);

// Per player count with a level every side finished: those levels' count and
// each side's total over them.
struct ComparedTotal {
    int players = 1;
    int levels = 0;
    std::vector<std::optional<std::int64_t>> totals;  // by side; each has one
};
std::vector<ComparedTotal> compared_totals(const Comparison& comparison);
