#include "cli/modes/summary.h"

#include <algorithm>
#include <cstdio>
#include <optional>

std::optional<InternalTotal> internal_total(const std::vector<LevelStats>& groups, int players) {
    std::optional<std::int64_t> best[internal_level_count + 1];
    bool any = false;
    for (const LevelStats& level : groups) {
        if (level.internal == 0 || level.players != players) continue;
        any = true;
        if (level.best) best[level.internal] = level.best_time;
    }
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
        if (last && *newest - *last >= not_played_for) next.not_played.push_back(g);
    }
    // Stable: equal ones stay in the level order.
    std::stable_sort(next.largest_save.begin(), next.largest_save.end(), [&](std::size_t a, std::size_t b) {
        return *possible_time_save(groups[a]) > *possible_time_save(groups[b]);
    });
    std::stable_sort(next.not_played.begin(), next.not_played.end(), [&](std::size_t a, std::size_t b) {
        return *groups[a].last_modified < *groups[b].last_modified;
    });
    for (std::vector<std::size_t>* list : {&next.largest_save, &next.not_played})
        if (list->size() > practise_next_most) list->resize(practise_next_most);
    return next;
}

std::string total_time_text(std::int64_t value, bool three_digits) {
    const std::int64_t per_second = three_digits ? 1000 : 100;
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::uint64_t seconds = magnitude / static_cast<std::uint64_t>(per_second);
    char text[64];
    std::snprintf(text, sizeof text, three_digits ? "%s%llu:%02llu.%03llu" : "%s%llu:%02llu.%02llu",
                  value < 0 ? "-" : "", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60),
                  static_cast<unsigned long long>(magnitude % static_cast<std::uint64_t>(per_second)));
    return text;
}
