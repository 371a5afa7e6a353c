// Dates in the local time zone, across its changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "cli/local_time.h"
#include "support/cli_run.h"
namespace {

// A date is the local day, whatever its length: 2026-03-29 has 23 hours in
// test_zone, from 23:00 UTC the day before to 21:59:59 UTC.
TEST(CliDates, ADateIsItsLocalDayAcrossTheChangeToSummerTime) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    const std::pair<const char*, std::int64_t> runs[] = {{"before", 1774738799},  // 2026-03-28 23:59:59 CET
                                                         {"first", 1774738800},   // 2026-03-29 00:00 CET
                                                         {"last", 1774821599},    // 2026-03-29 23:59:59 CEST
                                                         {"after", 1774821600}};  // 2026-03-30 00:00 CEST
    for (const auto& [name, seconds] : runs) {
        const fs::path path = dir.path() / "rec" / (std::string(name) + ".rec");
        write_file(path, single_player(on_level("QWQUU001.LEV", 12)));
        set_modified(path, seconds);
    }
    EXPECT_EQ(cli(dir, "--format table --sort date --since 2026-03-29 --until 2026-03-29").out,
              "rec file   lev file    s/m  time     date\n"
              "first.rec  internal 1  s    0:27.47  2026-03-29 00:00\n"
              "last.rec   internal 1  s    0:27.47  2026-03-29 23:59\n");
    EXPECT_EQ(cli(dir, "--format table --sort date --until '2026-03-28 23:59'").out,
              "rec file    lev file    s/m  time     date\n"
              "before.rec  internal 1  s    0:27.47  2026-03-28 23:59\n");
    EXPECT_EQ(cli(dir, "--format table --since '2026-03-30 00:00:00'").out,
              "rec file   lev file    s/m  time     date\n"
              "after.rec  internal 1  s    0:27.47  2026-03-30 00:00\n");
    // In another zone the same files fall on other days.
    const std::string utc = "TZ=UTC0 '" CLOCKR_CLI "'";
    EXPECT_EQ(cli(dir, "--sort date --since 2026-03-29 --until 2026-03-29", utc).out,
              "last.rec      internal 1    s   0:27.47\n"
              "after.rec     internal 1    s   0:27.47\n");
}

// A local time the clocks skip (02:00 to 02:59 on 2026-03-29 in test_zone) is
// the moment they jumped; one they repeat (02:00 to 02:59 on 2026-10-25) is
// its first moment: the same on every C library.
TEST(CliDates, ASkippedOrRepeatedLocalTimeIsItsFirstMomentOrLater) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    constexpr std::int64_t jump = 1774746000;  // 2026-03-29 01:00 UTC: 02:00 CET is 03:00 CEST
    constexpr std::int64_t back = 1792890000;  // 2026-10-25 01:00 UTC: 03:00 CEST is 02:00 CET
    const std::pair<const char*, std::int64_t> runs[] = {{"a_before_jump", jump - 1},  // 01:59:59 CET
                                                         {"b_at_jump", jump},          // 03:00 CEST
                                                         {"c_summer", back - 1801},    // 02:29:59 CEST
                                                         {"d_summer", back - 1800},    // 02:30 CEST
                                                         {"e_winter", back + 1800}};   // 02:30 CET
    for (const auto& [name, seconds] : runs) {
        const fs::path path = dir.path() / "rec" / (std::string(name) + ".rec");
        write_file(path, single_player(on_level("QWQUU001.LEV", 12)));
        set_modified(path, seconds);
    }
    const struct {
        const char* options;
        const char* kept;
    } cases[] = {
        {"--until 2026-03-29T01:59", "a_before_jump.rec\n"},
        {"--until 2026-03-29T02:30", "a_before_jump.rec\n"},
        {"--since 2026-03-29T02:30 --until 2026-03-29T03:00", "b_at_jump.rec\n"},
        {"--since '2026-03-29 02:00:00' --until 2026-03-29", "b_at_jump.rec\n"},
        {"--since 2026-10-25T02:30 --until 2026-10-25T02:30", "d_summer.rec\n"},
        {"--since 2026-10-25T02:30:00 --until 2026-10-25", "d_summer.rec\ne_winter.rec\n"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(dir, std::string("--sort date --format csv ") + c.options);
        EXPECT_EQ(r.status, 0) << c.options << r.err;
        std::string kept;
        for (const std::string& line : lines_of(r.out))
            if (line.rfind("rec file", 0) != 0) kept += line.substr(0, line.find(',')) + "\n";
        EXPECT_EQ(kept, c.kept) << c.options;
    }
}

// A zone half an hour off UTC whose summer time starts at 02:15: the change
// falls inside an hour of UTC, whose rows must each get their own offset; the
// hours around it one offset for all their rows.
TEST(CliDates, EachRowHasTheOffsetOfItsMomentWhereItChangesMidHour) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    constexpr std::int64_t march_28th = 1774656000;  // 2026-03-28 00:00 UTC
    const std::pair<const char*, std::int64_t> runs[] = {
        {"a", march_28th + 19 * 3600 + 30 * 60},       // 01:00 standard time
        {"b", march_28th + 19 * 3600 + 59 * 60 + 59},  // 01:29
        {"c", march_28th + 20 * 3600},                 // 01:30
        {"d", march_28th + 20 * 3600 + 44 * 60 + 59},  // 02:14, the last standard second
        {"e", march_28th + 20 * 3600 + 45 * 60},       // 03:15, summer time
        {"f", march_28th + 20 * 3600 + 59 * 60 + 59},  // 03:29
        {"g", march_28th + 21 * 3600},                 // 03:30
        {"h", march_28th + 21 * 3600 + 30 * 60}};      // 04:00
    for (const auto& [name, seconds] : runs) {
        const fs::path path = dir.path() / "rec" / (std::string(name) + ".rec");
        write_file(path, single_player(on_level("QWQUU001.LEV", 12)));
        set_modified(path, seconds);
    }
    const std::string zone = "TZ='AAA-5:30BBB,M3.5.0/2:15,M10.5.0/3' '" CLOCKR_CLI "'";
    EXPECT_EQ(cli(dir, "--format table", zone).out,
              "rec file  lev file    s/m  time     date\n"
              "a.rec     internal 1  s    0:27.47  2026-03-29 01:00\n"
              "b.rec     internal 1  s    0:27.47  2026-03-29 01:29\n"
              "c.rec     internal 1  s    0:27.47  2026-03-29 01:30\n"
              "d.rec     internal 1  s    0:27.47  2026-03-29 02:14\n"
              "e.rec     internal 1  s    0:27.47  2026-03-29 03:15\n"
              "f.rec     internal 1  s    0:27.47  2026-03-29 03:29\n"
              "g.rec     internal 1  s    0:27.47  2026-03-29 03:30\n"
              "h.rec     internal 1  s    0:27.47  2026-03-29 04:00\n");
}

// The calendar periods in test_zone, from a Wednesday of the week the
// clocks went forward and from early January: weeks begin on Monday, a
// month's end carries into the next year, and a week with the change to
// summer time has 167 hours.
TEST(CliDates, APeriodIsItsLocalDaysFromTheFirstSecondThroughTheLast) {
    const char* const saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    setenv("TZ", test_zone, 1);
    tzset();
    constexpr std::int64_t april_1st = 1775030400;    // Wednesday 2026-04-01 10:00 CEST
    constexpr std::int64_t january_5th = 1799146800;  // Tuesday 2027-01-05 12:00 CET
    struct Case {
        const char* when;
        std::int64_t now;
        std::optional<std::int64_t> since, until;
    };
    const Case cases[] = {
        {"this-week", april_1st, 1774821600, 1775426399},     // Monday 03-30 to Sunday 04-05
        {"last-week", april_1st, 1774220400, 1774821599},     // Monday 03-23 CET to Sunday 03-29 CEST
        {"this-month", april_1st, 1774994400, 1777586399},    // April
        {"last-month", april_1st, 1772319600, 1774994399},    // March, into summer time
        {"2026-11", april_1st, 1793487600, 1796079599},       // a month named, back in winter time
        {"2026-12", april_1st, 1796079600, 1798757999},       // through the year's last second
        {"last-month", january_5th, 1796079600, 1798757999},  // December, the year before
        {"last-week", january_5th, 1798412400, 1799017199},   // across the new year
        {"2026-13", april_1st, std::nullopt, std::nullopt},
        {"2026-00", april_1st, std::nullopt, std::nullopt},
        {"2026-1", april_1st, std::nullopt, std::nullopt},
        {"month", april_1st, std::nullopt, std::nullopt},
        {"1m", april_1st, std::nullopt, std::nullopt},
        {"last month", april_1st, std::nullopt, std::nullopt},
        {"this-year", april_1st, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.when) + " from " + std::to_string(c.now));
        EXPECT_EQ(parse_when(c.when, Bound::Since, c.now), c.since);
        EXPECT_EQ(parse_when(c.when, Bound::Until, c.now), c.until);
    }
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A period and the runs it keeps, and a wrong one named with the forms.
TEST_F(CliRuns, SinceAndUntilTakeAMonth) {
    EXPECT_EQ(cli(dir, "--since 2026-03 --until 2026-03 rec/a.rec rec/b.rec").out,
              std::string(line_a) + line_b);
    EXPECT_EQ(cli(dir, "--until 2026-02 --best").out, "");
    EXPECT_EQ(cli(dir, "--since 2026-04").out, "");
    const CliRun wrong = cli(dir, "--since 2026-3");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("'2026-3' is no date, time, period or age; expects "), std::string::npos)
        << wrong.err;
    EXPECT_NE(wrong.err.find("this-week, last-week, this-month or last-month"), std::string::npos);
}

}  // namespace
