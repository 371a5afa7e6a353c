// Row orders: the list sorted by a column, as the dialog's header clicks and
// the command line's --sort and --best see it. Every comparison works on the
// numbers a row's texts are made from, so that the order is what they show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "listing/listing.h"

enum class SortColumn : int { RecFile = 0, LevFile = 1, SM = 2, Time = 3 };

// What the orders and the groups read of a row: its columns as the numbers
// and names they are shown from, borrowed from the row.
struct RowKeys {
    const char* rec_file;
    const char* lev_file;
    int internal;  // 0 for an external level
    int players;
    bool finished;
    std::int32_t time;
};
// Of any row with ListRow's names.
template <class Row>
RowKeys row_keys(const Row& row) {
    return {row.rec_file, row.lev_file, row.internal, row.players, row.finished, row.time};
}

// A level and player count as a key of its own: equal for two rows exactly
// when they are of one level and player count, into key (reused by a caller
// that looks many up).
void level_key(const RowKeys& row, std::string& key);

// A row's place in column, so that a long sort compares numbers: rec file by
// name without regard to ASCII case, then by bytes (the enumeration's
// order); lev file internal levels by number, then names by bytes; s before
// m; time by value, "not finished" after every time. text is borrowed.
struct SortKey {
    int rank = 0;             // a group before the number: internal levels, finished times, s, m
    std::int64_t number = 0;  // a level number or a time value
    const char* text = "";
};
SortKey sort_key(SortColumn column, const RowKeys& row);
// Negative, zero or positive as a sorts before, with or after b in column.
int compare_keys(SortColumn column, const SortKey& a, const SortKey& b);

struct ColumnOrder {
    SortColumn column;
    bool descending;
};

// The order clicks on the list's column headers make: each click sorts stably
// over the list as it stands, so the list is in the last clicked column's
// order, ties in the order of the one clicked before it in the direction it
// had then, and so on; remaining ties in pass order. Kept as that chain so
// that a new pass's rows can be put in the same order.
struct ClickedOrder {
    static constexpr int most = 4;  // one a column: a column clicked again moves to the front
    ColumnOrder keys[most] = {};    // the last clicked first
    int count = 0;

    // A click sorts by column ascending; a click on the column clicked last
    // turns it round.
    void click(SortColumn column);
};

// Indexes 0 to count - 1 in order; row_of(i) is row i, read once. Rows
// equal in every column of order keep their index order.
std::vector<std::size_t> sorted_rows(std::size_t count, const ClickedOrder& order,
                                     const std::function<RowKeys(std::size_t)>& row_of);
