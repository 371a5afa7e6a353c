// The modes: --best, --sort, --summary, --history and the date window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/modes/compare.h"
#include "support/cli_run.h"
namespace {

TEST_F(CliRuns, BestIsTheLowestFinishedTimeOnEachLevelPerPlayerCount) {
    const std::string best = std::string(line_d) + line_a + line_i + line_h + line_f;
    const CliRun r = cli(dir, "--best --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, best);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(best));
    // By the value shown: in thousandths b is faster than a, and 1:00.00 is 0:59.999.
    EXPECT_EQ(cli(dir, "--best --three-digits").out,
              "d.rec         internal 2    m   1:08.681\n"
              "b.rec         internal 10   s   0:27.472\n"
              "i.rec         internal 10   m   0:06.868\n"
              "h.rec         Alpha.lev     s   0:59.999\n"
              "f.rec         Foo.lev       s   0:-2.-289\n");
    EXPECT_EQ(cli(dir, "--best --internals").out, std::string(line_d) + line_a + line_i);
    EXPECT_EQ(cli(dir, "--best --internals --players 1").out, line_a);
    EXPECT_EQ(cli(dir, "--best --players 2").out, std::string(line_d) + line_i);
    EXPECT_EQ(cli(dir, "--best --external Foo.lev").out, line_f);
    EXPECT_EQ(cli(dir, "--best --external Bar.lev --txt").out, "");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "");
    // --sort reorders what is printed; stat.txt keeps the level order.
    EXPECT_EQ(cli(dir, "--best --sort time --txt").out,
              std::string(line_f) + line_i + line_a + line_h + line_d);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(best));
    EXPECT_EQ(nlohmann::json::parse(cli(dir, "--best --format json").out).size(), 5u);
}

// --players keeps one kind of run, with the filters, and stat.txt gets the same rows.
TEST_F(CliRuns, PlayersKeepsSingleOrTwoPlayerRuns) {
    const CliRun r = cli(dir, "--players 2 --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(line_d) + line_i);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(r.out));
    EXPECT_EQ(cli(dir, "--players=1 --internal 10").out, std::string(line_a) + line_b);
    EXPECT_EQ(cli(dir, "--players 2 --externals").out, "");
    const CliRun bad = cli(dir, "--players 3");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.substr(0, bad.err.find('\n')),
              "korvo-clockr-cli: --players: '3' is unknown; expects 1 or 2");
}

TEST_F(CliRuns, SortPrintsInColumnOrderAndStatTxtKeepsPassOrder) {
    const std::string pass =
        std::string(line_a) + line_b + line_c + line_d + line_e + line_f + line_g + line_h + line_i;
    const std::pair<std::string, std::string> cases[] = {
        {"--sort time",
         std::string(line_f) + line_i + line_e + line_a + line_b + line_h + line_d + line_c + line_g},
        {"--sort time --reverse",
         std::string(line_c) + line_g + line_d + line_h + line_a + line_b + line_e + line_i + line_f},
        {"--sort lev",
         std::string(line_c) + line_d + line_a + line_b + line_i + line_h + line_g + line_e + line_f},
        {"--sort lev --reverse",
         std::string(line_e) + line_f + line_g + line_h + line_a + line_b + line_i + line_c + line_d},
        {"--sort sm",
         std::string(line_a) + line_b + line_c + line_e + line_f + line_g + line_h + line_d + line_i},
        {"--sort rec --reverse",
         std::string(line_i) + line_h + line_g + line_f + line_e + line_d + line_c + line_b + line_a},
    };
    for (const auto& [args, out] : cases) {
        const CliRun r = cli(dir, args + " --txt");
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, out) << args;
        EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(pass)) << args;
    }
}

// text with the lines that continue a line (indented by nine) joined to it.
std::string unwrapped(std::string text) {
    const std::string continued = "\n         ";
    for (std::size_t at; (at = text.find(continued)) != std::string::npos;)
        text.replace(at, continued.size(), " ");
    return text;
}

std::string levels_except(const std::vector<int>& done) {
    std::string text;
    for (int level = 1; level <= 55; ++level)
        if (std::find(done.begin(), done.end(), level) == done.end())
            text += (text.empty() ? "" : " ") + std::to_string(level);
    return text;
}

// --summary: per level and s/m in the lev file order, then the internal
// levels' single-player total, over the rows the filters keep.
TEST_F(CliRuns, SummaryCountsRunsBestTimesAndTheInternalTotal) {
    write_file(dir / "rec/j.rec", single_player(on_level("QWQUU055.LEV", 100)));
    set_modified(dir.path() / "rec/j.rec", march_1st_noon + 40 * day);  // in CEST
    const CliRun r = cli(dir, "--summary --txt");
    EXPECT_EQ(r.status, 0);
    const std::string table =
        "lev file     s/m  runs  finished  best      date        rec file\n"
        "internal 2   s       1         0  -         -           -\n"
        "internal 2   m       1         1  1:08.68   2026-03-04  d.rec\n"
        "internal 10  s       2         2  0:27.47   2026-03-01  a.rec\n"
        "internal 10  m       1         1  0:06.86   2026-03-09  i.rec\n"
        "internal 55  s       1         1  3:48.93   2026-04-10  j.rec\n"
        "Alpha.lev    s       1         1  1:00.00   2026-03-08  h.rec\n"
        "Bar.lev      s       1         0  -         -           -\n"
        "Foo.lev      s       2         2  0:-2.-28  2026-03-06  f.rec\n";
    ASSERT_EQ(r.out.substr(0, table.size()), table);
    // Then each total, single-player first, the missing levels wrapped to fit.
    EXPECT_EQ(unwrapped(r.out.substr(table.size())),
              "\ninternal levels 1 to 55, single-player: 2 of 55 finished, total 4:16.40\n"
              "missing: " +
                  levels_except({10, 55}) +
                  "\n"
                  "\ninternal levels 1 to 55, two-player: 2 of 55 finished, total 1:15.54\n"
                  "missing: " +
                  levels_except({2, 10}) +
                  "\n"
                  // Then each level's coaching figures: its last run, the share
                  // finished, the median of its latest finished runs (the lower
                  // middle of two) and what practice could save on it.
                  "\nlev file     s/m  last run    finish rate  median of last 10  possible save\n"
                  "internal 2   s    2026-03-03           0%                  -              -\n"
                  "internal 2   m    2026-03-04         100%            1:08.68        0:00.00\n"
                  "internal 10  s    2026-03-02         100%            0:27.47        0:00.00\n"
                  "internal 10  m    2026-03-09         100%            0:06.86        0:00.00\n"
                  "internal 55  s    2026-04-10         100%            3:48.93        0:00.00\n"
                  "Alpha.lev    s    2026-03-08         100%            1:00.00        0:00.00\n"
                  "Bar.lev      s    2026-03-07           0%                  -              -\n"
                  "Foo.lev      s    2026-03-06         100%           0:-2.-28        0:00.00\n");
    EXPECT_EQ(wider_than(r.out, 80), std::vector<std::string>{});
    // stat.txt holds the rows summed up, in pass order.
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(cli(dir, "").out));

    const nlohmann::json s = nlohmann::json::parse(cli(dir, "--summary --format json --three-digits").out);
    ASSERT_EQ(s["levels"].size(), 8u);
    EXPECT_EQ(s["levels"][0]["best_time"], nullptr);
    EXPECT_EQ(s["levels"][0]["best_rec_file"], nullptr);
    const nlohmann::json& ten = s["levels"][2];
    EXPECT_EQ(ten["lev_file"], "internal 10");
    EXPECT_EQ(ten["players"], 1);
    EXPECT_EQ(ten["runs"], 2);
    EXPECT_EQ(ten["finished"], 2);
    EXPECT_EQ(ten["best_time"], "0:27.472");  // b in thousandths
    EXPECT_EQ(ten["best_rec_file"], "b.rec");
    EXPECT_EQ(ten["best_path"], "rec/b.rec");
    EXPECT_EQ(ten["internal_level"], 10);
    EXPECT_EQ(ten["best_time_ms"], 27472);
    EXPECT_EQ(ten["best_modified"], "2026-03-02T11:00:00Z");
    EXPECT_EQ(s["levels"][0]["best_modified"], nullptr);
    const nlohmann::json& total = s["internal_total"];
    EXPECT_EQ(total["levels_finished"], 2);
    EXPECT_EQ(total["of"], 55);
    EXPECT_EQ(total["time"], "4:16.409");
    EXPECT_EQ(total["time_ms"], 27472 + 228937);
    EXPECT_EQ(total["missing"].size(), 53u);
    const nlohmann::json& two_player = s["internal_total_two_player"];
    EXPECT_EQ(two_player["levels_finished"], 2);
    EXPECT_EQ(two_player["time"], "1:15.549");
    EXPECT_EQ(two_player["time_ms"], 68681 + 6868);
    EXPECT_EQ(two_player["missing"].size(), 53u);

    // Filters and --players narrow what is summed up.
    EXPECT_EQ(
        cli(dir, "--summary --format csv --players 1 --internal 10").out,
        "lev file,s/m,runs,finished,best time,best rec file,best path,best modified,last run,"
        "finish rate,median of last 10,possible save\r\n"
        "internal 10,s,2,2,0:27.47,a.rec,rec/a.rec,2026-03-01T11:00:00Z,2026-03-02T11:00:00Z,100%,0:27.47,"
        "0:00.00\r\n"
        "\r\n"
        "s/m,internal levels finished,of,time,missing\r\n"
        "s,1,55,0:27.47," +
            levels_except({10}) +
            "\r\n"
            "\r\n"
            "practise next,lev file,s/m,possible save,last run\r\n");
    const nlohmann::json two = nlohmann::json::parse(cli(dir, "--summary --format json --players 2").out);
    EXPECT_EQ(two["levels"].size(), 2u);
    EXPECT_EQ(two["internal_total"], nullptr);
    EXPECT_EQ(two["internal_total_two_player"]["levels_finished"], 2);
    const nlohmann::json none = nlohmann::json::parse(cli(dir, "--summary --format json 'rec/*.none'").out);
    EXPECT_EQ(none["levels"], nlohmann::json::array());
    EXPECT_EQ(none["internal_total"], nullptr);
    EXPECT_EQ(none["internal_total_two_player"], nullptr);
}

// The totals follow the selection: each only where it holds an internal run
// of its kind, finished or not.
TEST_F(CliRuns, SummaryPrintsTheTotalsThatApply) {
    const std::string two_player = "internal levels 1 to 55, two-player: 2 of 55 finished, total 1:15.54\n";
    const std::string single = "internal levels 1 to 55, single-player: 1 of 55 finished, total 0:27.47\n";
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"--players 2", {two_player}},
        {"--players 1", {single}},
        {"--internal 2 --players 1",
         {"internal levels 1 to 55, single-player: 0 of 55 finished, total 0:00.00\n"}},
        {"--externals", {}},
    };
    for (const auto& [args, totals] : cases) {
        SCOPED_TRACE(args);
        const CliRun r = cli(dir, "--summary " + args);
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> said;
        for (const std::string& line : lines_of(r.out))
            if (line.rfind("internal levels", 0) == 0) said.push_back(line + "\n");
        EXPECT_EQ(said, totals);
        EXPECT_EQ(r.out.find("missing") != std::string::npos, !totals.empty());
        EXPECT_EQ(cli(dir, "--summary --format table " + args).out, r.out);
        const nlohmann::json json = nlohmann::json::parse(cli(dir, "--summary --format json " + args).out);
        EXPECT_EQ(json["internal_total"].is_null(),
                  std::find(totals.begin(), totals.end(), two_player) != totals.end() || totals.empty());
        EXPECT_EQ(json["internal_total_two_player"].is_null(),
                  std::find(totals.begin(), totals.end(), two_player) == totals.end());
    }
    EXPECT_EQ(
        cli(dir, "--summary --format tsv --externals --players 1").out,
        "lev file\ts/m\truns\tfinished\tbest time\tbest rec file\tbest path\tbest modified\tlast run\t"
        "finish rate\tmedian of last 10\tpossible save\n"
        "Alpha.lev\ts\t1\t1\t1:00.00\th.rec\trec/h.rec\t2026-03-08T11:00:00Z\t2026-03-08T11:00:00Z\t100%\t"
        "1:00.00\t0:00.00\n"
        "Bar.lev\ts\t1\t0\t\t\t\t\t2026-03-07T11:00:00Z\t0%\t\t\n"
        "Foo.lev\ts\t2\t2\t0:-2.-28\tf.rec\trec/f.rec\t2026-03-06T11:00:00Z\t2026-03-06T11:00:00Z\t100%\t"
        "0:-2.-28\t0:00.00\n"
        "\n"
        "s/m\tinternal levels finished\tof\ttime\tmissing\n"
        "\n"
        "practise next\tlev file\ts/m\tpossible save\tlast run\n");
}

// --summary says where practice would pay: the level with time to save, and
// the one left alone for eight weeks or more before the newest run.
TEST(CliSummary, PractiseNextNamesTheLevelsWithTimeToSaveAndThoseLeftAlone) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    const struct {
        const char* name;
        const char* level;
        double finish;
        std::int64_t day;  // after march_1st_noon
    } runs[] = {{"a.rec", "QWQUU001.LEV", 12, 0},
                {"b.rec", "QWQUU001.LEV", 13, 1},
                {"c.rec", "QWQUU001.LEV", 13.001, 70},  // its own finish: no copy of b
                {"d.rec", "QWQUU002.LEV", 20, 10}};
    for (const auto& r : runs) {
        write_file(dir / (std::string("rec/") + r.name), single_player(on_level(r.level, r.finish)));
        set_modified(dir.path() / "rec" / r.name, march_1st_noon + r.day * day);
    }
    const CliRun text = cli(dir, "--summary");
    EXPECT_EQ(text.status, 0);
    const std::string practice =
        "\npractise next  lev file    s/m  possible save  last run\n"
        "time save      internal 1  s          0:02.29  2026-05-10\n"
        "not played     internal 2  s          0:00.00  2026-03-11\n";
    ASSERT_GE(text.out.size(), practice.size());
    EXPECT_EQ(text.out.substr(text.out.size() - practice.size()), practice);
    const nlohmann::json json = nlohmann::json::parse(cli(dir, "--summary --format json").out);
    const nlohmann::json& next = json["practise_next"];
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0]["reason"], "time save");
    EXPECT_EQ(next[0]["lev_file"], "internal 1");
    EXPECT_EQ(next[0]["possible_save_cs"], 2976 - 2747);  // the median 0:29.76 less the best 0:27.47
    EXPECT_EQ(next[1]["reason"], "not played");
    EXPECT_EQ(next[1]["internal_level"], 2);
    EXPECT_EQ(next[1]["possible_save"], "0:00.00");  // its one run is its best
    EXPECT_EQ(next[1]["last_run"], "2026-03-11T11:00:00Z");
    EXPECT_EQ(json["levels"][0]["median"], "0:29.76");
    EXPECT_EQ(json["levels"][0]["finish_rate"], 1.0);
}

// --summary over a window compares like with like: the levels finished at
// its start, then and at its end; the new bests on them; and apart, the
// levels first finished in it. A run after the window's end counts nowhere.
TEST_F(CliRuns, SummaryOverAWindowSaysWhatChanged) {
    const struct {
        const char* name;
        const char* level;
        double finish;
        std::int64_t day;
    } runs[] = {{"k.rec", "QWQUU010.LEV", 11, 5},    // a new best on level 10, from a's 0:27.47
                {"l.rec", "QWQUU010.LEV", 10.5, 6},  // another
                {"m.rec", "QWQUU003.LEV", 12, 7},    // level 3 finished for the first time
                {"n.rec", "QWQUU010.LEV", 5, 50}};   // after the window
    for (const auto& r : runs) {
        write_file(dir / (std::string("rec/") + r.name), single_player(on_level(r.level, r.finish)));
        set_modified(dir.path() / "rec" / r.name, march_1st_noon + r.day * day);
    }
    const std::string window = "--summary --since 2026-03-05 --until 2026-03-31";
    const CliRun text = cli(dir, window);
    EXPECT_EQ(text.status, 0);
    const std::string changed =
        "\n--since 2026-03-05 --until 2026-03-31, single-player: 2 new bests on 1 level,\n"
        "  -0:03.44; 1 level finished for the first time\n"
        "the 1 internal level finished before it: total then 0:27.47, now 0:24.03\n"
        "first finished: internal 3 0:27.47\n"
        "\n--since 2026-03-05 --until 2026-03-31, two-player: 0 new bests on 0 levels,\n"
        "  0:00.00; 1 level finished for the first time\n"
        "the 1 internal level finished before it: total then 1:08.68, now 1:08.68\n"
        "first finished: internal 10 0:06.86\n";
    EXPECT_NE(text.out.find(changed), std::string::npos) << text.out;
    const nlohmann::json json = nlohmann::json::parse(cli(dir, window + " --format json").out);
    const nlohmann::json& single = json["window"]["single_player"];
    EXPECT_EQ(json["window"]["given"], "--since 2026-03-05 --until 2026-03-31");
    EXPECT_EQ(single["levels_at_start"], 1);
    EXPECT_EQ(single["total_then_cs"], 2747);
    EXPECT_EQ(single["total_now_cs"], 2403);
    EXPECT_EQ(single["gain_cs"], 2403 - 2747);
    EXPECT_EQ(single["gain"], "-0:03.44");
    EXPECT_EQ(single["new_bests"], 2);
    EXPECT_EQ(single["levels_improved"], 1);
    EXPECT_EQ(single["first_finishes"], nlohmann::json::array({3}));
    EXPECT_EQ(single["first_finish_times_cs"], nlohmann::json::array({2747}));
    EXPECT_EQ(json["window"]["two_player"]["first_finishes"], nlohmann::json::array({10}));
    EXPECT_EQ(nlohmann::json::parse(cli(dir, "--summary --format json").out)["window"], nullptr);
    const std::string csv = cli(dir, window + " --format csv").out;
    EXPECT_NE(csv.find("s/m,levels finished at the start,total then,total now,gain,new bests,levels improved,"
                       "finished for the first time\r\n"
                       "s,1,0:27.47,0:24.03,-0:03.44,2,1,internal 3 0:27.47\r\n"
                       "m,1,1:08.68,1:08.68,0:00.00,0,0,internal 10 0:06.86\r\n"),
              std::string::npos)
        << csv;
}

// Identical copies are one run to every figure of progress, dated by the
// earliest of them, in another folder too; a file of the same size, level
// and time whose bytes differ is a run of its own. The listing and stat.txt
// still have every file.
TEST(CliCopies, ACopyCountsOnceAndAChangedByteDoesNot) {
    TempDir dir;
    for (const char* folder : {"rec", "backup"}) fs::create_directory(dir.path() / folder);
    const Bytes run = single_player(play("QWQUU001.LEV", 400, 3, 12));
    Bytes changed = run;
    changed[changed.size() / 2] ^= 0x01;  // in the frames: the same level and finish
    const struct {
        const char* path;
        const Bytes& bytes;
        std::int64_t day;
    } files[] = {{"rec/a.rec", run, 5},
                 {"rec/a-best.rec", run, 9},
                 {"backup/a.rec", run, 1},
                 {"rec/changed.rec", changed, 3}};
    for (const auto& f : files) {
        write_file(dir / f.path, f.bytes);
        set_modified(dir.path() / f.path, march_1st_noon + f.day * day);
    }
    const CliRun listed = cli(dir, "rec backup");
    EXPECT_EQ(lines_of(listed.out).size(), 4u);
    EXPECT_NE(listed.out.find("changed.rec   internal 1    s   0:27.47\n"), std::string::npos) << listed.out;

    const nlohmann::json summary =
        nlohmann::json::parse(cli(dir, "--summary --format json --txt rec backup").out);
    EXPECT_EQ(summary["levels"][0]["runs"], 2);  // a and its two copies, and changed
    EXPECT_EQ(read_file(dir.path() / "stat.txt").size(),
              4 * with_crlf(lines_of(listed.out)[0] + "\n").size());
    // A file that two patterns match is listed twice, and one run.
    EXPECT_EQ(nlohmann::json::parse(
                  cli(dir, "--summary --format json rec backup rec/a.rec").out)["levels"][0]["runs"],
              2);
    // The run is its first file listed, dated by its earliest copy, before changed.
    const nlohmann::json history = nlohmann::json::parse(cli(dir, "--history --format json rec backup").out);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["path"], "rec/a-best.rec");
    EXPECT_EQ(history[0]["modified"], "2026-03-02T11:00:00Z");
    // A window sees the run where its earliest copy is.
    EXPECT_EQ(nlohmann::json::parse(
                  cli(dir, "--summary --format json --since 2026-03-05 rec backup").out)["levels"],
              nlohmann::json::array());
}

// Who is ahead: the lowest time, by its lead on the next; nobody on a tie;
// a side without a time is no rival.
TEST(Compare, AheadIsTheLowestTimeByItsLeadOnTheNext) {
    struct Case {
        std::vector<std::optional<std::int64_t>> times;
        std::optional<std::size_t> side;
        std::optional<std::int64_t> lead;
    };
    const Case cases[] = {
        {{100, 150}, 0, 50},
        {{150, 100}, 1, 50},
        {{100, 100}, std::nullopt, std::nullopt},
        {{100, std::nullopt}, 0, std::nullopt},
        {{std::nullopt, std::nullopt}, std::nullopt, std::nullopt},
        {{300, 120, 100}, 2, 20},
        {{-228, 100, -228}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const Ahead ahead = ahead_of(c.times);
        EXPECT_EQ(ahead.side, c.side);
        EXPECT_EQ(ahead.lead, c.lead);
    }
}

// --compare puts each pattern's runs side by side: per level each one's best,
// who is ahead and by how much, then the totals over the levels both
// finished. A side is named by NAME= or by its folder; a copy in a friend's
// folder is the friend's run; one pattern alone is a usage error.
TEST(CliCompare, EachSidesBestWhoIsAheadAndTheTotalsOverTheLevelsBothFinished) {
    TempDir dir;
    for (const char* folder : {"game/rec", "friend/rec"}) fs::create_directories(dir.path() / folder);
    const Bytes mine = single_player(on_level("QWQUU001.LEV", 12));
    write_file(dir / "game/rec/a.rec", mine);
    write_file(dir / "game/rec/b.rec", single_player(on_level("QWQUU002.LEV", 20)));
    write_file(dir / "game/rec/c.rec", single_player(on_level("Foo.lev", 5)));
    write_file(dir / "friend/rec/a.rec", mine);  // a copy: the friend's as well
    write_file(dir / "friend/rec/b.rec", single_player(on_level("QWQUU002.LEV", 19)));
    write_file(dir / "friend/rec/d.rec", single_player(on_level("QWQUU003.LEV", 19, false)));
    const CliRun r = cli(dir, "--compare --format table game/rec pal=friend/rec");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "lev file    s/m  game/rec  pal      ahead     by\n"
              "internal 1  s    0:27.47   0:27.47  -         -\n"
              "internal 2  s    0:45.78   0:43.49  pal       0:02.29\n"
              "internal 3  s    -         -        -         -\n"
              "Foo.lev     s    0:11.44   -        game/rec  -\n"
              "\n"
              "s/m  levels all finished  game/rec  pal      ahead  by\n"
              "s    2                    1:13.25   1:10.96  pal    0:02.29\n")
        << r.out;
    const nlohmann::json json =
        nlohmann::json::parse(cli(dir, "--compare --format json game/rec pal=friend/rec").out);
    EXPECT_EQ(json["sides"], nlohmann::json::array({"game/rec", "pal"}));
    EXPECT_EQ(json["levels"][1]["pal_cs"], 4349);
    EXPECT_EQ(json["levels"][1]["ahead"], "pal");
    EXPECT_EQ(json["levels"][1]["lead_cs"], 4578 - 4349);
    EXPECT_EQ(json["levels"][0]["ahead"], nullptr);
    EXPECT_EQ(json["totals"][0]["levels"], 2);
    EXPECT_EQ(json["totals"][0]["game/rec_cs"], 2747 + 4578);
    const CliRun alone = cli(dir, "--compare game/rec");
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err,
              "korvo-clockr-cli: --compare compares two patterns or more, each a player's runs\n"
              "korvo-clockr-cli: run with --help for more information\n");
    // Without --compare, patterns pool as before.
    EXPECT_EQ(lines_of(cli(dir, "game/rec friend/rec").out).size(), 6u);
}

// A history for --history over CliRuns: on level 10 j lowers a's best, k
// only equals j, and l and m, made in the same second, lower it in pass order.
class CliHistory : public CliRuns {
protected:
    CliHistory() {
        write_file(dir / "rec/j.rec", single_player(on_level("QWQUU010.LEV", 11)));
        write_file(dir / "rec/k.rec", single_player(on_level("QWQUU010.LEV", 11)));
        write_file(dir / "rec/l.rec", single_player(on_level("QWQUU010.LEV", 10.5)));
        write_file(dir / "rec/m.rec", single_player(on_level("QWQUU010.LEV", 10)));
        set_modified(dir.path() / "rec/j.rec", march_1st_noon + 9 * day);
        set_modified(dir.path() / "rec/k.rec", march_1st_noon + 9 * day);
        set_modified(dir.path() / "rec/l.rec", march_1st_noon + 10 * day);
        set_modified(dir.path() / "rec/m.rec", march_1st_noon + 10 * day);
    }
};

// --history: per level and s/m in --best's order the runs that lowered the
// best, oldest first, with the gain over the best before; a run equal to the
// best is none. For people the level, date, time and gain.
TEST_F(CliHistory, HistoryShowsTheRunsThatLoweredEachBest) {
    const std::string table =
        "lev file     s/m  date              time      gain     rec file\n"
        "internal 2   m    2026-03-04 12:00  1:08.68   -        d.rec\n"
        "internal 10  s    2026-03-01 12:00  0:27.47   -        a.rec\n"
        "internal 10  s    2026-03-10 12:00  0:25.18   0:02.29  j.rec\n"
        "internal 10  s    2026-03-11 12:00  0:24.03   0:01.15  l.rec\n"
        "internal 10  s    2026-03-11 12:00  0:22.89   0:01.14  m.rec\n"
        "internal 10  m    2026-03-09 12:00  0:06.86   -        i.rec\n"
        "Alpha.lev    s    2026-03-08 12:00  1:00.00   -        h.rec\n"
        "Foo.lev      s    2026-03-05 12:00  0:11.44   -        e.rec\n"
        "Foo.lev      s    2026-03-06 12:00  0:-2.-28  0:13.72  f.rec\n";
    const CliRun r = cli(dir, "--history --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, table);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(cli(dir, "--history --format table").out, table);
    // stat.txt holds the runs shown, in their order.
    EXPECT_EQ(read_file(dir.path() / "stat.txt"),
              with_crlf(cli(dir,
                            "rec/d.rec rec/a.rec rec/j.rec rec/l.rec rec/m.rec rec/i.rec "
                            "rec/h.rec rec/e.rec rec/f.rec")
                            .out));

    // In thousandths b is faster than a, and every gain is in thousandths.
    EXPECT_EQ(cli(dir, "--history --three-digits --internal 10 --players 1").out,
              "lev file     s/m  date              time      gain      rec file\n"
              "internal 10  s    2026-03-01 12:00  0:27.479  -         a.rec\n"
              "internal 10  s    2026-03-02 12:00  0:27.472  0:00.007  b.rec\n"
              "internal 10  s    2026-03-10 12:00  0:25.183  0:02.289  j.rec\n"
              "internal 10  s    2026-03-11 12:00  0:24.038  0:01.145  l.rec\n"
              "internal 10  s    2026-03-11 12:00  0:22.893  0:01.145  m.rec\n");
    // Filters and --players narrow the runs; nothing at all without one.
    EXPECT_EQ(cli(dir, "--history --players 2").out,
              "lev file     s/m  date              time     gain  rec file\n"
              "internal 2   m    2026-03-04 12:00  1:08.68  -     d.rec\n"
              "internal 10  m    2026-03-09 12:00  0:06.86  -     i.rec\n");
    EXPECT_EQ(cli(dir, "--history --external Foo.lev --format csv").out,
              "lev file,players,rec file,path,modified,time,previous best,gain\r\n"
              "Foo.lev,1,e.rec,rec/e.rec,2026-03-05T11:00:00Z,0:11.44,,\r\n"
              "Foo.lev,1,f.rec,rec/f.rec,2026-03-06T11:00:00Z,0:-2.-28,0:11.44,0:13.72\r\n");
    EXPECT_EQ(cli(dir, "--history --external Foo.lev --format tsv").out,
              "lev file\tplayers\trec file\tpath\tmodified\ttime\tprevious best\tgain\n"
              "Foo.lev\t1\te.rec\trec/e.rec\t2026-03-05T11:00:00Z\t0:11.44\t\t\n"
              "Foo.lev\t1\tf.rec\trec/f.rec\t2026-03-06T11:00:00Z\t0:-2.-28\t0:11.44\t0:13.72\n");
    for (const char* format : {"table", "text"})
        EXPECT_EQ(cli(dir, "--history --external Bar.lev --format " + std::string(format)).out, "") << format;
    EXPECT_EQ(cli(dir, "--history --external Bar.lev --format csv").out,
              "lev file,players,rec file,path,modified,time,previous best,gain\r\n");
    EXPECT_EQ(cli(dir, "--history --external Bar.lev --format json").out, "[]\n");
}

// JSON: an object a run, the texts first, then the same facts typed; null
// for the first run's previous best and gain.
TEST_F(CliHistory, HistoryJsonHasTheTextsAndTheValues) {
    using nlohmann::json;
    const CliRun r = cli(dir, "--history --format json --internal 10");
    EXPECT_EQ(r.status, 0);
    const json runs = json::parse(r.out);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], (json{{"lev_file", "internal 10"},
                             {"players", 1},
                             {"rec_file", "a.rec"},
                             {"path", "rec/a.rec"},
                             {"modified", "2026-03-01T11:00:00Z"},
                             {"time", "0:27.47"},
                             {"previous_best", nullptr},
                             {"gain", nullptr},
                             {"s_m", "s"},
                             {"internal_level", 10},
                             {"time_units", 12.003},
                             {"time_ms", 27479},
                             {"time_cs", 2747},
                             {"previous_best_cs", nullptr},
                             {"gain_cs", nullptr}}));
    EXPECT_EQ(runs[1], (json{{"lev_file", "internal 10"},
                             {"players", 1},
                             {"rec_file", "j.rec"},
                             {"path", "rec/j.rec"},
                             {"modified", "2026-03-10T11:00:00Z"},
                             {"time", "0:25.18"},
                             {"previous_best", "0:27.47"},
                             {"gain", "0:02.29"},
                             {"s_m", "s"},
                             {"internal_level", 10},
                             {"time_units", 11.0},
                             {"time_ms", 25183},
                             {"time_cs", 2518},
                             {"previous_best_cs", 2747},
                             {"gain_cs", 229}}));
    EXPECT_EQ(runs[4]["players"], 2);
    EXPECT_EQ(runs[4]["rec_file"], "i.rec");
    // The keys keep their order: the texts first.
    EXPECT_EQ(r.out.rfind("[\n  {\"lev_file\":\"internal 10\",\"players\":1,\"rec_file\":\"a.rec\",\"path\":"
                          "\"rec/a.rec\",\"modified\":\"2026-03-01T11:00:00Z\",\"time\":\"0:27.47\","
                          "\"previous_best\":null,\"gain\":null,",
                          0),
              0u);
    const json three =
        json::parse(cli(dir, "--history --format json --three-digits rec/a.rec rec/b.rec").out);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[1]["previous_best"], "0:27.479");
    EXPECT_EQ(three[1]["gain"], "0:00.007");
    EXPECT_EQ(three[1]["previous_best_ms"], 27479);
    EXPECT_EQ(three[1]["gain_ms"], 7);
}

// With --since and --until only the improvements made in the window are
// shown, each measured against every earlier run, in the window or not.
TEST_F(CliHistory, HistoryInAWindowCountsTheEarlierRuns) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"--since 2026-03-10", {"j.rec,0:27.47,0:02.29", "l.rec,0:25.18,0:01.15", "m.rec,0:24.03,0:01.14"}},
        {"--since 2026-03-11", {"l.rec,0:25.18,0:01.15", "m.rec,0:24.03,0:01.14"}},
        {"--since 2026-03-06 --until 2026-03-06", {"f.rec,0:11.44,0:13.72"}},
        {"--until 2026-03-02 --internals", {"a.rec,,"}},
        {"--since 2026-03-02 --until 2026-03-02", {}},  // b only equals a
        {"--since 2026-03-12", {}},
    };
    for (const auto& [args, shown] : cases) {
        SCOPED_TRACE(args);
        const CliRun r = cli(dir, "--history --format csv --txt " + args);
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> lines = lines_of(r.out);
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());
        std::vector<std::string> said;
        for (const std::string& line : lines) {
            // rec file, previous best, gain.
            std::vector<std::string> fields;
            for (std::size_t at = 0, comma; at <= line.size(); at = comma + 1) {
                comma = std::min(line.find(',', at), line.size());
                fields.push_back(line.substr(at, comma - at));
            }
            ASSERT_EQ(fields.size(), 8u) << line;
            said.push_back(fields[2] + "," + fields[6] + "," + fields[7]);
        }
        EXPECT_EQ(said, shown);
        EXPECT_EQ(lines_of(read_file(dir.path() / "stat.txt")).size(), shown.size());
    }
}

// --sort date: by the files' modification times, ties in pass order both
// ways; stat.txt keeps the pass order.
TEST_F(CliRuns, SortDateOrdersByModificationTime) {
    const std::pair<const char*, std::int64_t> times[] = {{"a", 300}, {"b", 100}, {"c", 200},
                                                          {"d", 100}, {"e", 400}, {"f", 50},
                                                          {"g", 200}, {"h", 1},   {"i", 999}};
    for (const auto& [name, seconds] : times)
        set_modified(dir.path() / "rec" / (std::string(name) + ".rec"), seconds);
    const std::string pass =
        std::string(line_a) + line_b + line_c + line_d + line_e + line_f + line_g + line_h + line_i;
    CliRun r = cli(dir, "--sort date --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              std::string(line_h) + line_f + line_b + line_d + line_c + line_g + line_a + line_e + line_i);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(pass));
    r = cli(dir, "--sort date --reverse --players 1 rec/a.rec rec/b.rec rec/c.rec rec/d.rec rec/a.rec");
    EXPECT_EQ(r.out, std::string(line_a) + line_a + line_c + line_b);
    // With --best: the newest of the best.
    EXPECT_EQ(cli(dir, "--best --sort date --reverse").out,
              std::string(line_i) + line_a + line_d + line_f + line_h);
    const nlohmann::json rows = nlohmann::json::parse(cli(dir, "--sort date --format json --internal 2").out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["modified"], "1970-01-01T00:01:40Z");
    EXPECT_EQ(rows[1]["modified"], "1970-01-01T00:03:20Z");
}

// --since and --until keep the runs modified in their window, ends included:
// a date from its first second through its last, a time to the minute
// through its last second. a..i are 2026-03-01..09 at noon.
TEST_F(CliRuns, SinceAndUntilKeepTheRunsOfTheirWindow) {
    const std::string all =
        std::string(line_a) + line_b + line_c + line_d + line_e + line_f + line_g + line_h + line_i;
    const std::pair<std::string, std::string> cases[] = {
        {"--since 2026-03-03", all.substr(std::string(line_a).size() + std::string(line_b).size())},
        {"--until 2026-03-02", std::string(line_a) + line_b},
        {"--since 2026-03-02 --until 2026-03-02", line_b},
        {"--since 2026-03-02T12:00 --until '2026-03-04 12:00'", std::string(line_b) + line_c + line_d},
        {"--since 2026-03-02T12:00:01 --until 2026-03-04T11:59:59", line_c},
        {"--until 2026-03-04T11:59", std::string(line_a) + line_b + line_c},
        {"--since=2026-03-08T12:00", std::string(line_h) + line_i},
        {"--since 2026-03-10", ""},
        {"--since 2026-03-05 --until 2026-03-03", ""},
        // With the filters, --best and --sort.
        {"--since 2026-03-04 --internals", std::string(line_d) + line_i},
        {"--until 2026-03-04 --players 2", line_d},
        {"--since 2026-03-04 --best", std::string(line_d) + line_i + line_h + line_f},
        {"--until 2026-03-05 --best --internal 10", line_a},
        {"--since 2026-03-05 --sort time --reverse", std::string(line_g) + line_h + line_e + line_i + line_f},
    };
    for (const auto& [args, out] : cases) {
        SCOPED_TRACE(args);
        const CliRun r = cli(dir, args + " --txt");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, out);
        // stat.txt holds the kept rows, in pass order (--best's in level order).
        if (args.find("--sort") == std::string::npos) {
            EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(out));
        }
    }
    // Every format and --summary count the same runs.
    const nlohmann::json rows =
        nlohmann::json::parse(cli(dir, "--format json --since 2026-03-02 --until 2026-03-03").out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["modified"], "2026-03-02T11:00:00Z");
    EXPECT_EQ(rows[1]["modified"], "2026-03-03T11:00:00Z");
    EXPECT_EQ(lines_of(cli(dir, "--format csv --since 2026-03-09").out).size(), 2u);
    EXPECT_EQ(cli(dir, "--format table --since 2026-03-09").out,
              "rec file  lev file     s/m  time     date\n"
              "i.rec     internal 10  m    0:06.86  2026-03-09 12:00\n");
    const nlohmann::json summary =
        nlohmann::json::parse(cli(dir, "--summary --format json --until 2026-03-01 --internals").out);
    ASSERT_EQ(summary["levels"].size(), 1u);
    EXPECT_EQ(summary["levels"][0]["runs"], 1);
    EXPECT_EQ(summary["levels"][0]["best_rec_file"], "a.rec");
    EXPECT_EQ(summary["internal_total"]["levels_finished"], 1);
}

}  // namespace
