#include "cli/modes/held_rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Copies text and its NUL, where it can always end: into room of capacity + 1.
void copy_text(char* room, std::size_t capacity, const char* text) {
    const std::size_t n = std::min(std::strlen(text), capacity);
    std::memcpy(room, text, n);
    room[n] = '\0';
}

}  // namespace

std::uint32_t HeldRows::keep(const char* text) {
    // A name fits a block many times over: path_capacity is far below it.
    const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(path_capacity)) + 1;
    const std::size_t units = (n + text_unit - 1) / text_unit;
    constexpr std::size_t units_per_block = text_block_size / text_unit;
    if (text_used_ + units * text_unit > text_block_size) {
        if (text_blocks_.size() >= (std::size_t{1} << 32) / units_per_block) throw std::bad_alloc();
        text_blocks_.emplace_back(new char[text_block_size]);
        text_used_ = 0;
    }
    char* kept = text_blocks_.back().get() + text_used_;
    std::memcpy(kept, text, n - 1);
    kept[n - 1] = '\0';
    const std::size_t place = (text_blocks_.size() - 1) * units_per_block + text_used_ / text_unit;
    text_used_ += units * text_unit;
    return static_cast<std::uint32_t>(place);
}

const char* HeldRows::text(std::uint32_t place) const {
    constexpr std::size_t units_per_block = text_block_size / text_unit;
    return text_blocks_[place / units_per_block].get() + place % units_per_block * text_unit;
}

void HeldRows::add(const ListRow& row, std::uint32_t pass) {
    if (size_ == UINT32_MAX) throw std::bad_alloc();  // the sorts count rows in 32 bits
    if (size_ % rows_per_block == 0) blocks_.emplace_back(new Held[rows_per_block]);
    Held& held = blocks_.back()[size_ % rows_per_block];
    held.rec_file = keep(row.rec_file);
    held.lev_file = keep(row.lev_file);
    held.pass = pass;
    held.internal = row.internal;
    held.flags = static_cast<std::uint8_t>(
        (row.players == 2 ? two_players : 0) | (row.finished ? finished : 0) |
        (row.three_digits ? three_digits : 0) | (row.facts_known ? facts_known : 0));
    held.finish_time = row.finish_time;
    held.modified = row.modified;
    held.size = row.size;
    ++size_;
}

void HeldRows::release_before(std::size_t i) {
    if (i >= size_) return;
    // Names are kept in the order of their rows: row i's first is in the
    // first text block a row from i on still reads.
    constexpr std::size_t units_per_block = text_block_size / text_unit;
    const std::size_t text_block = at(i).rec_file / units_per_block;
    for (; released_text_blocks_ < text_block; ++released_text_blocks_)
        text_blocks_[released_text_blocks_].reset();
    for (; released_blocks_ < i / rows_per_block; ++released_blocks_) blocks_[released_blocks_].reset();
}

HeldRow HeldRows::operator[](std::size_t i) const {
    const Held& held = at(i);
    const bool done = (held.flags & finished) != 0;
    const bool thousandths = (held.flags & three_digits) != 0;
    return {text(held.rec_file),
            text(held.lev_file),
            held.internal,
            static_cast<std::int8_t>(held.flags & two_players ? 2 : 1),
            done,
            thousandths,
            (held.flags & facts_known) != 0,
            done ? time_product(held.finish_time, thousandths) : 0,
            held.finish_time,
            held.modified,
            held.size};
}

void HeldRows::get(std::size_t i, ListRow& row) const {
    const HeldRow held = (*this)[i];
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

std::vector<std::uint32_t> HeldRows::by_column(SortColumn column, bool reverse) const {
    // Indexes alone, each row's key made at each comparison: a copy of the
    // keys would double what a million held rows take. The index settles
    // equal keys, which keeps the order stable without a stable sort's buffer.
    std::vector<std::uint32_t> order(size_);
    for (std::size_t i = 0; i < size_; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [this, column, reverse](std::uint32_t a, std::uint32_t b) {
        const HeldRow x = (*this)[a], y = (*this)[b];
        const int c = compare_keys(column, sort_key(column, row_keys(x)), sort_key(column, row_keys(y)));
        if (c != 0) return reverse ? c > 0 : c < 0;
        return a < b;
    });
    return order;
}

std::vector<std::uint32_t> HeldRows::by_date(bool reverse) const {
    std::vector<std::uint32_t> order(size_);
    for (std::size_t i = 0; i < size_; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [this, reverse](std::uint32_t a, std::uint32_t b) {
        const std::int64_t x = at(a).modified, y = at(b).modified;
        if (x != y) return reverse ? x > y : x < y;
        return a < b;
    });
    return order;
}
