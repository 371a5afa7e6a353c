// Rows from the texts they show, and the orders and groups of such rows: the
// tests state rows as a player reads them, and check the list's order against
// what it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "listing/list_row.h"
#include "listing/row_order.h"

// The product a time text was made from, in hundredths (thousandths with
// three_digits): "0:-2.-28" gives -228. Nothing for "not finished" or a text
// that is no time.
std::optional<std::int64_t> time_text_value(const char* text, bool three_digits);

// The number of "internal N" (1 to 55); nothing for any other text.
std::optional<int> internal_level_number(const char* lev_text);

// A row that shows these texts, with a finish event's time that gives its time.
ListRow row_of_texts(const char* rec, const char* lev, const char* s_m, const char* time,
                     bool three_digits = false);

// As the list's order compares the rows that show a and b in column.
int compare_texts(SortColumn column, const char* a, const char* b, bool three_digits);

// Indexes into rows in column's order (descending with reverse), or in order's.
std::vector<std::size_t> sorted_rows(const std::vector<ListRow>& rows, SortColumn column, bool reverse);
std::vector<std::size_t> sorted_rows(const std::vector<ListRow>& rows, const ClickedOrder& order);
