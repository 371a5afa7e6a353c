/*
 * Groups runs by level and player count, keeping for each group its counts, its best run and a
 * short list of its latest finished ones. Adding a run reports its group's index, which stays
 * valid because groups are only appended, so callers can hold arrays of their own beside it. The
 * median and the possible saving come from the latest runs, and the order of levels is worked out
 * on request.
 */
#include "cli/modes/level_tally.h"

#include <algorithm>

namespace {

// Adds run to the latest runs, keeping them in order and no more than are kept.
void keep_recent(std::vector<LevelStats::Recent>& recent, const LevelStats::Recent& run) {
    const auto later = [](const LevelStats::Recent& a, const LevelStats::Recent& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.id < b.id;
    };
    // The front is the oldest kept: once the list is full, a run no later than it would be dropped
    // again straight after the insertion.
    if (recent.size() == recent_runs_kept && !later(recent.front(), run)) return;
    recent.insert(std::upper_bound(recent.begin(), recent.end(), run, later), run);
    if (recent.size() > recent_runs_kept) recent.erase(recent.begin());
}

}  // namespace

std::optional<std::int32_t> recent_median(const LevelStats& level) {
    if (level.recent.empty()) return std::nullopt;
    std::vector<std::int32_t> times;
    for (const LevelStats::Recent& run : level.recent) times.push_back(run.time);
    // An even count takes the lower middle: of 10, 20, 30 and 40, index (4 - 1) / 2 = 1 gives 20,
    // a time really run and not an average.
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>((times.size() - 1) / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

std::optional<std::int64_t> possible_time_save(const LevelStats& level) {
    const std::optional<std::int32_t> median = recent_median(level);
    // A best alone is not enough: finished runs whose file time is unknown never enter recent, so
    // there may be no median.
    if (!median || !level.best) return std::nullopt;
    return std::int64_t{*median} - level.best_time;
}

LevelTally::Added LevelTally::add(const RowKeys& row, std::optional<std::int64_t> modified, std::size_t id) {
    level_key(row, key_);
    // A new key gets the index its group is about to take; a known key keeps the one it has.
    const auto [at, added] = by_key_.try_emplace(key_, groups_.size());
    if (added) {
        LevelStats& level = groups_.emplace_back();
        level.internal = static_cast<std::int8_t>(row.internal);
        level.players = static_cast<std::int8_t>(row.players);
        if (row.internal == 0) level.lev_file = row.lev_file;
        level.first = id;
    }
    LevelStats& level = groups_[at->second];
    Added result{at->second, added, false, std::nullopt};
    ++level.runs;
    if (modified) level.last_modified = std::max(level.last_modified.value_or(*modified), *modified);
    if (!row.finished) return result;
    ++level.finished;
    if (modified) keep_recent(level.recent, {*modified, id, row.time});
    if (level.best) result.previous_best = level.best_time;
    // The earliest of the lowest: a later equal time is no better.
    if (level.best && row.time >= level.best_time) return result;
    level.best = id;
    level.best_time = row.time;
    level.best_modified = modified;
    result.best = true;
    return result;
}

std::vector<std::size_t> LevelTally::level_order() const {
    struct Keyed {
        SortKey level, players;
        std::size_t group;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const RowKeys row = row_keys(groups_[g]);
        keyed.push_back({sort_key(SortColumn::LevFile, row), sort_key(SortColumn::SM, row), g});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int by_level = compare_keys(SortColumn::LevFile, a.level, b.level);
        return by_level != 0 ? by_level < 0 : compare_keys(SortColumn::SM, a.players, b.players) < 0;
    });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const Keyed& k : keyed) order.push_back(k.group);
    return order;
}

void BestRuns::add(const ListRow& row, std::uint32_t pass) {
    const LevelTally::Added added = tally_.add(row, added_++);
    if (added.first) kept_.emplace_back();
    // A kept row is replaced only on a strictly lower time, so a tie leaves the one added first.
    if (added.best) kept_[added.group] = Kept{row, pass};
}
