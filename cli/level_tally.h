// cli/level_tally: the groups of --best and --summary (one level, one s/m)
// counted as the rows come, so that only each group's first row and its best
// are kept, not every row of a pass over a year of runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "listing/listing.h"
#include "listing/row_order.h"

class LevelTally {
public:
    // The next row, from pass.
    void add(const ListRow& row, std::uint32_t pass);

    // The groups as level_groups gives them for all the rows added, in the
    // lev file order, s before m; their indexes are into rows().
    std::vector<LevelGroup> groups() const;
    const std::vector<ListRow>& rows() const { return rows_; }
    // Calls visit(row, pass) on each group's best row, the one --best and
    // the summary show, to complete it.
    void for_each_best(const std::function<void(ListRow&, std::uint32_t)>& visit);
    std::uint32_t pass(std::size_t index) const { return passes_[index]; }

private:
    struct Group {
        LevelGroup counts;
        std::int64_t best_value = 0;  // once counts.best is set
    };

    std::vector<Group> groups_;  // in the order of their first rows
    std::unordered_map<std::string, std::size_t> by_key_;
    std::string key_;  // the lookup's, reused
    std::vector<ListRow> rows_;
    std::vector<std::uint32_t> passes_;
};
