/*
 * Stores rows in blocks and gives them back by index or in a sorted order. add copies a row's two
 * texts through keep and its other fields into the next slot, and get copies one row back out. The
 * sorts move no row: they return indexes, which work with get, pass and operator[].
 */
#include "cli/held_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Copies text and its NUL, where it can always end: into room of capacity + 1.
void copy_text(char* room, std::size_t capacity, const char* text) {
    // A longer text is cut to its first capacity bytes, and its NUL then takes the last byte of
    // the room.
    const std::size_t n = std::min(std::strlen(text), capacity);
    std::memcpy(room, text, n);
    room[n] = '\0';
}

}  // namespace

// A text longer than a block gets a block of its own.
const char* HeldRows::keep(const char* text) {
    const std::size_t n = std::strlen(text) + 1;
    // n counts the NUL, so it is at least 1 and the first text opens a block even though
    // text_left_ starts at 0. Room left in the old block is given up: with 10 bytes left, a text
    // of 12 opens a new block.
    if (n > text_left_) {
        const std::size_t room = std::max(n, text_block_size);
        text_blocks_.emplace_back(new char[room]);
        text_free_ = text_blocks_.back().get();
        text_left_ = room;
    }
    char* kept = text_free_;
    std::memcpy(kept, text, n);
    text_free_ += n;
    text_left_ -= n;
    return kept;
}

void HeldRows::add(const ListRow& row, std::uint32_t pass) {
    // Row 4096 opens the second block and takes its slot 0, just where at() looks for it.
    if (size_ % rows_per_block == 0) blocks_.emplace_back(new Held[rows_per_block]);
    Held& held = blocks_.back()[size_ % rows_per_block];
    held.row.rec_file = keep(row.rec_file);
    held.row.lev_file = keep(row.lev_file);
    held.row.internal = row.internal;
    held.row.players = row.players;
    held.row.finished = row.finished;
    held.row.three_digits = row.three_digits;
    held.row.time = row.time;
    held.row.facts_known = row.facts_known;
    held.row.finish_time = row.finish_time;
    held.row.modified = row.modified;
    held.row.size = row.size;
    held.pass = pass;
    ++size_;
}

// Writes only the fields a HeldRow has; any other field of row keeps its value.
void HeldRows::get(std::size_t i, ListRow& row) const {
    const HeldRow& held = (*this)[i];
    copy_text(row.rec_file, path_capacity, held.rec_file);
    copy_text(row.lev_file, level_text_capacity, held.lev_file);
    row.internal = held.internal;
    row.players = held.players;
    row.finished = held.finished;
    row.three_digits = held.three_digits;
    row.time = held.time;
    row.facts_known = held.facts_known;
    row.finish_time = held.finish_time;
    row.modified = held.modified;
    row.size = held.size;
}

std::vector<std::size_t> HeldRows::by_column(SortColumn column, bool reverse) const {
    ClickedOrder order;
    order.keys[0] = {column, reverse};
    order.count = 1;
    return sorted_rows(size(), order, [this](std::size_t i) { return row_keys((*this)[i]); });
}

std::vector<std::size_t> HeldRows::by_date(bool reverse) const {
    // The times side by side, not read from rows scattered over the heap at
    // every comparison; the index settles ties, which keeps the order stable.
    std::vector<std::pair<std::int64_t, std::size_t>> keys(size_);
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = {(*this)[i].modified, i};
    // Times 5, 9, 5 give the order 0, 2, 1, and 1, 0, 2 with reverse: ties stay in index order
    // both ways.
    std::sort(keys.begin(), keys.end(), [reverse](const auto& a, const auto& b) {
        if (a.first != b.first) return reverse ? a.first > b.first : a.first < b.first;
        return a.second < b.second;
    });
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = keys[i].second;
    return order;
}
