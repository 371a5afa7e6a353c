#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "cli/modes/held_rows.h"

namespace {

// Rows past a block's end, texts past a text block's, paths as long as a
// path can be: each row reads back as added, and what was handed out earlier
// stays where it was while more rows come.
TEST(HeldRows, KeepEveryRowAsAddedWhileTheyGrow) {
    const auto row_number = [](std::size_t i) {
        ListRow row{};
        // Every 1,000th path is as long as a path can be.
        const int width = i % 1000 == 0 ? path_capacity : 12;
        std::snprintf(row.rec_file, sizeof row.rec_file, "%0*zu", width, i);
        std::snprintf(row.lev_file, sizeof row.lev_file, "lev %zu", i % 97);
        row.internal = static_cast<std::int8_t>(i % 7 == 0 ? i % 56 : 0);
        row.players = static_cast<std::int8_t>(i % 2 ? 2 : 1);
        row.three_digits = i % 4 == 0;
        row.finished = i % 11 != 0;
        row.finish_time = row.finished ? static_cast<double>(i) - 3.3 : 0;
        row.time = row.finished ? time_product(row.finish_time, row.three_digits) : 0;
        row.modified = static_cast<std::int64_t>(i) * 7;
        row.size = static_cast<std::int64_t>(i) + 1;
        row.facts_known = i % 3 != 0;
        return row;
    };
    HeldRows held;
    held.add(row_number(0), 0);
    const char* first_path = held[0].rec_file;
    constexpr std::size_t count = 10000;
    for (std::size_t i = 1; i < count; ++i) held.add(row_number(i), static_cast<std::uint32_t>(i % 5));
    ASSERT_EQ(held.size(), count);
    EXPECT_EQ(held[0].rec_file, first_path);
    ListRow back{};
    for (std::size_t i = 0; i < count; ++i) {
        const ListRow want = row_number(i);
        held.get(i, back);
        ASSERT_STREQ(back.rec_file, want.rec_file) << i;
        ASSERT_STREQ(held[i].lev_file, want.lev_file) << i;
        ASSERT_EQ(back.internal, want.internal) << i;
        ASSERT_EQ(back.players, want.players) << i;
        ASSERT_EQ(back.finished, want.finished) << i;
        ASSERT_EQ(back.three_digits, want.three_digits) << i;
        ASSERT_EQ(back.time, want.time) << i;
        ASSERT_EQ(back.modified, want.modified) << i;
        ASSERT_EQ(back.size, want.size) << i;
        ASSERT_EQ(back.facts_known, want.facts_known) << i;
        ASSERT_EQ(back.finish_time, want.finish_time) << i;
        ASSERT_EQ(held.pass(i), i % 5) << i;
    }
    // Handed on in order, each row's room freed behind it: the rows ahead
    // read as added (the sanitizer build sees a freed block read).
    for (std::size_t i = 0; i < count; ++i) {
        held.release_before(i);
        held.get(i, back);
        ASSERT_STREQ(back.rec_file, row_number(i).rec_file) << i;
        ASSERT_STREQ(held[i].lev_file, row_number(i).lev_file) << i;
    }
}

}  // namespace
