#include "listing/row_order.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "filesys/file_names.h"

namespace {

int three_way(std::int64_t a, std::int64_t b) { return (a > b) - (a < b); }

}  // namespace

void level_key(const RowKeys& row, std::string& key) {
    key.assign(1, static_cast<char>(row.players));
    // An internal level's number is never 0, an external name's tag is.
    if (row.internal != 0)
        key.push_back(static_cast<char>(row.internal));
    else
        key.append(1, '\0').append(row.lev_file);
}

SortKey sort_key(SortColumn column, const RowKeys& row) {
    SortKey key;
    switch (column) {
        case SortColumn::RecFile: key.text = row.rec_file; break;
        case SortColumn::LevFile:
            if (row.internal != 0) {
                key.number = row.internal;
            } else {
                key.rank = 1;
                key.text = row.lev_file;
            }
            break;
        case SortColumn::SM: key.rank = row.players == 2 ? 1 : 0; break;
        case SortColumn::Time:
            if (row.finished)
                key.number = row.time;
            else
                key.rank = 1;
            break;
    }
    return key;
}

int compare_keys(SortColumn column, const SortKey& a, const SortKey& b) {
    if (column == SortColumn::RecFile) return compare_names(a.text, b.text);
    if (a.rank != b.rank) return three_way(a.rank, b.rank);
    // Internal levels and finished times by number alone; the rest by bytes.
    const bool by_number = (column == SortColumn::LevFile || column == SortColumn::Time) && a.rank == 0;
    return by_number ? three_way(a.number, b.number) : std::strcmp(a.text, b.text);
}

void ClickedOrder::click(SortColumn column) {
    if (count > 0 && keys[0].column == column) {
        keys[0].descending = !keys[0].descending;
        return;
    }
    // An earlier click on the column decides no tie once it leads.
    int at = 0;
    while (at < count && keys[at].column != column) ++at;
    if (at == count && count < most) ++count;
    for (int i = std::min(at, count - 1); i > 0; --i) keys[i] = keys[i - 1];
    keys[0] = {column, false};
}

std::vector<std::size_t> sorted_rows(std::size_t count, const ClickedOrder& order,
                                     const std::function<RowKeys(std::size_t)>& row_of) {
    std::vector<std::size_t> indexes(count);
    for (std::size_t i = 0; i < count; ++i) indexes[i] = i;
    const auto columns = static_cast<std::size_t>(order.count);
    // Each row's keys made once, not at every comparison: row i's key for
    // order.keys[k] at i * columns + k.
    std::vector<SortKey> keys(count * columns);
    for (std::size_t i = 0; i < count; ++i) {
        const RowKeys row = row_of(i);
        for (std::size_t k = 0; k < columns; ++k) keys[i * columns + k] = sort_key(order.keys[k].column, row);
    }
    std::stable_sort(indexes.begin(), indexes.end(), [&](std::size_t i, std::size_t j) {
        for (std::size_t k = 0; k < columns; ++k) {
            const int c = compare_keys(order.keys[k].column, keys[i * columns + k], keys[j * columns + k]);
            if (c != 0) return order.keys[k].descending ? c > 0 : c < 0;
        }
        return false;
    });
    return indexes;
}

std::vector<LevelGroup> level_groups(std::size_t count, const std::function<RowKeys(std::size_t)>& row_of,
                                     std::vector<std::size_t>* row_groups) {
    // Rows share a group exactly when their level and player count are equal:
    // one pass counts the groups, then the few groups are sorted, not the
    // many rows.
    struct Counted {
        LevelGroup group;
        std::int64_t best_value = 0;  // once group.best is set
        SortKey level, s_m;
        std::size_t found = 0;  // its place in the order found
    };
    std::vector<Counted> counted;
    if (row_groups) row_groups->resize(count);
    std::unordered_map<std::string, std::size_t> by_level;
    std::string key;  // the lookup's, reused
    for (std::size_t i = 0; i < count; ++i) {
        const RowKeys row = row_of(i);
        level_key(row, key);
        const auto found = by_level.try_emplace(key, counted.size());
        if (found.second) {
            counted.push_back(
                {{}, 0, sort_key(SortColumn::LevFile, row), sort_key(SortColumn::SM, row), counted.size()});
            counted.back().group.first = i;
        }
        if (row_groups) (*row_groups)[i] = found.first->second;
        Counted& c = counted[found.first->second];
        ++c.group.runs;
        if (!row.finished) continue;
        ++c.group.finished;
        // The earliest of the lowest: a later equal time is no better.
        if (!c.group.best || row.time < c.best_value) {
            c.best_value = row.time;
            c.group.best = i;
        }
    }
    std::sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) {
        const int by_level = compare_keys(SortColumn::LevFile, a.level, b.level);
        return by_level != 0 ? by_level < 0 : compare_keys(SortColumn::SM, a.s_m, b.s_m) < 0;
    });
    std::vector<LevelGroup> groups;
    groups.reserve(counted.size());
    std::vector<std::size_t> place(counted.size());  // by the order found
    for (const Counted& c : counted) {
        place[c.found] = groups.size();
        groups.push_back(c.group);
    }
    if (row_groups)
        for (std::size_t& g : *row_groups) g = place[g];
    return groups;
}
