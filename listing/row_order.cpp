/*
 * Turns rows into small keys and sorts row indexes by them, while the rows stay where they are.
 * sorted_rows has sort_key make a key for each row and column of a ClickedOrder, then compare_keys
 * settles two rows column by column, the last clicked first. click keeps that chain free of
 * repeated columns. level_key stands apart: it packs level and player count into bytes, to be
 * matched and not sorted.
 */
#include "listing/row_order.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "filesys/file_names.h"

namespace {

// Gives -1, 0 or 1 without subtracting, which could overflow for values far apart.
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
    // Two rows of equal rank in SM, or both unfinished in Time, still have the default empty text,
    // so they compare equal here and the next column decides.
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
    // Closes the gap the column leaves: with LevFile, Time in the chain, a click on Time finds at
    // = 1, moves LevFile to 1 and puts Time at 0.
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
        // The keys borrow this row's names, so what row_of points to must last until the sort is
        // done.
        const RowKeys row = row_of(i);
        for (std::size_t k = 0; k < columns; ++k) keys[i * columns + k] = sort_key(order.keys[k].column, row);
    }
    std::stable_sort(indexes.begin(), indexes.end(), [&](std::size_t i, std::size_t j) {
        for (std::size_t k = 0; k < columns; ++k) {
            const int c = compare_keys(order.keys[k].column, keys[i * columns + k], keys[j * columns + k]);
            // Descending flips the test instead of reversing the result, so full ties keep index
            // order either way.
            if (c != 0) return order.keys[k].descending ? c > 0 : c < 0;
        }
        return false;
    });
    return indexes;
}
