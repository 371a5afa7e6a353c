#include "cli/modes/summary.h"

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
