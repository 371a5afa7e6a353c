// Row orders: the list sorted by a column, as the dialog's header clicks and
// the command line's --sort and --best see it. Every comparison works on the
// texts a row shows, so the dialog can sort its items by what they display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "listing/listing.h"

enum class SortColumn : int { RecFile = 0, LevFile = 1, SM = 2, Time = 3 };

// The truncated product that a time text was made from, in hundredths
// (thousandths with three_digits): "0:-2.-28" gives -228, "60:00.00" 360000.
// Nothing for "not finished" or any text that is no time.
std::optional<std::int64_t> time_text_value(const char* text, bool three_digits);

// The number of an internal level's text ("internal 7" gives 7); nothing for
// the name of a level file.
std::optional<int> internal_level_number(const char* lev_text);

// Negative, zero or positive as a sorts before, with or after b in column:
// rec file by name without regard to ASCII case, then by bytes (the
// enumeration's order); lev file internal levels by number, then names by
// bytes; s before m; time by value, "not finished" after every time.
int compare_texts(SortColumn column, const char* a, const char* b, bool three_digits);

// A text's place in column, read once so that a long sort compares numbers
// instead of reading the texts again: compare_keys on two keys answers as
// compare_texts on their texts. text is borrowed and must outlive the key.
struct SortKey {
    int rank = 0;             // a group before the number: internal levels, finished times, s, m
    std::int64_t number = 0;  // a level number or a time value
    const char* text = "";
};
SortKey sort_key(SortColumn column, const char* text, bool three_digits);
int compare_keys(SortColumn column, const SortKey& a, const SortKey& b);

// Indexes into rows in the order of column, descending when reverse; rows
// with equal keys keep their order in rows either way.
std::vector<std::size_t> sorted_rows(const std::vector<ListRow>& rows, SortColumn column, bool reverse,
                                     bool three_digits);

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

// Indexes 0 to count - 1 in order; text_of(i, column) is row i's text in a
// column of order, read once a row and column and borrowed until the call
// returns. Rows equal in every column of order keep their index order.
std::vector<std::size_t> sorted_rows(std::size_t count, const ClickedOrder& order, bool three_digits,
                                     const std::function<const char*(std::size_t, SortColumn)>& text_of);
std::vector<std::size_t> sorted_rows(const std::vector<ListRow>& rows, const ClickedOrder& order,
                                     bool three_digits);

// The rows of one level (one lev text) and one player count (s/m text).
struct LevelGroup {
    std::size_t first = 0;  // the group's first row, as an index into rows
    int runs = 0;
    int finished = 0;
    std::optional<std::size_t> best;  // the finished row with the lowest time value, the earliest on ties
};

// The groups of rows in the lev file order, s before m within a level.
std::vector<LevelGroup> level_groups(const std::vector<ListRow>& rows, bool three_digits);
// The same over count rows, text_of(i, column) giving row i's texts,
// borrowed until the call returns; where row_groups is given, it gets each
// row's group, as an index into the groups returned.
std::vector<LevelGroup> level_groups(std::size_t count,
                                     const std::function<const char*(std::size_t, SortColumn)>& text_of,
                                     bool three_digits, std::vector<std::size_t>* row_groups = nullptr);

// Per level and player count the finished row with the lowest time value
// (the earlier in rows on equal values), as indexes into rows in the lev
// file order, s before m. Unfinished rows are left out.
std::vector<std::size_t> best_per_level(const std::vector<ListRow>& rows, bool three_digits);
