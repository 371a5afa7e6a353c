// cli/summary: --summary, the numbers a player competes on: per level and
// player count the runs, the finished runs and the best time, then over the
// internal levels the single-player best times' count and sum.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/level_tally.h"
#include "cli/printers.h"
#include "listing/listing.h"
#include "listing/row_order.h"

// The sum of the best times over the internal levels, of one player count.
struct InternalTotal {
    int levels_finished = 0;
    std::int64_t value = 0;    // the sum of the best values, in hundredths (thousandths with three digits)
    std::vector<int> missing;  // the levels without a finished run, ascending
};

// Over the groups (as level_groups gives them for rows) of players;
// nothing when no such group is of an internal level.
// Rows: a std::vector<ListRow> or HeldRows.
template <class Rows>
std::optional<InternalTotal> internal_total(const Rows& rows, const std::vector<LevelGroup>& groups,
                                            int players);

// value (hundredths, or thousandths with three_digits) as a time text whose
// minutes may pass 59: "92:05.31", "-0:02.28".
std::string total_time_text(std::int64_t value, bool three_digits);

// Prints the summary of the rows tallied in format (text and table alike:
// for people, and nothing at all without a row).
// path_of gives a row's path as read, by its index in tally.rows().
void print_summary(Output& out, Format format, const LevelTally& tally,
                   const std::function<std::string(std::size_t)>& path_of, bool three_digits);
