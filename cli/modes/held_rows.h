// cli/modes/held_rows: the rows --sort, --history, --report and the table hold
// until the last pass has ended, 40 bytes a row beside its two names: a
// year of runs is a hundred thousand rows, and a few players keep millions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "listing/list_row.h"
#include "listing/row_order.h"

// A held row as it is read: a ListRow's fields under the same names, its
// names kept by the HeldRows that hold it.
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
    // Row i as it was added; its names stay where they are while rows are added.
    HeldRow operator[](std::size_t i) const;
    // Row i as a ListRow, for those who print one.
    void get(std::size_t i, ListRow& row) const;
    std::uint32_t pass(std::size_t i) const { return at(i).pass; }
    // Frees the room of the rows before i, which are not read again: a holder
    // that hands its rows on in order to one that holds them too holds them
    // once, not twice.
    void release_before(std::size_t i);

    // Indexes in --sort's order: by column, or by modification time (newest
    // last); descending with reverse. Equal rows keep their order either way.
    std::vector<std::uint32_t> by_column(SortColumn column, bool reverse) const;
    std::vector<std::uint32_t> by_date(bool reverse) const;

private:
    // A row as kept: its names as the places of their texts, the time as the
    // finish event's, which the shown time is made from.
    struct Held {
        std::uint32_t rec_file, lev_file;
        std::uint32_t pass;
        std::int8_t internal;
        std::uint8_t flags;
        double finish_time;
        std::int64_t modified, size;
    };
    static_assert(sizeof(Held) <= 40, "a held row takes 40 bytes beside its names");
    enum Flag : std::uint8_t { two_players = 1, finished = 2, three_digits = 4, facts_known = 8 };

    // Rows and texts in blocks that never move: growing copies nothing and
    // touches no page twice, which a year of runs would feel. A text's place
    // counts 4-byte units, which reach 16 GiB of names: hundreds of millions
    // of runs, more than the rows beside them leave room for.
    static constexpr std::size_t rows_per_block = 4096;
    static constexpr std::size_t text_block_size = 65536;
    static constexpr std::size_t text_unit = 4;

    const Held& at(std::size_t i) const { return blocks_[i / rows_per_block][i % rows_per_block]; }
    std::uint32_t keep(const char* text);
    const char* text(std::uint32_t place) const;

    std::vector<std::unique_ptr<Held[]>> blocks_;
    std::size_t size_ = 0;
    std::vector<std::unique_ptr<char[]>> text_blocks_;
    std::size_t text_used_ = text_block_size;  // in the last text block
    std::size_t released_blocks_ = 0, released_text_blocks_ = 0;
};
