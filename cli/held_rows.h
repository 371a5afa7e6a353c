// cli/held_rows: the rows --sort holds until the last pass has ended, each in
// the room its texts take, not in a ListRow's room for the longest path: a
// year of runs is a hundred thousand rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "listing/row_order.h"

class HeldRows {
public:
    void add(const ListRow& row, std::uint32_t pass);
    std::size_t size() const { return rows_.size(); }
    // Row i as it was added.
    void get(std::size_t i, ListRow& row) const;
    std::uint32_t pass(std::size_t i) const { return rows_[i].pass; }
    // Row i's text in column; valid until the next add.
    const char* text(std::size_t i, SortColumn column) const;

    // Indexes in --sort's order: by column, or by modification time (newest
    // last); descending with reverse. Equal rows keep their order either way.
    std::vector<std::size_t> by_column(SortColumn column, bool reverse, bool three_digits) const;
    std::vector<std::size_t> by_date(bool reverse) const;

private:
    struct Held {
        std::size_t rec_file, lev_file, time;  // where each text starts in texts_
        char s_m[s_m_text_capacity + 1];
        bool finished, facts_known;
        double finish_time;
        std::int64_t modified, size;
        std::uint32_t pass;
    };
    std::vector<Held> rows_;
    std::string texts_;  // the texts one after the other, each ending in NUL
};
