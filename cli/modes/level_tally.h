// cli/modes/level_tally: each level and player count's runs counted as they come:
// the runs, the finished runs, the best time (the earliest of the lowest)
// and when it was set, and the last run. The one count behind --best,
// --summary, --history, the internal totals and the page; it keeps no run,
// only the ids its caller gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "listing/list_row.h"
#include "listing/row_order.h"

// One level and player count.
struct LevelStats {
    std::int8_t internal = 0;  // 1 to internal_level_count, or 0 for the external level lev_file
    std::int8_t players = 1;
    std::string lev_file;
    std::size_t first = 0;  // the id of its first run
    int runs = 0;
    int finished = 0;
    std::optional<std::size_t> best;  // the id of its finished run with the lowest time, the earliest on ties
    std::int32_t best_time = 0;       // once best is set
    // The file times of the best run and of the latest run, where known.
    std::optional<std::int64_t> best_modified, last_modified;
    // The latest finished runs whose file time is known, at most
    // recent_runs_kept, oldest first (equal times in the order of their ids).
    struct Recent {
        std::int64_t modified;
        std::size_t id;
        std::int32_t time;
    };
    std::vector<Recent> recent;
};

// How many of a level's latest finished runs its typical time is taken from.
constexpr std::size_t recent_runs_kept = 10;

// The median of the level's latest finished runs, the lower of the two
// middle times where they are even in number: a time the player ran. None
// without a finished run whose file time is known.
std::optional<std::int32_t> recent_median(const LevelStats& level);

// What practice could save on the level, as split timers show it: the median
// of its latest finished runs less its best. None where either is missing.
std::optional<std::int64_t> possible_time_save(const LevelStats& level);

// The level and player count's keys, as a row of it has them.
inline RowKeys row_keys(const LevelStats& level) {
    return {"", level.lev_file.c_str(), level.internal, level.players, false, 0};
}

// The level's texts, as the rows show them.
inline LevelText level_text(const LevelStats& level) {
    return level_text(level.internal, level.lev_file.c_str());
}

class LevelTally {
public:
    // What a run changed: its group's index, and whether it is the group's
    // first run or its new best (with the best before it, if any).
    struct Added {
        std::size_t group;
        bool first;
        bool best;
        std::optional<std::int32_t> previous_best;
    };

    // The next run, known to the caller as id.
    Added add(const RowKeys& row, std::optional<std::int64_t> modified, std::size_t id);
    template <class Row>
    Added add(const Row& row, std::size_t id) {
        return add(row_keys(row), row.facts_known ? std::optional<std::int64_t>(row.modified) : std::nullopt,
                   id);
    }

    // The groups in the order of their first runs.
    const std::vector<LevelStats>& groups() const { return groups_; }
    // Their indexes in the lev file order, s before m within a level.
    std::vector<std::size_t> level_order() const;

private:
    std::vector<LevelStats> groups_;
    std::unordered_map<std::string, std::size_t> by_key_;
    std::string key_;  // the lookup's, reused
};

// A tally that keeps each level's best run whole, with its pass: the few
// rows --best and --summary show, not every row of a year of runs. The
// tally's ids count the runs added from 0.
class BestRuns {
public:
    struct Kept {
        ListRow row;
        std::uint32_t pass;
    };

    void add(const ListRow& row, std::uint32_t pass);
    const LevelTally& tally() const { return tally_; }
    // Group g's best run; null where it has no finished run.
    const Kept* best(std::size_t g) const { return kept_[g] ? &*kept_[g] : nullptr; }
    Kept* best(std::size_t g) { return kept_[g] ? &*kept_[g] : nullptr; }

private:
    LevelTally tally_;
    std::vector<std::optional<Kept>> kept_;  // by group
    std::size_t added_ = 0;
};
