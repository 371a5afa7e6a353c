// cli/held_rows: the rows --sort, --history and --report hold until the last
// pass has ended, each in the room its texts take, not in a ListRow's room
// for the longest path: a year of runs is a hundred thousand rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "listing/listing.h"
#include "listing/row_order.h"

// A held row: a ListRow's fields under the same names, its names kept by
// the HeldRows that hold it.
struct HeldRow {
    const char* rec_file;
    const char* lev_file;
    std::int8_t internal, players;
    bool finished, three_digits, facts_known;
    std::int32_t time;
    double finish_time;
    std::int64_t modified, size;
};

inline LevelText level_text(const HeldRow& row) { return level_text(row.internal, row.lev_file); }
inline TimeText time_text(const HeldRow& row) { return time_text(row.finished, row.time, row.three_digits); }

class HeldRows {
public:
    void add(const ListRow& row, std::uint32_t pass);
    std::size_t size() const { return size_; }
    // Row i as it was added; it and its texts stay where they are while rows are added.
    const HeldRow& operator[](std::size_t i) const { return at(i).row; }
    // Row i as a ListRow, for those who print one.
    void get(std::size_t i, ListRow& row) const;
    std::uint32_t pass(std::size_t i) const { return at(i).pass; }

    // Indexes in --sort's order: by column, or by modification time (newest
    // last); descending with reverse. Equal rows keep their order either way.
    std::vector<std::size_t> by_column(SortColumn column, bool reverse) const;
    std::vector<std::size_t> by_date(bool reverse) const;

private:
    struct Held {
        HeldRow row;
        std::uint32_t pass;
    };
    // Rows and texts in blocks that never move: growing copies nothing and
    // touches no page twice, which a year of runs would feel.
    static constexpr std::size_t rows_per_block = 4096;
    static constexpr std::size_t text_block_size = 65536;

    const Held& at(std::size_t i) const { return blocks_[i / rows_per_block][i % rows_per_block]; }
    const char* keep(const char* text);

    std::vector<std::unique_ptr<Held[]>> blocks_;
    std::size_t size_ = 0;
    std::vector<std::unique_ptr<char[]>> text_blocks_;
    char* text_free_ = nullptr;  // the room left in the last text block
    std::size_t text_left_ = 0;
};
