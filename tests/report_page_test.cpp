#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/page/html.h"
#include "cli/page/page_file.h"
#include "cli/page/report_page.h"
#include "support/rec_writer.h"
#include "support/report_faults.h"
#include "support/row_texts.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// 2026-03-01 12:00 in the zone below, and a day and an hour.
constexpr std::int64_t march_1st_noon = 1772362800;
constexpr std::int64_t day = 86400, hour = 3600;

// The page's dates are local: every test here runs in CET with its summer
// time, as the command line's tests do.
class ReportPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// A run as the pass lists it; time is its text.
ListRow run(const char* rec, const char* lev, const char* s_m, const char* time, std::int64_t modified,
            bool three_digits = false) {
    ListRow row = row_of_texts(rec, lev, s_m, time, three_digits);
    row.modified = modified;
    row.facts_known = true;
    return row;
}

HeldRows held(const std::vector<ListRow>& rows) {
    HeldRows kept;
    for (const ListRow& row : rows) kept.add(row, 0);
    return kept;
}

std::string page_of(const std::vector<ListRow>& rows, bool three_digits = false) {
    return report_page({held(rows), three_digits, "rec/*.rec", "", {}});
}

// The table row that begins with first_cell, up to its end.
std::string row_of(const std::string& page, const std::string& first_cell) {
    const std::size_t at = page.find("<tr><td>" + first_cell + "</td>");
    if (at == std::string::npos) return "(no row " + first_cell + ")";
    return page.substr(at, page.find("</tr>", at) + 5 - at);
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(HtmlName, ShowsEveryNameAsTheTextItIs) {
    const std::pair<const char*, const char*> cases[] = {
        {"<b>&.rec", "&lt;b&gt;&amp;.rec"},
        {"\"it's\".rec", "&quot;it&#39;s&quot;.rec"},
        {"c\xe9.rec", "c\xc3\xa9.rec"},                      // Latin-1, as JSON reads it
        {"\xc3\xa9t\xc3\xa9.rec", "\xc3\xa9t\xc3\xa9.rec"},  // already UTF-8
        {"a\nb\x01\x7f.rec",
         "a\xe2\x90\x8a"
         "b\xe2\x90\x81\xe2\x90\xa1.rec"},  // controls as their pictures
        {"&amp;", "&amp;amp;"},
    };
    for (const auto& [name, html] : cases) EXPECT_EQ(html_name(name), html) << name;
}

// The headline's totals and the table of the 55 internal levels, from --summary's numbers.
TEST_F(ReportPage, HeadlineAndLevelsGiveTheBestTimesAndTheirCounts) {
    const std::vector<ListRow> rows = {
        run("a.rec", "internal 1", "s", "0:27.47", march_1st_noon),
        run("b.rec", "internal 1", "s", "0:20.00", march_1st_noon + 2 * day),
        run("slow.rec", "internal 1", "s", "0:31.00", march_1st_noon + 3 * day),
        run("c.rec", "internal 2", "s", "not finished", march_1st_noon),
        run("d.rec", "internal 7", "m", "1:00.00", march_1st_noon + day),
        run("<b>&.rec", "Foo.lev", "s", "0:05.00", march_1st_noon),
    };
    const std::string page = page_of(rows);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=en>", 0), 0u);
    EXPECT_NE(page.find("<p class=sel>6 runs in rec/*.rec, 2026-03-01 to 2026-03-04</p>"), std::string::npos);
    // Each player count's total where it has an internal run.
    EXPECT_NE(page.find("<h3>single-player</h3><div><b>1 <small>of 55</small></b><span>internal levels "
                        "finished</span></div><div><b>0:20.00</b>"),
              std::string::npos);
    EXPECT_NE(page.find("<h3>two-player</h3><div><b>1 <small>of 55</small></b><span>internal levels "
                        "finished</span></div><div><b>1:00.00</b>"),
              std::string::npos);
    // Single-player cells, then two-player ones; levels without a finished run marked.
    EXPECT_EQ(row_of(page, "internal 1"),
              "<tr><td>internal 1</td><td class=\"n first\">0:20.00</td><td>2026-03-03</td><td>b.rec</td>"
              "<td class=n>3</td><td class=n>3</td><td class=\"miss first\" colspan=3>no run</td>"
              "<td class=n>0</td><td class=n>0</td></tr>");
    EXPECT_EQ(row_of(page, "internal 2"),
              "<tr><td>internal 2</td><td class=\"miss first\" colspan=3>no finished run</td><td "
              "class=n>1</td><td class=n>0</td><td class=\"miss first\" colspan=3>no run</td><td "
              "class=n>0</td><td class=n>0</td></tr>");
    EXPECT_NE(row_of(page, "internal 7")
                  .find("<td class=\"n first\">1:00.00</td><td>2026-03-02</td><td>d.rec</td>"),
              std::string::npos);
    for (int level = 1; level <= 55; ++level)
        EXPECT_NE(page.find("<tr><td>internal " + std::to_string(level) + "</td>"), std::string::npos)
            << level;
    // The external level, its rec file's name as text.
    EXPECT_EQ(row_of(page, "Foo.lev"),
              "<tr><td>Foo.lev</td><td>s</td><td class=\"n first\">0:05.00</td><td>2026-03-01</td>"
              "<td>&lt;b&gt;&amp;.rec</td><td class=n>1</td><td class=n>1</td></tr>");
    EXPECT_EQ(page.find("<b>&"), std::string::npos);

    // Single-player alone: no two-player columns or total.
    const std::string single = page_of({rows[0], rows[3]});
    EXPECT_EQ(single.find("two-player"), std::string::npos);
    EXPECT_EQ(row_of(single, "internal 1"),
              "<tr><td>internal 1</td><td class=\"n first\">0:27.47</td><td>2026-03-01</td><td>a.rec</td>"
              "<td class=n>1</td><td class=n>1</td></tr>");
    // Thousandths: the texts as the rows have them, the sum in thousandths.
    const std::string three = page_of({run("a.rec", "internal 1", "s", "0:27.472", march_1st_noon, true),
                                       run("b.rec", "internal 2", "s", "0:01.001", march_1st_noon, true)},
                                      true);
    EXPECT_NE(three.find("<b>0:28.473</b>"), std::string::npos);
}

// Under the headline, what changed: over the four weeks up to the latest run,
// or over the window where it has a start; like with like, a level first
// finished in it apart.
TEST_F(ReportPage, HeadlineSaysWhatChangedInTheLastFourWeeksOrTheWindow) {
    const std::vector<ListRow> rows = {
        run("old.rec", "internal 1", "s", "0:30.00", march_1st_noon - 60 * day),
        run("new.rec", "internal 1", "s", "0:28.00", march_1st_noon - 10 * day),
        run("first.rec", "internal 2", "s", "0:45.00", march_1st_noon - 5 * day),
        run("last.rec", "internal 1", "s", "0:31.00", march_1st_noon),
    };
    EXPECT_EQ(count_of(page_of(rows),
                       "<p class=changed><b>single-player</b>, in the 4 weeks to 2026-03-01: 1 new best "
                       "on 1 level, -0:02.00; 1 level finished for the first time</p>"),
              1u);
    const TimeWindow window{march_1st_noon - 7 * day, std::nullopt};
    EXPECT_EQ(
        count_of(report_page({held(rows), false, "rec/*.rec", "--since 1w", window}),
                 "<p class=changed><b>single-player</b>, from 2026-02-22 to 2026-03-01: 0 new bests on 0 "
                 "levels, 0:00.00; 1 level finished for the first time</p>"),
        1u);
}

TEST_F(ReportPage, WithoutInternalRunsItSaysSoAndDrawsNothing) {
    for (const std::vector<ListRow>& rows :
         {std::vector<ListRow>{},
          std::vector<ListRow>{run("a.rec", "Foo.lev", "s", "0:05.00", march_1st_noon)},
          std::vector<ListRow>{run("a.rec", "internal 3", "s", "not finished", march_1st_noon)}}) {
        const std::string page = page_of(rows);
        EXPECT_EQ(page.find("<svg"), std::string::npos);
        EXPECT_NE(page.find("No finished run on an internal level"), std::string::npos);
        EXPECT_EQ(page.find("</html>\n"), page.size() - 8);
    }
    EXPECT_NE(page_of({}).find("No run on an internal level."), std::string::npos);
    EXPECT_NE(page_of({}).find("No run on an external level."), std::string::npos);
}

// The charts' points: after each local day with runs, the levels finished
// and the sum of their best times so far, whatever order the rows came in.
TEST_F(ReportPage, ChartsGiveTheTotalsAfterEachLocalDayWithRuns) {
    // 2026-03-28 23:30 and 2026-03-29 00:30 are two days; the clocks move
    // forward in the night of the 29th, which is a day of 23 hours.
    constexpr std::int64_t march_28th_2330 = march_1st_noon + 27 * day + 11 * hour + 30 * 60;
    const std::vector<ListRow> rows = {
        run("late.rec", "internal 3", "s", "0:15.00", march_28th_2330 + hour + 24 * hour),  // 03-30 00:30
        run("a.rec", "internal 1", "s", "0:27.47", march_28th_2330),
        run("b.rec", "internal 2", "s", "0:30.00", march_28th_2330 + hour),
        run("c.rec", "internal 1", "s", "0:20.00", march_28th_2330 + 2 * hour),
        run("d.rec", "internal 2", "m", "1:00.00", march_28th_2330 + 2 * hour),
        run("e.rec", "Foo.lev", "s", "0:01.00", march_1st_noon),  // no internal level: on no chart
        run("f.rec", "internal 4", "s", "not finished", march_1st_noon),
    };
    const std::string page = page_of(rows);
    EXPECT_EQ(count_of(page, "<svg"), 2u);
    EXPECT_EQ(count_of(page, "<path class=s"), 2u);
    EXPECT_EQ(count_of(page, "<path class=m"), 2u);
    const char* const points[] = {
        "<title>2026-03-28: 1 of 55 finished</title>",
        "<title>2026-03-29: 2 of 55 finished</title>",
        "<title>2026-03-30: 3 of 55 finished</title>",
        "<title>2026-03-28: 0:27.47</title>",
        "<title>2026-03-29: 0:50.00</title>",
        "<title>2026-03-30: 1:05.00</title>",
        // Two-player runs from their first day on, each day's total holding.
        "<title>2026-03-29: 1 of 55 finished</title>",
        "<title>2026-03-30: 1 of 55 finished</title>",
        "<title>2026-03-29: 1:00.00</title>",
        "<title>2026-03-30: 1:00.00</title>",
    };
    for (const char* point : points) EXPECT_EQ(count_of(page, point), 1u) << point;
    EXPECT_EQ(count_of(page, "<circle class=s"), 6u);
    EXPECT_EQ(count_of(page, "<circle class=m"), 4u);
    // The axes are labelled, the dates below.
    EXPECT_NE(page.find(">levels finished of 55</text>"), std::string::npos);
    EXPECT_NE(page.find(">minutes:seconds</text>"), std::string::npos);
    EXPECT_NE(page.find("text-anchor=middle>2026-03-28</text>"), std::string::npos);
    EXPECT_NE(page.find("text-anchor=middle>2026-03-30</text>"), std::string::npos);
    EXPECT_NE(page.find("text-anchor=end>1:00</text>"), std::string::npos);
}

// Whatever the file times, every point lies inside its chart, and a pattern
// that is not UTF-8 is made UTF-8 as every name is, the page's title too.
TEST_F(ReportPage, FarApartTimesStayInsideTheChartsAndThePatternIsUtf8) {
    constexpr std::int64_t far = std::int64_t{3} * 1000 * 1000 * 1000 * 1000 * 1000;  // 95 million years
    const std::pair<std::int64_t, std::int64_t> spans[] = {
        {march_1st_noon, far}, {-far, far}, {INT64_MIN, INT64_MAX}, {0, INT64_MAX}};
    for (const auto& [first, last] : spans) {
        SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(last));
        const std::vector<ListRow> rows = {run("a.rec", "internal 1", "s", "0:27.47", first),
                                           run("b.rec", "internal 1", "s", "0:20.00", last),
                                           run("c.rec", "internal 2", "s", "0:30.00", last)};
        const std::string page = report_page({held(rows),
                                              false,
                                              "r\xe9"
                                              "c/*.rec",
                                              "--external \xff",
                                              {}});
        const std::size_t box = page.find("viewBox=\"0 0 ");
        // Days the system cannot name (near the ends of 64 bits) make no chart; 95 million years do.
        if (box == std::string::npos && first >= -far && last <= far) ADD_FAILURE() << "no chart";
        if (box == std::string::npos) continue;
        const long width = std::strtol(page.c_str() + box + 13, nullptr, 10);
        for (const char* coordinate : {" cx=", " x1=", "<path class=s d=\"M"}) {
            for (std::size_t at = page.find(coordinate); at != std::string::npos;
                 at = page.find(coordinate, at + 1)) {
                const double x = std::strtod(page.c_str() + at + std::strlen(coordinate), nullptr);
                EXPECT_TRUE(x >= 0 && x <= double(width)) << coordinate << x;
            }
        }
    }
    const std::string latin1 = report_page({held({}),
                                            false,
                                            "r\xe9"
                                            "c/*.rec",
                                            "--external \xff",
                                            {}});
    EXPECT_NE(latin1.find("<title>Progress: r\xc3\xa9"
                          "c/*.rec</title>"),
              std::string::npos);
    EXPECT_NE(latin1.find("in r\xc3\xa9"
                          "c/*.rec (--external \xc3\xbf)"),
              std::string::npos);
}

// The history: each run that lowered its level's best, with its gain; the
// latest few of a level, after a line for the earlier ones. With --since the
// runs before it still count towards the best before.
TEST_F(ReportPage, HistoryGivesEachLevelsImprovementsWithTheirGains) {
    std::vector<ListRow> rows;
    char rec[16], time[16];
    for (int i = 0; i < 10; ++i) {  // 0:40.00 on 03-01, one second less each day
        std::snprintf(rec, sizeof rec, "r%d.rec", i);
        std::snprintf(time, sizeof time, "0:%02d.00", 40 - i);
        rows.push_back(run(rec, "internal 1", "s", time, march_1st_noon + i * day));
    }
    rows.push_back(run("same.rec", "internal 1", "s", "0:31.00", march_1st_noon + 10 * day));  // no lower
    rows.push_back(run("m.rec", "internal 1", "m", "1:00.00", march_1st_noon));
    rows.push_back(run("x.rec", "X.lev", "s", "0:09.00", march_1st_noon + day));
    rows.push_back(run("y.rec", "X.lev", "s", "0:07.50", march_1st_noon));  // older, though listed later
    const std::string page = page_of(rows);
    const std::size_t history = page.find("<h2>Personal-best history</h2>");
    ASSERT_NE(history, std::string::npos);
    const std::string shown = page.substr(history);
    EXPECT_NE(
        shown.find("<tr class=lev><td>internal 1</td><td>s</td><td colspan=4 class=note>2 earlier, from "
                   "2026-03-01 at 0:40.00</td></tr><tr><td></td><td></td><td>2026-03-03 12:00</td><td "
                   "class=n>0:38.00</td><td class=n>0:01.00</td><td>r2.rec</td></tr>"),
        std::string::npos);
    EXPECT_NE(shown.find(
                  "<td>2026-03-10 12:00</td><td class=n>0:31.00</td><td class=n>0:01.00</td><td>r9.rec</td>"),
              std::string::npos);
    EXPECT_EQ(count_of(shown, "<td class=n>0:01.00</td>"), 8u);
    EXPECT_EQ(shown.find("same.rec"), std::string::npos);
    EXPECT_NE(
        shown.find(
            "<tr class=lev><td>internal 1</td><td>m</td><td>2026-03-01 12:00</td><td class=n>1:00.00</td>"
            "<td class=n><span class=note>first</span></td><td>m.rec</td></tr>"),
        std::string::npos);
    EXPECT_NE(
        shown.find("<tr class=lev><td>X.lev</td><td>s</td><td>2026-03-01 12:00</td><td class=n>0:07.50</td>"
                   "<td class=n><span class=note>first</span></td><td>y.rec</td></tr>"),
        std::string::npos);
    EXPECT_EQ(shown.find("x.rec"), std::string::npos);
    EXPECT_LT(shown.find("<td>internal 1</td><td>m</td>"), shown.find("<td>X.lev</td>"));

    // --since 03-08: only the improvements from then, the earlier runs still
    // counting: r7's gain is on r6's 0:34.00.
    const std::int64_t since = march_1st_noon + 7 * day - 12 * hour;
    const std::vector<ListRow> until_window_ends(rows.begin(), rows.begin() + 11);
    const std::string recent =
        report_page({held(until_window_ends), false, "rec/*.rec", "--since 2026-03-08", {since, {}}});
    const std::string recent_history = recent.substr(recent.find("<h2>Personal-best history</h2>"));
    EXPECT_NE(recent_history.find("<tr class=lev><td>internal 1</td><td>s</td><td>2026-03-08 12:00</td><td "
                                  "class=n>0:33.00</td><td class=n>0:01.00</td><td>r7.rec</td></tr>"),
              std::string::npos);
    EXPECT_EQ(count_of(recent_history, "<tr><td></td><td></td>"), 2u);  // r8 and r9, under r7's level line
    EXPECT_EQ(recent_history.find("earlier"), std::string::npos);
    // The rest of the page is about the window's runs alone.
    EXPECT_NE(
        recent.find("<p class=sel>4 runs in rec/*.rec (--since 2026-03-08), 2026-03-08 to 2026-03-11</p>"),
        std::string::npos);
    EXPECT_NE(row_of(recent, "internal 1").find("<td class=n>4</td><td class=n>4</td>"), std::string::npos);
}

// External levels beyond the cap: the most played, in the lev file order.
TEST_F(ReportPage, ShowsTheMostPlayedExternalLevels) {
    std::vector<ListRow> rows;
    for (int level = 0; level < 150; ++level) {
        char name[16];
        std::snprintf(name, sizeof name, "L%03d.lev", level);
        // Three runs on L000, L003, ..., two on L001, L004, ..., one on the rest.
        for (int k = 0; k < 3 - level % 3; ++k)
            rows.push_back(run("r.rec", name, "s", "0:01.00", march_1st_noon));
    }
    const std::string page = page_of(rows);
    EXPECT_NE(page.find("The 100 most played of 150 external levels"), std::string::npos);
    EXPECT_EQ(count_of(page, "<tr><td>L"), 100u);
    EXPECT_NE(page.find("<tr><td>L000.lev"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>L148.lev"), std::string::npos);
    EXPECT_EQ(page.find("<tr><td>L002.lev"), std::string::npos);
    EXPECT_LT(page.find("<tr><td>L003.lev"), page.find("<tr><td>L004.lev"));
    // Equal counts: the first in the lev file order, whatever order the runs came in.
    std::vector<ListRow> once;
    for (int level = 149; level >= 0; --level) {
        char name[16];
        std::snprintf(name, sizeof name, "L%03d.lev", level);
        once.push_back(run("r.rec", name, "s", "0:01.00", march_1st_noon));
    }
    const std::string equal = page_of(once);
    EXPECT_EQ(count_of(equal, "<tr><td>L"), 100u);
    EXPECT_NE(equal.find("<tr><td>L099.lev"), std::string::npos);
    EXPECT_EQ(equal.find("<tr><td>L100.lev"), std::string::npos);
    EXPECT_LT(equal.find("<tr><td>L000.lev"), equal.find("<tr><td>L001.lev"));
}

// A year of play as the benchmark's corpus shapes it: half on internal
// levels, half spread over a hundred thousand external ones.
TEST_F(ReportPage, StaysUnderTwoMegabytesForAHundredThousandRuns) {
    std::vector<ListRow> rows;
    rows.reserve(100000);
    std::uint64_t state = 1;
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state >> 33;
    };
    for (int i = 0; i < 100000; ++i) {
        char rec[32], lev[16], time[16];
        std::snprintf(rec, sizeof rec, "r%05d.rec", i);
        if (next() % 2 == 0)
            std::snprintf(lev, sizeof lev, "internal %d", static_cast<int>(next() % 55 + 1));
        else
            std::snprintf(lev, sizeof lev, "LEV%05d.LEV", static_cast<int>(next() % 100000));
        std::snprintf(time, sizeof time, "%d:%02d.%02d", static_cast<int>(next() % 3),
                      static_cast<int>(next() % 60), static_cast<int>(next() % 100));
        rows.push_back(run(rec, lev, next() % 7 == 0 ? "m" : "s", next() % 8 == 0 ? "not finished" : time,
                           march_1st_noon + static_cast<std::int64_t>(next() % (365 * day))));
    }
    const std::string page = page_of(rows);
    EXPECT_LT(page.size(), 2000000u);
    EXPECT_EQ(count_of(page, "<svg"), 2u);
}

// Written as stat.txt is: whatever step fails, the old page stays and
// nothing is left beside it; the message names the step, folder and reason.
TEST(WritePage, AnyFailureKeepsTheOldPage) {
    TempDir dir;
    CurrentDir cwd(dir.path());
    const std::string old = "<p>old page</p>\n";
    write_file(dir / "page.html", Bytes(old.begin(), old.end()));
    const std::string page(100000, 'x');  // more than one write's worth
    const std::vector<InjectedFault> faults =
        every_fault([&page] { write_page("page.html", page); }, disk_full);
    ASSERT_GE(faults.size(), 5u);
    for (const InjectedFault& fault : faults) {
        SCOPED_TRACE(fault.name());
        write_file(dir / "page.html", Bytes(old.begin(), old.end()));
        std::optional<std::string> failure;
        {
            FaultScope scope({fault});
            failure = write_page("page.html", page);
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->rfind("page.html could not be written. ", 0), 0u) << *failure;
        EXPECT_NE(
            failure->find(" in " + fs::canonical(dir.path()).string() + " failed: No space left on device."),
            std::string::npos)
            << *failure;
        EXPECT_EQ(read_file(dir.path() / "page.html"), old);
        EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"page.html"});
    }
    EXPECT_EQ(write_page("page.html", page), std::nullopt);
    EXPECT_EQ(read_file(dir.path() / "page.html"), page);

    fs::create_directory(dir.path() / "folder.html");
    EXPECT_EQ(write_page("folder.html", page),
              "folder.html could not be written. Opening folder.html for writing in " +
                  fs::canonical(dir.path()).string() + " failed: Is a directory.");
    EXPECT_EQ(
        write_page((std::string(5000, 'a') + ".html").c_str(), page),
        std::string(5000, 'a') + ".html could not be written: the path is longer than 4095 characters.");
}

}  // namespace
