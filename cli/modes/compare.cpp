/*
 * Keeps each side's best time per level and player count, then works out leads and totals from
 * those. The tally numbers the groups as runs arrive, and bests grows by a row with each new
 * group, so one index serves both. A side's missing time stays empty rather than zero, which keeps
 * it out of leads and sums.
 */
#include "cli/modes/compare.h"

#include <algorithm>

void Comparison::add(const ListRow& row, std::size_t side) {
    const LevelTally::Added added = levels.add(row, 0);
    // sides must be filled before the first run: its size at this moment fixes the new row's
    // width.
    if (added.first) bests.emplace_back(sides.size());
    if (!row.finished) return;
    std::optional<std::int32_t>& best = bests[added.group][side];
    best = std::min(best.value_or(row.time), row.time);
}

Ahead ahead_of(const std::vector<std::optional<std::int64_t>>& times) {
    Ahead ahead;
    std::optional<std::int64_t> lowest, next;
    for (std::size_t side = 0; side < times.size(); ++side) {
        if (!times[side]) continue;
        const std::int64_t t = *times[side];
        // With 300, none, 250: 300 is lowest first, then 250 pushes it down to next, giving side 2
        // a lead of 50.
        if (!lowest || t < *lowest) {
            next = lowest;
            lowest = t;
            ahead.side = side;
        } else if (!next || t < *next) {
            next = t;
        }
    }
    if (!lowest) return {};
    if (next && *next == *lowest) return {};  // a tie: nobody ahead
    if (next) ahead.lead = *next - *lowest;
    return ahead;
}

std::vector<ComparedTotal> compared_totals(const Comparison& comparison) {
    std::vector<ComparedTotal> totals;
    for (const int players : {1, 2}) {
        ComparedTotal total;
        total.players = players;
        total.totals.assign(comparison.sides.size(), std::int64_t{0});
        const std::vector<LevelStats>& groups = comparison.levels.groups();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::vector<std::optional<std::int32_t>>& bests = comparison.bests[g];
            if (groups[g].players != players ||
                !std::all_of(bests.begin(), bests.end(), [](const auto& b) { return b.has_value(); }))
                continue;
            ++total.levels;
            for (std::size_t side = 0; side < bests.size(); ++side) *total.totals[side] += *bests[side];
        }
        if (total.levels > 0) totals.push_back(std::move(total));
    }
    return totals;
}
