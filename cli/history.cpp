/*
 * Finds, for each level and s/m group, the runs that beat all earlier ones with a usable time. It
 * walks the runs once from oldest to newest, with the best value so far kept per group. Groups
 * with no improvement to show are dropped, and the rest keep the order of level_groups.
 */
#include "cli/history.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

std::vector<LevelHistory> personal_best_history(const std::vector<ListRow>& rows, bool three_digits,
                                                const TimeWindow& shown) {
    const std::vector<LevelGroup> groups = level_groups(rows, three_digits);
    // A level's groups are side by side, s before m, and rows share a group
    // exactly when their lev and s/m texts are equal: by lev text the first.
    std::unordered_map<std::string_view, std::size_t> first_group;
    first_group.reserve(groups.size());
    // Counting down writes a level's lowest index last, so that one stays. The keys are views into
    // rows.
    for (std::size_t g = groups.size(); g-- > 0;) first_group[rows[groups[g].first].lev_file] = g;
    const auto group_of = [&](const ListRow& row) {
        std::size_t g = first_group.at(row.lev_file);
        while (std::string_view(rows[groups[g].first].s_m) != row.s_m) ++g;
        return g;
    };

    struct Run {
        std::size_t row;
        std::int64_t value;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].facts_known) continue;
        if (const std::optional<std::int64_t> value = time_text_value(rows[i].time, three_digits))
            runs.push_back({i, *value});
    }
    // Stable, so runs modified at the same moment keep their order in rows.
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const Run& a, const Run& b) { return rows[a.row].modified < rows[b.row].modified; });

    std::vector<LevelHistory> history(groups.size());
    std::vector<std::optional<std::int64_t>> best(groups.size());
    for (const Run& run : runs) {
        const std::size_t g = group_of(rows[run.row]);
        if (best[g] && run.value >= *best[g]) continue;
        // A run outside the window still sets the best below: after 3000 and 2900 before the
        // window, 2800 inside it is listed with 2900 as the one it beat.
        if (shown.holds(rows[run.row])) history[g].improvements.push_back({run.row, best[g]});
        best[g] = run.value;
    }
    std::vector<LevelHistory> kept;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (history[g].improvements.empty()) continue;
        history[g].group = groups[g];
        kept.push_back(std::move(history[g]));
    }
    return kept;
}
