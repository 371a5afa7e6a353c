#include "cli/modes/history.h"

#include <algorithm>

std::vector<LevelHistory> personal_best_history(const HeldRows& rows, const TimeWindow& shown) {
    // Each finished run whose time is known, with its group: its file's time
    // beside the index, not read from rows all over the heap at every
    // comparison; the index settles equal times, as a stable sort would.
    struct Run {
        std::int64_t modified;
        std::uint32_t row, group;
    };
    LevelTally tally;
    std::vector<Run> runs;
    runs.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeldRow row = rows[i];
        const std::size_t group = tally.add(row, i).group;
        if (row.facts_known && row.finished)
            runs.push_back({row.modified, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(group)});
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.row < b.row;
    });
    const std::vector<LevelStats>& groups = tally.groups();

    std::vector<LevelHistory> history(groups.size());
    std::vector<std::optional<std::int64_t>> best(groups.size());
    for (const Run& run : runs) {
        const HeldRow row = rows[run.row];
        std::optional<std::int64_t>& b = best[run.group];
        if (b && row.time >= *b) continue;
        if (shown.holds(row)) history[run.group].improvements.push_back({run.row, b});
        b = row.time;
    }
    std::vector<LevelHistory> kept;
    for (const std::size_t g : tally.level_order()) {
        if (history[g].improvements.empty()) continue;
        history[g].level = groups[g];
        kept.push_back(std::move(history[g]));
    }
    return kept;
}
