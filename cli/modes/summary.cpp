/*
 * Boils each level's tally and the held rows down to a few figures: sums of best times, what a
 * window changed and which levels to practise. The totals and the practice lists read a tally that
 * is already complete, while window_changes scans the held rows itself and takes its count of
 * improvements from personal_best_history over the same window. Times stay integers in the rows'
 * unit until total_time_text turns a sum or difference into text. No state is kept between calls.
 */
#include "cli/modes/summary.h"

#include <algorithm>
#include <cstdio>
#include <optional>

std::optional<InternalTotal> internal_total(const std::vector<LevelStats>& groups, int players) {
    // Indexed by the level number itself, so slot 0 stays unused.
    std::optional<std::int64_t> best[internal_level_count + 1];
    bool any = false;
    for (const LevelStats& level : groups) {
        if (level.internal == 0 || level.players != players) continue;
        any = true;
        if (level.best) best[level.internal] = level.best_time;
    }
    // A level run but not finished is enough for a total: it then has 0 levels finished and lists
    // every level as missing.
    if (!any) return std::nullopt;
    InternalTotal total;
    for (int level = 1; level <= internal_level_count; ++level) {
        if (best[level]) {
            ++total.levels_finished;
            total.value += *best[level];
        } else {
            total.missing.push_back(level);
        }
    }
    return total;
}

std::vector<WindowChange> window_changes(const HeldRows& rows, const TimeWindow& window) {
    if (!window.since) return {};
    // Each internal level's best by player count at the window's start and
    // at its end, and whether the player count ran at all.
    std::optional<std::int32_t> then[2][internal_level_count + 1], now[2][internal_level_count + 1];
    bool ran[2] = {};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeldRow row = rows[i];
        // Runs before the window pass this test, since they make up the bests at its start; only
        // those after its end drop out.
        if (row.internal == 0 || !row.facts_known || (window.until && row.modified > *window.until)) continue;
        const int kind = row.players == 2 ? 1 : 0;
        ran[kind] = true;
        if (!row.finished) continue;
        const auto lower = [&row](std::optional<std::int32_t>& best) {
            best = std::min(best.value_or(row.time), row.time);
        };
        lower(now[kind][row.internal]);
        // A run at exactly since belongs to the window. Whatever lowers then has already lowered
        // now, so now is set wherever then is, and is never higher.
        if (row.modified < *window.since) lower(then[kind][row.internal]);
    }
    std::vector<WindowChange> changes;
    for (int kind = 0; kind < 2; ++kind) {
        if (!ran[kind]) continue;
        WindowChange& change = changes.emplace_back();
        change.players = kind + 1;
        for (int level = 1; level <= internal_level_count; ++level) {
            // A level at 3000 before the window and 2900 in it adds 3000 to one total and 2900 to
            // the other. One first finished in the window stays out of both, or its whole time
            // would look like a loss.
            if (then[kind][level]) {
                ++change.levels_at_start;
                change.total_then += *then[kind][level];
                change.total_now += *now[kind][level];
            } else if (now[kind][level]) {
                change.first_finishes.push_back({level, *now[kind][level]});
            }
        }
    }
    // The new bests: the window's improvements on the levels finished before it.
    for (const LevelHistory& level : personal_best_history(rows, window)) {
        if (level.level.internal == 0) continue;
        for (WindowChange& change : changes) {
            if (change.players != level.level.players) continue;
            // On a level finished before the window, each of its improvements lowered a best.
            const int bests = then[change.players - 1][level.level.internal]
                                  ? static_cast<int>(level.improvements.size())
                                  : 0;
            // Three improvements on one level add 3 to new_bests but 1 to levels_improved.
            change.new_bests += bests;
            change.levels_improved += bests > 0 ? 1 : 0;
        }
    }
    return changes;
}

std::string change_sentence(const WindowChange& change, bool three_digits) {
    const auto counted = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return counted(static_cast<std::size_t>(change.new_bests), "new best", "new bests") + " on " +
           counted(static_cast<std::size_t>(change.levels_improved), "level", "levels") + ", " +
           total_time_text(change.total_now - change.total_then, three_digits) + "; " +
           counted(change.first_finishes.size(), "level", "levels") + " finished for the first time";
}

PractiseNext practise_next(const LevelTally& tally) {
    const std::vector<LevelStats>& groups = tally.groups();
    std::optional<std::int64_t> newest;
    for (const LevelStats& level : groups)
        if (level.last_modified)
            newest = std::max(newest.value_or(*level.last_modified), *level.last_modified);
    PractiseNext next;
    for (const std::size_t g : tally.level_order()) {
        const std::optional<std::int64_t> save = possible_time_save(groups[g]);
        if (save && *save > 0) next.largest_save.push_back(g);
        const std::optional<std::int64_t>& last = groups[g].last_modified;
        // Age is measured from the newest run in the tally, not from the clock. newest is set
        // whenever last is, so reading it here is valid.
        if (last && *newest - *last >= not_played_for) next.not_played.push_back(g);
    }
    // Stable: equal ones stay in the level order.
    std::stable_sort(next.largest_save.begin(), next.largest_save.end(), [&](std::size_t a, std::size_t b) {
        return *possible_time_save(groups[a]) > *possible_time_save(groups[b]);
    });
    std::stable_sort(next.not_played.begin(), next.not_played.end(), [&](std::size_t a, std::size_t b) {
        return *groups[a].last_modified < *groups[b].last_modified;
    });
    // Cut only after sorting, so the entries dropped are the smallest saves and the most recently
    // played.
    for (std::vector<std::size_t>* list : {&next.largest_save, &next.not_played})
        if (list->size() > practise_next_most) list->resize(practise_next_most);
    return next;
}

std::string total_time_text(std::int64_t value, bool three_digits) {
    const std::int64_t per_second = three_digits ? 1000 : 100;
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::uint64_t seconds = magnitude / static_cast<std::uint64_t>(per_second);
    char text[64];
    // The sign is printed apart, as zero minutes could not carry it: -5863 in hundredths gives 58
    // seconds and 63 left over, "-0:58.63".
    std::snprintf(text, sizeof text, three_digits ? "%s%llu:%02llu.%03llu" : "%s%llu:%02llu.%02llu",
                  value < 0 ? "-" : "", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60),
                  static_cast<unsigned long long>(magnitude % static_cast<std::uint64_t>(per_second)));
    return text;
}
