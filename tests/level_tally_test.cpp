#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/modes/level_tally.h"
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

}  // namespace
