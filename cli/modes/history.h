// cli/modes/history: --history, how each level's best came down: the runs that
// lowered it, in the order they were made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/modes/held_rows.h"
#include "cli/modes/level_tally.h"

// The runs whose rec file was modified from since through until (seconds
// since 1970 UTC, both ends kept, either end open), as --since and --until
// keep them.
struct TimeWindow {
    std::optional<std::int64_t> since, until;

    bool open() const { return !since && !until; }
    // A run whose file's time is unknown is in the open window only.
    bool holds(bool facts_known, std::int64_t modified) const {
        return open() || (facts_known && (!since || modified >= *since) && (!until || modified <= *until));
    }
    bool holds(const ListRow& row) const { return holds(row.facts_known, row.modified); }
    bool holds(const HeldRow& row) const { return holds(row.facts_known, row.modified); }
};

// One run that lowered its level's best: its index in rows, and the best
// before it (none for the level's first finished run).
struct Improvement {
    std::size_t row = 0;
    std::optional<std::int64_t> previous_best;
};

// One level and player count (its counts and best over every row given,
// the ids its rows' indexes) and the runs that lowered its best.
struct LevelHistory {
    LevelStats level;
    std::vector<Improvement> improvements;
};

// Per level and s/m in --best's order (s before m), the finished runs that
// lowered the best, oldest first by modification time, equal times in the
// order of rows; a run equal to the best so far is no improvement. Only the
// improvements made in shown are kept, but every earlier run counts towards
// their previous best; levels without one are left out. A run whose file's
// time is unknown cannot be placed and is left out. Values in the rows'
// time unit.
std::vector<LevelHistory> personal_best_history(const HeldRows& rows, const TimeWindow& shown = {});
