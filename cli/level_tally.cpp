/*
 * Counts runs per group as they arrive and stores at most two rows for each: its first and its
 * best. add finds the group by key and updates it; groups() then sorts the counts. rows_ and
 * passes_ grow and change together, so one index serves both.
 */
#include "cli/level_tally.h"

#include <algorithm>
#include <optional>

void LevelTally::add(const ListRow& row, std::uint32_t pass) {
    level_key(row_keys(row), key_);
    // A new key gets the index that its group is about to take in groups_.
    const auto [at, added] = by_key_.try_emplace(key_, groups_.size());
    if (added) {
        groups_.emplace_back();
        groups_.back().counts.first = rows_.size();
        rows_.push_back(row);
        passes_.push_back(pass);
    }
    Group& group = groups_[at->second];
    ++group.counts.runs;
    if (!row.finished) return;
    ++group.counts.finished;
    // The earliest of the lowest: a later equal time is no better.
    if (group.counts.best && row.time >= group.best_value) return;
    group.best_value = row.time;
    // The first row stays, since groups() reads its sort keys. If run 1 takes 50, run 2 takes 40
    // and run 3 takes 30, the best is first row 1 itself, then a new slot for run 2, which run 3
    // overwrites.
    const std::size_t first = group.counts.first;
    if (added) {
        group.counts.best = first;
    } else if (group.counts.best && *group.counts.best != first) {
        rows_[*group.counts.best] = row;  // the old best is no longer needed
        passes_[*group.counts.best] = pass;
    } else {
        group.counts.best = rows_.size();
        rows_.push_back(row);
        passes_.push_back(pass);
    }
}

void LevelTally::for_each_best(const std::function<void(ListRow&, std::uint32_t)>& visit) {
    for (const Group& g : groups_)
        if (g.counts.best) visit(rows_[*g.counts.best], passes_[*g.counts.best]);
}

std::vector<LevelGroup> LevelTally::groups() const {
    struct Keyed {
        SortKey level, s_m;
        const LevelGroup* group;
    };
    // The keys are made once per group, not at each comparison; the pointers hold because groups_
    // doesn't change here.
    std::vector<Keyed> keyed;
    keyed.reserve(groups_.size());
    for (const Group& g : groups_) {
        const ListRow& first = rows_[g.counts.first];
        keyed.push_back({sort_key(SortColumn::LevFile, row_keys(first)),
                         sort_key(SortColumn::SM, row_keys(first)), &g.counts});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int by_level = compare_keys(SortColumn::LevFile, a.level, b.level);
        return by_level != 0 ? by_level < 0 : compare_keys(SortColumn::SM, a.s_m, b.s_m) < 0;
    });
    std::vector<LevelGroup> in_order;
    in_order.reserve(keyed.size());
    for (const Keyed& k : keyed) in_order.push_back(*k.group);
    return in_order;
}
