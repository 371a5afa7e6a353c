#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/modes/history.h"
#include "support/row_texts.h"

namespace {

// A row as a pass gives it, with its file's modification time where known.
ListRow history_row(const char* lev, const char* s_m, const char* time,
                    std::optional<std::int64_t> modified) {
    ListRow row = row_of_texts("x.rec", lev, s_m, time);
    row.modified = modified.value_or(0);
    row.facts_known = modified.has_value();
    return row;
}

HeldRows held(const std::vector<ListRow>& rows) {
    HeldRows kept;
    for (const ListRow& row : rows) kept.add(row, 0);
    return kept;
}

// The history in one line: "lev s/m: row<-previous best, ...; ...", "-" for none.
std::string history_text(const std::vector<LevelHistory>& history) {
    std::string text;
    for (const LevelHistory& level : history) {
        text += (text.empty() ? "" : "; ") + std::string(level_text(level.level).text) + " " +
                players_text(level.level.players) + ":";
        for (const Improvement& i : level.improvements)
            text += std::string(&i == &level.improvements[0] ? " " : ", ") + std::to_string(i.row) + "<-" +
                    (i.previous_best ? std::to_string(*i.previous_best) : std::string("-"));
    }
    return text;
}

// The runs that lowered each best, by modification time (ties in row order),
// levels and s/m in --best's order; equal to the best is no improvement; a
// window shows only its own improvements, measured against every earlier run.
TEST(PersonalBestHistory, FollowsTheModificationTimesPerLevelAndPlayerCount) {
    const std::vector<ListRow> rows = {
        history_row("internal 10", "s", "0:30.00", 300),       // 0
        history_row("internal 10", "s", "0:40.00", 100),       // 1: the first run
        history_row("internal 10", "m", "0:50.00", 200),       // 2: two-player, apart
        history_row("internal 10", "s", "0:30.00", 400),       // 3: equal to the best
        history_row("internal 2", "s", "not finished", 50),    // 4
        history_row("internal 2", "s", "1:00.00", 500),        // 5
        history_row("Foo.lev", "s", "0:20.00", 600),           // 6
        history_row("Foo.lev", "s", "0:10.00", 600),           // 7: same time, later in rows
        history_row("Foo.lev", "s", "0:15.00", 600),           // 8
        history_row("Bar.lev", "s", "0:01.00", std::nullopt),  // 9: time unknown
        history_row("Bar.lev", "s", "0:05.00", 700),           // 10
        history_row("internal 10", "s", "0:29.99", 800),       // 11
        history_row("Bar.lev", "s", "0:-2.-28", 900),          // 12: a negative time is a time
    };
    const struct {
        TimeWindow window;
        bool three_digits;
        const char* history;
    } cases[] = {
        {{},
         false,
         "internal 2 s: 5<--; internal 10 s: 1<--, 0<-4000, 11<-3000; internal 10 m: 2<--; Bar.lev s: "
         "10<--, 12<-500; Foo.lev s: 6<--, 7<-2000"},
        // Values in thousandths from texts in thousandths.
        {{},
         true,
         "internal 2 s: 5<--; internal 10 s: 1<--, 0<-40000, 11<-30000; internal 10 m: 2<--; Bar.lev s: "
         "10<--, 12<-5000; Foo.lev s: 6<--, 7<-20000"},
        // The earlier runs count towards the previous best, and levels without an
        // improvement in the window are left out.
        {{300, 800},
         false,
         "internal 2 s: 5<--; internal 10 s: 0<-4000, 11<-3000; Bar.lev s: 10<--; "
         "Foo.lev s: 6<--, 7<-2000"},
        {{801, std::nullopt}, false, "Bar.lev s: 12<-500"},
        {{std::nullopt, 299}, false, "internal 10 s: 1<--; internal 10 m: 2<--"},
        {{901, std::nullopt}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.history);
        std::vector<ListRow> given = rows;
        // The same times in thousandths: each text with a 0 more.
        if (c.three_digits)
            for (ListRow& row : given) {
                if (!row.finished) continue;
                const std::string time = std::string(time_text(row).text) + "0";
                const ListRow again = row_of_texts("x.rec", "L", "s", time.c_str(), true);
                row.three_digits = true;
                row.time = again.time;
                row.finish_time = again.finish_time;
            }
        EXPECT_EQ(history_text(personal_best_history(held(given), c.window)), c.history);
    }
    EXPECT_EQ(personal_best_history(HeldRows{}).size(), 0u);
}

// The level's group counts every row given, in the window or not.
TEST(PersonalBestHistory, KeepsTheLevelsGroup) {
    const std::vector<ListRow> rows = {
        history_row("Foo.lev", "s", "0:20.00", 100),
        history_row("Foo.lev", "s", "not finished", 200),
        history_row("Foo.lev", "s", "0:10.00", 300),
    };
    const std::vector<LevelHistory> history = personal_best_history(held(rows), {250, std::nullopt});
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].level.first, 0u);
    EXPECT_EQ(history[0].level.runs, 3);
    EXPECT_EQ(history[0].level.finished, 2);
    EXPECT_EQ(history[0].level.best, 2u);
}

}  // namespace
