#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/modes/level_tally.h"
#include "cli/modes/summary.h"
#include "support/row_texts.h"

namespace {

ListRow run(const char* rec, const char* lev, const char* s_m, const char* time,
            std::optional<std::int64_t> modified = std::nullopt) {
    ListRow row = row_of_texts(rec, lev, s_m, time);
    row.modified = modified.value_or(0);
    row.facts_known = modified.has_value();
    return row;
}

// Single- and two-player runs compete apart, s before m on each level; the
// earliest of equal times is the best; a run's group comes back as it is added.
TEST(LevelTally, CountsEachLevelAndPlayerCountWithTheEarliestLowestTime) {
    const std::vector<ListRow> rows = {
        run("0", "Foo.lev", "s", "0:30.00", 50),     run("1", "internal 10", "s", "0:20.00"),
        run("2", "Foo.lev", "m", "0:-2.-28"),        run("3", "internal 2", "s", "not finished", 70),
        run("4", "internal 10", "m", "0:20.00"),     run("5", "internal 2", "s", "1:00.00", 60),
        run("6", "Bar.lev", "s", "not finished"),    run("7", "internal 10", "s", "0:19.99", 40),
        run("8", "internal 10", "s", "0:19.99", 90), run("9", "Foo.lev", "s", "0:-2.-28", 10),
    };
    LevelTally tally;
    std::vector<std::size_t> row_groups;
    std::vector<std::string> added;  // what each run changed: first, best, the best before
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LevelTally::Added a = tally.add(rows[i], i + 100);
        row_groups.push_back(a.group);
        added.push_back(std::string(a.first ? "first" : "") + (a.best ? " best" : "") +
                        (a.previous_best ? " after " + std::to_string(*a.previous_best) : ""));
    }
    // In the order of first runs: Foo s, internal 10 s, Foo m, internal 2 s, internal 10 m, Bar s.
    EXPECT_EQ(row_groups, (std::vector<std::size_t>{0, 1, 2, 3, 4, 3, 5, 1, 1, 0}));
    EXPECT_EQ(added, (std::vector<std::string>{"first best", "first best", "first best", "first",
                                               "first best", " best", "first", " best after 2000",
                                               " after 1999", " best after 3000"}));
    const std::vector<LevelStats>& groups = tally.groups();
    const std::vector<std::size_t> order = tally.level_order();
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 1, 4, 5, 0, 2}));
    const struct {
        const char* level;
        int runs, finished;
        std::size_t first;
        std::optional<std::size_t> best;
        std::int32_t best_time;
        std::optional<std::int64_t> best_modified, last_modified;
    } expected[] = {
        {"internal 2 s", 2, 1, 103, 105, 6000, 60, 70},  {"internal 10 s", 3, 3, 101, 107, 1999, 40, 90},
        {"internal 10 m", 1, 1, 104, 104, 2000, {}, {}}, {"Bar.lev s", 1, 0, 106, {}, 0, {}, {}},
        {"Foo.lev s", 2, 2, 100, 109, -228, 10, 50},     {"Foo.lev m", 1, 1, 102, 102, -228, {}, {}},
    };
    ASSERT_EQ(order.size(), std::size(expected));
    for (std::size_t k = 0; k < order.size(); ++k) {
        const LevelStats& g = groups[order[k]];
        SCOPED_TRACE(expected[k].level);
        EXPECT_EQ(std::string(level_text(g).text) + " " + players_text(g.players), expected[k].level);
        EXPECT_EQ(g.runs, expected[k].runs);
        EXPECT_EQ(g.finished, expected[k].finished);
        EXPECT_EQ(g.first, expected[k].first);
        EXPECT_EQ(g.best, expected[k].best);
        if (g.best) {
            EXPECT_EQ(g.best_time, expected[k].best_time);
        }
        EXPECT_EQ(g.best_modified, expected[k].best_modified);
        EXPECT_EQ(g.last_modified, expected[k].last_modified);
    }
    EXPECT_TRUE(LevelTally{}.level_order().empty());
}

// An external level file that happens to be named like the text of an
// internal level is a level of its own.
TEST(LevelTally, TellsAnExternalNameFromTheInternalLevelItReadsAs) {
    ListRow internal = run("a", "internal 7", "s", "0:10.00");
    ListRow named = run("b", "x", "s", "0:20.00");
    std::snprintf(named.lev_file, sizeof named.lev_file, "internal 7");
    LevelTally tally;
    tally.add(internal, 0);
    tally.add(named, 1);
    ASSERT_EQ(tally.groups().size(), 2u);
    EXPECT_EQ(tally.level_order(), (std::vector<std::size_t>{0, 1}));  // internal levels first
}

// BestRuns keeps one row a level, yet over a run of bests beaten again and
// again, unfinished first runs and tied times, the row it keeps is the
// tally's best, whole, with its pass.
TEST(BestRuns, KeepEachLevelsBestRunWhole) {
    const char* const levels[] = {"internal 2", "Foo.lev", "internal 10", "Bar.lev", "internal 1"};
    const char* const times[] = {"not finished", "0:30.00", "0:20.00", "0:20.00", "0:-1.-50", "1:00.00"};
    std::vector<ListRow> rows;
    BestRuns bests;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "r" + std::to_string(1000 + i).substr(1) + ".rec";
        rows.push_back(
            run(name.c_str(), levels[(i * 7) % 5], i % 3 == 0 ? "m" : "s", times[(i * i + i / 4) % 6]));
        bests.add(rows.back(), static_cast<std::uint32_t>(i % 2));
    }
    const std::vector<LevelStats>& groups = bests.tally().groups();
    EXPECT_EQ(groups.size(), 10u);
    int kept = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(g);
        const BestRuns::Kept* best = bests.best(g);
        ASSERT_EQ(best != nullptr, groups[g].best.has_value());
        if (!best) continue;
        ++kept;
        // The tally's ids count the runs added.
        EXPECT_STREQ(best->row.rec_file, rows[*groups[g].best].rec_file);
        EXPECT_EQ(best->row.time, groups[g].best_time);
        EXPECT_EQ(best->pass, *groups[g].best % 2);
        for (const ListRow& row : rows) {
            const bool of_level = level_text(row).text == std::string(level_text(groups[g]).text) &&
                                  row.players == groups[g].players;
            if (of_level && row.finished) {
                EXPECT_LE(best->row.time, row.time);
            }
        }
    }
    EXPECT_GT(kept, 5);
}

// A finished run on internal level `level` of value time (hundredths), its
// file modified at day (in days since 1970), or undated.
ListRow timed(int level, std::int32_t time, std::optional<std::int64_t> day, bool finished = true) {
    ListRow row =
        run("x.rec", ("internal " + std::to_string(level)).c_str(), "s",
            finished ? "0:00.00" : "not finished", day ? std::optional(*day * 86400) : std::nullopt);
    row.time = finished ? time : 0;
    return row;
}

// The typical time is the median of the ten latest finished runs by their
// file's date, the lower middle of an even number; the time save is it less
// the best of every run, dated or not; an unfinished or undated run is no
// recent finished one.
TEST(LevelTally, TheTypicalTimeIsTheMedianOfTheLatestTenFinishedRuns) {
    LevelTally tally;
    std::size_t id = 0;
    // Three old runs, the ten latest added out of order, an undated best, a
    // later unfinished run.
    for (const auto& [time, day] : {std::pair{1000, 1}, {3000, 2}, {3100, 3}})
        tally.add(timed(3, time, day), id++);
    for (const int k : {7, 2, 9, 0, 4, 1, 8, 3, 6, 5}) tally.add(timed(3, 2000 + 100 * k, 10 + k), id++);
    tally.add(timed(3, 900, std::nullopt), id++);
    tally.add(timed(3, 0, 30, false), id++);
    const LevelStats& level = tally.groups()[0];
    ASSERT_EQ(level.recent.size(), recent_runs_kept);
    for (std::size_t k = 0; k < level.recent.size(); ++k)
        EXPECT_EQ(level.recent[k].time, static_cast<std::int32_t>(2000 + 100 * k)) << k;
    EXPECT_EQ(recent_median(level), 2400);  // of 2000 to 2900: 2400 and 2500 in the middle
    EXPECT_EQ(level.best_time, 900);
    EXPECT_EQ(possible_time_save(level), 1500);
    EXPECT_EQ(level.last_modified, 30 * 86400);

    // Fewer runs: an odd number has its middle; none dated, no median.
    LevelTally few;
    for (const auto& [time, day] : {std::pair{500, 1}, {300, 2}, {400, 2}})
        few.add(timed(4, time, day), id++);
    few.add(timed(5, 700, std::nullopt), id++);
    EXPECT_EQ(recent_median(few.groups()[0]), 400);
    EXPECT_EQ(possible_time_save(few.groups()[0]), 100);
    EXPECT_EQ(recent_median(few.groups()[1]), std::nullopt);
    EXPECT_EQ(possible_time_save(few.groups()[1]), std::nullopt);
}

// What to practise: the largest time saves first, at most five, none where
// nothing is to be saved; and the levels last run eight weeks or more before
// the newest run, the longest ago first; equal ones in the level order.
TEST(LevelTally, PractiseNextIsTheLargestSavesAndTheLevelsLeftAlone) {
    LevelTally tally;
    std::size_t id = 0;
    // Three runs a level, the best the oldest: the median (the middle one)
    // is the typical time, and the last run on day.
    const auto three = [&](int level, std::int32_t best, std::int32_t typical, std::int64_t day) {
        tally.add(timed(level, best, day - 2), id++);
        tally.add(timed(level, typical, day - 1), id++);
        tally.add(timed(level, typical, day), id++);
    };
    three(1, 1000, 1500, 100);        // save 500
    three(2, 1000, 2500, 100);        // save 1500
    three(3, 1000, 1000, 100);        // nothing to save
    three(4, 1000, 1500, 100);        // save 500, after level 1 in the level order
    three(5, 1000, 1100, 100);        // save 100
    three(6, 1000, 1200, 100);        // save 200
    three(7, 1000, 1300, 100);        // save 300: the sixth largest of seven
    three(8, 1000, 1000, 100 - 57);   // last run 57 days before the newest
    three(9, 1000, 1000, 100 - 56);   // 56: eight weeks to the day
    three(10, 1000, 1000, 100 - 55);  // 55: played within the eight weeks
    three(11, 1000, 1000, 100 - 70);
    const PractiseNext next = practise_next(tally);
    const std::vector<LevelStats>& groups = tally.groups();
    std::vector<int> saves, left;
    for (const std::size_t g : next.largest_save) saves.push_back(groups[g].internal);
    for (const std::size_t g : next.not_played) left.push_back(groups[g].internal);
    EXPECT_EQ(saves, (std::vector<int>{2, 1, 4, 7, 6}));
    EXPECT_EQ(left, (std::vector<int>{11, 8, 9}));
}

}  // namespace
