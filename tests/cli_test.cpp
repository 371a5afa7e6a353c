/*
 * Runs the command line program as a child process in a fresh temporary folder and compares its
 * exit status, both output streams and the files it leaves with exact texts. Most tests go through
 * cli(), which builds one shell command with a fixed time zone, catches the output in two hidden
 * files, reads them back and removes them. The fixtures write recordings with known levels,
 * finishing times and modification times, so an expected row can be worked out by hand. Tests that
 * need a terminal run the program under script(1) and skip when that command fails. A few tests
 * call the printing, help and report code directly, or use it to find out which faults the child
 * process is then told to meet.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/arguments/options.h"
#include "cli/modes/history.h"
#include "cli/modes/level_tally.h"
#include "cli/outputs/output.h"
#include "cli/outputs/row_output.h"
#include "cli/page/page_file.h"
#include "filesys/file_names.h"
#include "listing/row_order.h"
#include "support/rec_writer.h"
#include "support/recording_sink.h"
#include "support/report_faults.h"
#include "support/row_texts.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Sets path's modification time to seconds since 1970 UTC.
void set_modified(const fs::path& path, std::int64_t seconds) {
    // utimbuf holds the access time first and the modification time second, both in whole seconds.
    // Both get the same value, so the times that tests expect have no fraction to lose.
    const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    // An ASSERT in a void helper leaves only the helper: a path that can't be changed is recorded
    // as a failure, but the test that called goes on with the file's old time.
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// Sets the modification time of every file in folder.
void set_all_modified(const fs::path& folder, std::int64_t seconds) {
    // Takes the folder's direct entries only, without descending. It overwrites every time set
    // before, so a test that wants one file to differ calls this first and set_modified for that
    // file afterwards, as the table test does for its run of 29 March.
    for (const auto& e : fs::directory_iterator(folder)) set_modified(e.path(), seconds);
}

// The local time zone of every run of the program, with daylight saving, so
// that no date depends on the machine's: CET, and CEST from the last Sunday in
// March (2026-03-29) to the last in October.
const char* const test_zone = "CET-1CEST,M3.5.0,M10.5.0/3";

// 2026-03-01 12:00 in test_zone, and a day.
constexpr std::int64_t march_1st_noon = 1772362800;
// Seconds in 24 hours, not a calendar day of test_zone. Adding multiples to march_1st_noon keeps
// 11:00 UTC, which reads 12:00 up to 28 March and 13:00 from 29 March on, when summer time has
// begun.
constexpr std::int64_t day = 86400;

// The expected size is read from the file under test, so the expected rows stay right if the
// recording writer's output changes length.
std::string size_of(const fs::path& path) { return std::to_string(fs::file_size(path)); }

// Splits at line feeds and drops every carriage return, so output from a pipe, a terminal and
// stat.txt compare alike. Empty lines are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\r') continue;  // a terminal's line ends
        if (c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    // What follows the last line feed is not returned, so "a\nb" gives only "a". A caller that
    // counts lines therefore counts finished ones.
    return lines;
}

// Lines longer than width.
std::vector<std::string> wider_than(const std::string& text, std::size_t width) {
    // Length is counted in bytes, after lines_of has taken off the carriage returns, and a line of
    // exactly width passes. The tests that use this print ASCII names, where bytes and columns
    // agree; a name such as é would count as two.
    std::vector<std::string> wide;
    for (const std::string& line : lines_of(text))
        if (line.size() > width) wide.push_back(line);
    return wide;
}

// Turns the rows as standard output has them into what stat.txt must hold: the same bytes with
// each line feed preceded by a carriage return. The input has to have bare line feeds, since a
// carriage return already there would be kept and doubled.
std::string with_crlf(const std::string& lf) {
    std::string out;
    for (const char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// What one run of the program left behind: its exit status and the whole of both streams, byte for
// byte. In these tests 0 is success, including an empty list, 1 a run that failed, and 2 a usage
// error.
struct CliRun {
    int status;
    std::string out, err;
};

// The command line front end as a process, in dir, with arguments given as
// shell words; program may also set variables in front of it.
CliRun cli(const TempDir& dir, const std::string& args, const std::string& program = "'" CLOCKR_CLI "'") {
    // The shell applies assignments from left to right, so a program text that starts with its own
    // TZ= overrides test_zone, as the tests for other zones do. Both streams go to files, so the
    // program sees no terminal, and standard input is empty, so it can't wait for a key. The
    // redirections are opened in dir, whatever folder -C makes the program enter later.
    const std::string command = "cd '" + dir.path().string() + "' && TZ='" + test_zone + "' " + program +
                                " " + args + " >.out 2>.err </dev/null";
    // system() returns a wait status, not an exit status, so it has to be unpacked. If the shell
    // didn't exit by itself the status becomes -1, which no exit can give and no test expects.
    const int raw = std::system(command.c_str());
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir.path() / ".out"),
               read_file(dir.path() / ".err")};
    // Removed after each run, since several tests compare the complete list of entries in dir to
    // prove that the program left no file of its own behind.
    fs::remove(dir.path() / ".out");
    fs::remove(dir.path() / ".err");
    return run;
}

// Three runs and one file that is no recording, made anew for each test. The three cover an
// internal level, a two-player run whose name needs quoting in CSV, and an unfinished run whose
// names are not UTF-8. The three bytes of junk.rec never make a row, so "all 3 runs" in a message
// means a, b and c.
class Cli : public ::testing::Test {
protected:
    Cli() {
        fs::create_directory(dir.path() / "rec");
        write_file(dir / "rec/a.rec", single_player(on_level("QWQUU001.LEV", 12)));
        write_file(dir / "rec/b,\"q\".rec", two_player(on_level("Foo.lev", 30), on_level("Foo.lev", 5)));
        write_file(dir / "rec/c\xe9.rec", single_player(on_level("Bar\xff.lev", 12, false)));
        write_file(dir / "rec/junk.rec", Bytes{1, 2, 3});
    }
    // gtest constructs a new fixture object for each test, so each test has its own folder and may
    // change, add or remove files without any effect on the others.
    TempDir dir;
};

// The default listing of the fixture: name and level padded to 14 each, then s or m padded to 4,
// then the time. Padding counts bytes and the names come out as they are on disk: c\xe9.rec has 6
// bytes and gets 8 spaces. The first row is 40 characters with its line feed, which is why a later
// test cuts it out with substr(0, 40).
const char* const text_rows =
    "a.rec         internal 1    s   0:27.47\n"
    "b,\"q\".rec     Foo.lev       m   1:08.68\n"
    "c\xe9.rec        Bar\xff.lev      s   not finished\n";

TEST_F(Cli, TextIsTheReportLines) {
    const CliRun r = cli(dir, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, text_rows);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(dir.path() / "stat.txt"));
}

// The four columns, then the file's path as read, modification time and
// size; names that are not UTF-8 are taken as Latin-1, as in JSON.
TEST_F(Cli, CsvQuotesWhereNeededAndIsUtf8) {
    // 1700000000 is 2023-11-14T22:13:20Z, and 0 checks that the very start of the epoch counts as
    // a known time. The column is in UTC, so test_zone does not shift it.
    set_modified(dir.path() / "rec/b,\"q\".rec", 1700000000);
    set_modified(dir.path() / "rec/c\xe9.rec", 0);
    // The pattern reaches the program as rec\* and the path column still shows rec/, so a
    // backslash is accepted as a separator but not repeated in the output. --externals drops
    // a.rec, the only internal level.
    const CliRun r = cli(dir, "--format csv --three-digits --externals 'rec\\*'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "rec file,lev file,s/m,time,path,modified,size\r\n"
              "\"b,\"\"q\"\".rec\",Foo.lev,m,1:08.681,\"rec/b,\"\"q\"\".rec\",2023-11-14T22:13:20Z," +
                  size_of(dir.path() / "rec/b,\"q\".rec") +
                  "\r\n"
                  "c\xc3\xa9.rec,Bar\xc3\xbf.lev,s,not finished,rec/c\xc3\xa9.rec,1970-01-01T00:00:00Z," +
                  size_of(dir.path() / "rec/c\xe9.rec") + "\r\n");
}

// TSV: the same columns as CSV, one line each, separated by tabs; a tab or
// line break in a name is written as \t, \r or \n so that it stays one field.
TEST_F(Cli, TsvSeparatesTheColumnsByTabs) {
    // The name holds a tab, a carriage return and a line feed. Its level is internal, so
    // --externals keeps it out of the first comparison and --internal 2 selects it alone in the
    // second. That leaves one row in which each of the three has to be escaped in both the name
    // and the path.
    write_file(dir / "rec/t\tab\r\nx.rec", single_player(on_level("QWQUU002.LEV", 12)));
    set_modified(dir.path() / "rec/b,\"q\".rec", 1700000000);
    set_modified(dir.path() / "rec/c\xe9.rec", 0);
    set_modified(dir.path() / "rec/t\tab\r\nx.rec", 86400);
    const CliRun r = cli(dir, "--format tsv --externals");
    EXPECT_EQ(r.status, 0);
    // Unlike CSV, the lines end in a bare line feed and the quotes and comma in b's name stand as
    // they are, since only a tab or a line break could split a field.
    EXPECT_EQ(
        r.out,
        "rec file\tlev file\ts/m\ttime\tpath\tmodified\tsize\n"
        "b,\"q\".rec\tFoo.lev\tm\t1:08.68\trec/b,\"q\".rec\t2023-11-14T22:13:20Z\t" +
            size_of(dir.path() / "rec/b,\"q\".rec") +
            "\n"
            "c\xc3\xa9.rec\tBar\xc3\xbf.lev\ts\tnot finished\trec/c\xc3\xa9.rec\t1970-01-01T00:00:00Z\t" +
            size_of(dir.path() / "rec/c\xe9.rec") + "\n");
    EXPECT_EQ(cli(dir, "--format tsv --internal 2").out,
              "rec file\tlev file\ts/m\ttime\tpath\tmodified\tsize\n"
              "t\\tab\\r\\nx.rec\tinternal 2\ts\t0:27.47\trec/t\\tab\\r\\nx.rec\t1970-01-02T00:00:00Z\t" +
                  size_of(dir.path() / "rec/t\tab\r\nx.rec") + "\n");
    // With no rows TSV still prints its header, so a script always finds the columns. The table
    // format prints nothing in that case.
    EXPECT_EQ(cli(dir, "--format tsv 'rec/*.none'").out,
              "rec file\tlev file\ts/m\ttime\tpath\tmodified\tsize\n");
}

// For people: a header and each column as wide as its widest value, counted
// in characters (the names as UTF-8), so a long name never runs into its level.
TEST_F(Cli, TableAlignsTheColumnsToTheirWidestValue) {
    // This name has 24 characters, so the first column becomes 26 wide with the two spaces that
    // separate columns. The header's words count as values too: a column is never narrower than
    // its title.
    write_file(dir / "rec/a_long_name_of_a_run.rec", single_player(on_level("QWQUU055.LEV", 12)));
    set_all_modified(dir.path() / "rec", march_1st_noon);
    // Must come after set_all_modified, which would reset it. Twenty-eight days later is still
    // 11:00 UTC, but the clocks went forward that morning, so the row shows 13:00 where the others
    // show 12:00.
    set_modified(dir.path() / "rec/b,\"q\".rec", march_1st_noon + 28 * day);  // 11:00 UTC, in CEST
    const std::string table =
        "rec file                  lev file     s/m  time          date\n"
        "a.rec                     internal 1   s    0:27.47       2026-03-01 12:00\n"
        "a_long_name_of_a_run.rec  internal 55  s    0:27.47       2026-03-01 12:00\n"
        "b,\"q\".rec                 Foo.lev      m    1:08.68       2026-03-29 13:00\n"
        "c\xc3\xa9.rec                    Bar\xc3\xbf.lev     s    not finished  2026-03-01 12:00\n";
    // --txt is given together with a format to show that the format changes standard output only.
    const CliRun r = cli(dir, "--format table --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, table);
    // stat.txt keeps its own padded lines.
    EXPECT_EQ(read_file(dir.path() / "stat.txt").substr(0, 55),
              "a.rec         internal 1    s   0:27.47\r\n"
              "a_long_name_of");
    // The widths come from the rows printed, not from all runs read: without the unfinished run
    // the time column shrinks from 12 to 7. Level 55 comes before level 1 because of --reverse.
    EXPECT_EQ(cli(dir, "--format table --sort lev --reverse --internals").out,
              "rec file                  lev file     s/m  time     date\n"
              "a_long_name_of_a_run.rec  internal 55  s    0:27.47  2026-03-01 12:00\n"
              "a.rec                     internal 1   s    0:27.47  2026-03-01 12:00\n");
    // No bare header: nothing at all.
    EXPECT_EQ(cli(dir, "--format table 'rec/*.none'").out, "");
    // Wide characters take two columns, combining marks none.
    write_file(dir / "rec/\xe8\xb7\x91.rec", single_player(on_level("QWQUU001.LEV", 12)));  // 跑
    // Here the two characters take one column, so the name counts as 5 and gets 5 spaces, while
    // the name above it counts as 6 and gets 4. Counting bytes or code points would shift the
    // level column in either row.
    write_file(dir / "rec/e\xcc\x81.rec", single_player(on_level("QWQUU001.LEV", 12)));     // e and an acute
    // Needed again, since the two files just written carry the present time.
    set_all_modified(dir.path() / "rec", march_1st_noon);
    EXPECT_EQ(cli(dir, "--format table --internal 1").out,
              "rec file  lev file    s/m  time     date\n"
              "a.rec     internal 1  s    0:27.47  2026-03-01 12:00\n"
              "e\xcc\x81.rec     internal 1  s    0:27.47  2026-03-01 12:00\n"
              "\xe8\xb7\x91.rec    internal 1  s    0:27.47  2026-03-01 12:00\n");
    // The default on a terminal, as script(1) gives one; text in a pipe.
    const std::string command = "cd '" + dir.path().string() + "' && TZ='" + test_zone +
                                "' script -qec \"'" CLOCKR_CLI "' rec/a.rec 2>/dev/null\" /dev/null >.tty";
    // With -e script passes on the status of the command it ran, so going past this line also says
    // that the program exited with 0 on the terminal.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
    // The terminal turns each line feed into a carriage return and line feed, so the same table is
    // compared with \r\n here.
    EXPECT_EQ(read_file(dir.path() / ".tty"),
              "rec file  lev file    s/m  time     date\r\n"
              "a.rec     internal 1  s    0:27.47  2026-03-01 12:00\r\n");
}

// The table fits 80 columns while names are at most 12 characters, whatever
// the levels and times; a longer name widens its own column only. --best,
// --summary and --history lead with the level.
TEST(CliTable, FitsEightyColumnsAndLeadsWithTheLevelWhereItGroups) {
    // Uses its own folder, not the Cli fixture, since the fixture's runs would add rows and change
    // the column widths.
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    // Each value is at the edge of what the widths allow for: names of 12 characters, a level name
    // of 15, "not finished" and the longest negative time. Together they decide whether a line
    // still fits.
    write_file(dir / "rec/twelve_1.rec", single_player(on_level("Fifteen_chars.l", 12, false)));
    write_file(dir / "rec/twelve_2.rec",
               two_player(on_level("QWQUU055.LEV", 3), on_level("QWQUU055.LEV", 3)));
    // Chosen for its long time text, -217410:-22.-49, which is -1304462249 hundredths split into
    // minutes, seconds and hundredths with each part keeping its minus sign: -217410 x 6000 - 22 x
    // 100 - 49.
    write_file(dir / "rec/twelve_3.rec", single_player(on_level("Fifteen_chars.l", -1e9)));
    set_all_modified(dir.path() / "rec", march_1st_noon);
    const std::string best =
        "lev file         s/m  time             date              rec file\n"
        "internal 55      m    0:06.86          2026-03-01 12:00  twelve_2.rec\n"
        "Fifteen_chars.l  s    -217410:-22.-49  2026-03-01 12:00  twelve_3.rec\n";
    // twelve_1 is on the same level as twelve_3 but unfinished, so it has no row. The internal
    // level comes before the external one.
    EXPECT_EQ(cli(dir, "--format table --best").out, best);
    // Each combination is printed as a table and measured, with three digits too, since these
    // widen the time and gain columns. The empty string stands for the plain list, which starts
    // with the file name.
    for (const std::string args : {"", "--best", "--summary", "--history", "--three-digits",
                                   "--summary --three-digits", "--history --three-digits"}) {
        const std::string out = cli(dir, "--format table " + args).out;
        EXPECT_NE(out, "") << args;
        EXPECT_EQ(wider_than(out, 80), std::vector<std::string>{}) << args;
        // Finding the option at position 0 means that the arguments begin with it, so "--summary
        // --three-digits" counts as grouped. "--three-digits" alone does not, and its table starts
        // with the rec file column.
        const bool by_level = args.find("--summary") == 0 || args.find("--history") == 0 || args == "--best";
        EXPECT_EQ(out.rfind(by_level ? "lev file" : "rec file", 0), 0u) << args;
    }
    // A long name moves no other column of --best's table, whose names come last.
    write_file(dir / "rec/a_much_longer_name_than_twelve.rec", single_player(on_level("QWQUU001.LEV", 12)));
    // The new file would otherwise carry the present time, and its date column could not be
    // written down in the expected text.
    set_modified(dir.path() / "rec/a_much_longer_name_than_twelve.rec", march_1st_noon);
    // The expected table is the header, the new row and then the old rows unchanged, taken from
    // best after its first line feed. Internal 1 sorts before internal 55, so the new row comes
    // first.
    const std::string wider = cli(dir, "--format table --best").out;
    EXPECT_EQ(
        wider,
        "lev file         s/m  time             date              rec file\n"
        "internal 1       s    0:27.47          2026-03-01 12:00  a_much_longer_name_than_twelve.rec\n" +
            best.substr(best.find('\n') + 1));
}

// Parsing is the test for valid UTF-8: the fixture's names contain the lone bytes 0xE9 and 0xFF,
// and nlohmann's parser throws on them if they are passed through unconverted. The program reads
// them as Latin-1, so 0xE9 becomes the two bytes C3 A9.
TEST_F(Cli, JsonIsValidUtf8WhateverTheNames) {
    const CliRun r = cli(dir, "--format json");
    EXPECT_EQ(r.status, 0);
    const nlohmann::json rows = nlohmann::json::parse(r.out);  // throws on invalid UTF-8
    ASSERT_EQ(rows.size(), 3u);
    nlohmann::json texts;
    // Only the four text fields are copied and compared here. The typed fields of the same object
    // have a test of their own.
    for (const char* key : {"rec_file", "lev_file", "s_m", "time"}) texts[key] = rows[0][key];
    EXPECT_EQ(texts,
              (nlohmann::json{
                  {"rec_file", "a.rec"}, {"lev_file", "internal 1"}, {"s_m", "s"}, {"time", "0:27.47"}}));
    EXPECT_EQ(rows[1]["rec_file"], "b,\"q\".rec");
    EXPECT_EQ(rows[2]["rec_file"], "c\xc3\xa9.rec");    // Latin-1 é
    EXPECT_EQ(rows[2]["lev_file"], "Bar\xc3\xbf.lev");  // Latin-1 ÿ
    // No such folder exists, and the shell passes the pattern on unexpanded. The output is still a
    // complete JSON document, an empty array, so a reader of the pipe never has to parse nothing.
    EXPECT_EQ(cli(dir, "--format json nothing/*").out, "[]\n");
}

TEST_F(Cli, FiltersSelectTheirRows) {
    EXPECT_EQ(cli(dir, "--internal 1").out, "a.rec         internal 1    s   0:27.47\n");
    // 257 is outside -128 to 127 and is refused as a usage error. -5 is within it and is simply a
    // level that no run is on, so its list is empty; it also shows that a value may begin with a
    // minus sign.
    EXPECT_EQ(cli(dir, "--internal 257").status, 2);
    EXPECT_EQ(cli(dir, "--internal -5").out, "");
    set_modified(dir.path() / "rec/b,\"q\".rec", 951782400);  // a leap day
    EXPECT_EQ(cli(dir, "--external Foo.lev --format csv").out,
              "rec file,lev file,s/m,time,path,modified,size\r\n\"b,\"\"q\"\".rec\",Foo.lev,m,1:08.68,"
              "\"rec/b,\"\"q\"\".rec\",2000-02-29T00:00:00Z," +
                  size_of(dir.path() / "rec/b,\"q\".rec") + "\r\n");
    // The question mark stands for exactly one character, so only a.rec can match. The other two
    // runs have longer names and external levels.
    EXPECT_EQ(cli(dir, "--internals 'rec/?.rec'").out, "a.rec         internal 1    s   0:27.47\n");
}

// stat.txt gets the padded text rows with CRLF line ends whatever --format says. The names keep
// their raw bytes there, where the CSV on standard output is converted to UTF-8.
TEST_F(Cli, TxtAlsoWritesStatTxt) {
    const CliRun r = cli(dir, "--txt --format csv");
    EXPECT_EQ(r.status, 0);
    std::string crlf;
    for (const char* p = text_rows; *p; ++p) crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), crlf);
}

// A folder in the place of stat.txt makes the opening fail for every user, root included, which a
// file without write permission would not. The rows still go to standard output, so a report that
// can't be written costs only the report and the exit status.
TEST_F(Cli, UnwritableStatTxtExitsOneAndStillPrints) {
    fs::create_directory(dir.path() / "stat.txt");
    const CliRun r = cli(dir, "--txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, text_rows);
    // The message names the resolved path of the working folder, so the expected text is canonical
    // as well. Without that the test would fail where the temporary folder is reached through a
    // symbolic link.
    EXPECT_EQ(r.err, "korvo-clockr-cli: stat.txt could not be written. Opening stat.txt for writing in " +
                         fs::canonical(dir.path()).string() + " failed: Is a directory.\n");
    EXPECT_TRUE(fs::is_directory(dir.path() / "stat.txt"));
}

// --report writes the page instead of printing the rows; names as text, as
// UTF-8; with --txt stat.txt still gets the rows; -C's folder is where it goes.
TEST_F(Cli, ReportWritesThePageInsteadOfTheRows) {
    // One run covers both files: standard output stays empty because the page takes the place of
    // the list, while stat.txt gets the rows it would get without --report.
    CliRun r = cli(dir, "--report page.html --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(text_rows));
    const std::string page = read_file(dir.path() / "page.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // The text is searched only up to "on ", because what follows depends on when the test runs.
    EXPECT_NE(page.find("<p class=sel>3 runs in rec/*.rec, on "), std::string::npos);
    EXPECT_NE(page.find("<td>internal 1</td><td class=\"n first\">0:27.47</td>"), std::string::npos);
    // Quotes in a name are escaped as HTML text. The comma needs nothing here, unlike in CSV.
    EXPECT_NE(page.find("<td>b,&quot;q&quot;.rec</td>"), std::string::npos);
    EXPECT_NE(
        page.find("<tr><td>Bar\xc3\xbf.lev</td><td>s</td><td class=\"miss first\" colspan=3>no finished run"),
        std::string::npos);
    // Nothing from elsewhere: no script, link, image or address.
    for (const char* outside : {"<script", "<link", "<img", "url(", "http:", "https:", "src="})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;

    // The filters select the runs, and the page says which.
    r = cli(dir, "--report page.html --players 2 --three-digits");
    // Two of the three runs are single-player, so one remains and the page says "1 run". The
    // option that narrowed the list is repeated in parentheses, and a.rec must not be mentioned
    // anywhere on the page.
    EXPECT_EQ(r.status, 0);
    const std::string two = read_file(dir.path() / "page.html");
    EXPECT_NE(two.find("<p class=sel>1 run in rec/*.rec (--players 2), on "), std::string::npos);
    EXPECT_NE(two.find("<td class=\"n first\">1:08.681</td>"), std::string::npos);
    EXPECT_EQ(two.find("a.rec"), std::string::npos);

    fs::create_directory(dir.path() / "out");
    EXPECT_EQ(cli(dir, "-C rec --report ../out/page.html .").status, 0);
    EXPECT_NE(read_file(dir.path() / "out/page.html").find("3 runs in ./*.rec"), std::string::npos);
}

// As stat.txt: an error says what and why, exits 1, and the old page stays.
TEST_F(Cli, ReportFailuresKeepTheOldPage) {
    // The old content has to begin with page_opening. The program refuses to replace any other
    // file with status 2, and the failures tested here would never be reached.
    const std::string old = page_opening + std::string("old</title>");
    const std::string here = fs::canonical(dir.path()).string();
    fs::create_directory(dir.path() / "folder.html");
    // In the second case one folder can be read and the other not. The page is not written from
    // the part that could be read, unlike the list on standard output, which still shows such
    // rows.
    const std::pair<std::string, std::string> cases[] = {
        {"--report page.html 'missing/*.rec'",
         "korvo-clockr-cli: the folder missing/ could not be read: No such file or directory\n"},
        {"--report page.html rec 'rec/nope/*.rec'",
         "korvo-clockr-cli: the folder rec/nope/ could not be read: No such file or directory\n"},
        {"--report folder.html",
         "korvo-clockr-cli: folder.html could not be written. Opening folder.html for writing in " + here +
             " failed: Is a directory.\n"},
        {"--report nowhere/page.html",
         "korvo-clockr-cli: nowhere/page.html could not be written. Making a new file in " + here +
             "/nowhere failed: No such file or directory.\n"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        // Written afresh for each case, so that a page damaged in one case shows up there and
        // doesn't fail the ones after it.
        write_file(dir / "page.html", Bytes(old.begin(), old.end()));
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(read_file(dir.path() / "page.html"), old);
        // Comparing the whole folder also proves that no temporary file stays behind after a
        // failure.
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"folder.html", "page.html", "rec"}));
    }
    // Each step of the write failing, through the report's seam.
    for (const int step : {static_cast<int>(ReplaceStep::Write), static_cast<int>(ReplaceStep::Flush)}) {
        // The variable holds three numbers: the step, which occurrence of it is to fail, and the
        // error to fail with. It is placed before CLOCKR_CLI_FAULTS, the build of the program run
        // here in place of CLOCKR_CLI.
        write_file(dir / "page.html", Bytes(old.begin(), old.end()));
        const CliRun r = cli(dir, "--report page.html",
                             "CLOCKR_REPORT_FAULT='" + std::to_string(step) + " 1 " + std::to_string(ENOSPC) +
                                 "' '" CLOCKR_CLI_FAULTS "'");
        EXPECT_EQ(r.status, 1) << step;
        EXPECT_NE(r.err.find("page.html could not be written. "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" failed: No space left on device.\n"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir.path() / "page.html"), old) << step;
    }
    // What would be ignored is refused.
    for (const char* other : {"--summary", "--best", "--history", "--sort time", "--format json"}) {
        // The expected message takes the option's name up to the first space, so "--sort time" is
        // reported as --sort. Status 2 marks these as usage errors, apart from the write failures
        // above with status 1.
        const CliRun r = cli(dir, std::string("--report page.html ") + other);
        EXPECT_EQ(r.status, 2) << other;
        EXPECT_EQ(r.err.rfind("korvo-clockr-cli: --report excludes " +
                                  std::string(other).substr(0, std::string(other).find(' ')) + ": ",
                              0),
                  0u)
            << r.err;
    }
    // The first 52 characters end two letters into "expects", so the comparison fixes the wording
    // about the missing value and leaves open how the expected value is described.
    EXPECT_EQ(cli(dir, "--report").err.substr(0, 52), "korvo-clockr-cli: --report: its value is missing; ex");
}

// The page's name forgotten, the shell expands the pattern: the first rec
// file would be the page. Only a new file, an empty one, a stream or an
// earlier page is written over.
TEST_F(Cli, ReportNeverWritesOverAFileThatIsNotOneOfItsPages) {
    // Kept to compare byte for byte after the three refusals, one of which reaches this file
    // through a link.
    const std::string rec = read_file(dir.path() / "rec/a.rec");
    write_file(dir / "notes.html", Bytes{'<', 'p', '>'});
    fs::create_symlink("rec/a.rec", dir.path() / "link.html");
    for (const char* page : {"rec/a.rec", "notes.html", "link.html"}) {
        SCOPED_TRACE(page);
        // The pattern is not quoted, so the shell passes every file in rec as its own argument.
        // That is the command line a forgotten page name leads to.
        const CliRun r = cli(dir, std::string("--report ") + page + " rec/*.rec");
        // Refused as a usage error, status 2, with nothing printed, although the patterns
        // themselves were in order.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "korvo-clockr-cli: --report " + std::string(page) +
                      ": the file is there and is not a page that korvo-clockr-cli wrote; it is left as it "
                      "is (give the page a new file's name)\nRun with --help for more information.\n");
    }
    EXPECT_EQ(read_file(dir.path() / "rec/a.rec"), rec);
    EXPECT_EQ(read_file(dir.path() / "notes.html"), "<p>");

    write_file(dir / "empty.html", Bytes{});
    // new.html comes twice on purpose: the first run creates it, the second has to recognise the
    // page it finds there and replace it. /dev/null stands for the streams, which have no content
    // to check.
    for (const char* page : {"new.html", "empty.html", "new.html", "/dev/null"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(cli(dir, std::string("--report ") + page).status, 0);
    }
    EXPECT_EQ(read_file(dir.path() / "empty.html").rfind(page_opening, 0), 0u);
}

#ifndef _WIN32
// Run as root in a shared folder, where another user made stat.txt and the
// page links to root's files: nothing is written, and the message says why.
TEST_F(Cli, LinksThatAnotherUserPlantedInASharedFolderAreNotFollowed) {
    // Only root can become another user, which making the links below needs. For anyone else the
    // test has nothing to work with.
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a link as another user";
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir.path() / "private");
    write_file(dir / "private/secret", Bytes{'o', 'l', 'd'});
    // Only root may enter this folder, so the other user can point links into it but can't touch
    // its files. Writing through such a link with root's rights is what the program has to refuse.
    fs::permissions(dir.path() / "private", fs::perms(0700));
    fs::rename(dir.path() / "rec", dir.path() / "shared");
    // Everyone may write here and the sticky bit is set, the permissions usual for /tmp. The
    // message expected below speaks of exactly such a folder.
    fs::permissions(dir.path() / "shared", fs::perms(01777));
    const std::string shared = dir / "shared";
    // The targets are relative to shared, where the links lie. One target exists and the other
    // doesn't, so both writing over a file and making a new one through a link are covered.
    ASSERT_TRUE(as_nobody([&shared] {
        return symlink("../private/secret", (shared + "/stat.txt").c_str()) == 0 &&
               symlink("../private/page.html", (shared + "/page.html").c_str()) == 0;
    }));
    const std::string because =
        " was made by another user in a folder that everyone may write to, and is not "
        "followed.\n";
    const std::string in = " in " + fs::canonical(shared).string();
    CliRun r = cli(dir, "-C shared --txt .");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "korvo-clockr-cli: stat.txt could not be written. The symbolic link stat.txt" + in + because);
    r = cli(dir, "-C shared --report page.html .");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "korvo-clockr-cli: page.html could not be written. The symbolic link page.html" + in + because);
    EXPECT_EQ(read_file(dir.path() / "private/secret"), "old");
    // secret kept its content, and no page.html was made beside it, which following the second
    // link would have done.
    EXPECT_EQ(entry_names(dir.path() / "private"), std::vector<std::string>{"secret"});
}
#endif

// A folder of count rec files and an old stat.txt.
class CliReport : public ::testing::Test {
protected:
    // Numbers from 10000 all have five digits, so name order is number order and each row has the
    // same length. All files hold the same bytes, made once, since only their number matters.
    void fill(int count) {
        fs::create_directory(dir.path() / "rec");
        const Bytes bytes = single_player(on_level("QWQUU001.LEV", 12));
        for (int i = 0; i < count; ++i)
            write_file(dir / ("rec/" + std::to_string(10000 + i) + ".rec"), bytes);
        write_file(dir / "stat.txt", Bytes(old.begin(), old.end()));
    }

    // What stat.txt holds before each run. The tests compare with it afterwards, so a new report
    // that replaced it, even in part, shows.
    const std::string old = "old report\r\n";
    TempDir dir;
};

// Works in two halves. First the pass runs inside this process to collect the steps of the write
// that can fail; then the program runs once for each of them and is told to fail at exactly that
// step. New steps in the write are therefore covered without a change here.
TEST_F(CliReport, EachFailingStepExitsOneWithItsReasonAndKeepsTheOldReport) {
    // 300 rows of 41 bytes with their CRLF are 12300 bytes for stat.txt, so the faults are met
    // with a report of some length to write and not just a few lines.
    fill(300);
    const std::string rows = cli(dir, "").out;
    std::vector<InjectedFault> faults;
    {
        // run_pass works with paths relative to the current folder, so the process has to be in
        // dir for it. The block ends that before the program is started below.
        CurrentDir cwd(dir.path());
        faults = every_fault(
            [] {
                RecordingSink sink;
                run_pass(sink, true);
            },
            ENOSPC);
    }
    // The loop below would pass with an empty or short list. This makes sure that the search found
    // a reasonable number of steps to try.
    ASSERT_GE(faults.size(), 7u);
    const std::string start = "korvo-clockr-cli: stat.txt could not be written. ";
    const std::string end =
        " in " + fs::canonical(dir.path()).string() + " failed: No space left on device.\n";
    for (const InjectedFault& fault : faults) {
        SCOPED_TRACE(fault.name());
        write_file(dir / "stat.txt", Bytes(old.begin(), old.end()));
        const CliRun r = cli(dir, "--txt",
                             "CLOCKR_REPORT_FAULT='" + std::to_string(static_cast<int>(fault.step)) + " " +
                                 std::to_string(fault.nth) + " " + std::to_string(fault.error) +
                                 "' '" CLOCKR_CLI_FAULTS "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, rows);
        // The middle of the message names the operation that failed and differs between steps, so
        // only its beginning and its end are compared.
        EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
        EXPECT_NE(r.err.find(end), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir.path() / "stat.txt"), old);
        // The temporary file has to be gone after each failure, whichever step it happened at.
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"rec", "stat.txt"}));
    }
}

// `--txt | head -1`: the tool dies of the closed pipe in the middle of the
// pass, having written more than a pipe holds.
TEST_F(CliReport, CutOffByAClosedPipeLeavesNothingBehind) {
    // 3000 rows of 40 bytes are 120000 bytes, more than the 65536 a Linux pipe usually holds. The
    // program therefore can't finish writing into the pipe before head has gone.
    fill(3000);
    const std::string command =
        "cd '" + dir.path().string() + "' && '" CLOCKR_CLI "' --txt | head -c 1 >/dev/null";
    // The result is ignored on purpose: a pipeline's status is that of its last command, head, and
    // says nothing about the program.
    std::system(command.c_str());
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), old);
    EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"rec", "stat.txt"}));
}

// A readable folder without a match is a valid answer, so a new, empty stat.txt is written. That
// differs from a folder that can't be read, where the old report stays.
TEST_F(Cli, NothingMatchedIsSuccess) {
    const CliRun r = cli(dir, "--txt 'rec/*.none'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "");
}

// A folder that cannot be listed is no empty list: it says so and why, the
// other patterns are still listed, and stat.txt stays as it was.
TEST_F(Cli, AFolderThatCannotBeListedFailsAndKeepsStatTxt) {
    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    write_file(dir / "plain", Bytes{});
    // The three cases are a missing folder, a missing one below an existing folder with
    // backslashes as separators, and a path whose folder is a plain file. Messages show the folder
    // part of the pattern, with forward slashes.
    const std::pair<std::string, std::string> cases[] = {
        {"'missing/*.rec'", "the folder missing/ could not be read: No such file or directory"},
        {"'rec\\nope\\*.rec'", "the folder rec/nope/ could not be read: No such file or directory"},
        {"'plain/*.rec'", "the folder plain/ could not be read: Not a directory"},
    };
    for (const auto& [pattern, message] : cases) {
        // The readable file comes first and its row has to appear although the next pattern fails.
        // --txt is there so that a wrongly replaced stat.txt would be noticed.
        const CliRun r = cli(dir, "--txt --internals rec/a.rec " + pattern);
        EXPECT_EQ(r.status, 1) << pattern;
        EXPECT_EQ(r.out, "a.rec         internal 1    s   0:27.47\n") << pattern;
        EXPECT_EQ(r.err, "korvo-clockr-cli: " + message + "\n") << pattern;
        EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old") << pattern;
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"plain", "rec", "stat.txt"}));
    }
    EXPECT_EQ(cli(dir, "--format json 'missing/*'").out, "[]\n");
}

// A pattern that names a folder lists its rec files, as its *.rec would; a
// folder's pattern too long for a path is no empty list either.
TEST_F(Cli, AFolderAsPatternListsItsRecFiles) {
    // sub.rec is a folder with the ending of a recording. It must not turn up as a run of
    // game/rec, but given as a pattern it is a folder like any other, here an empty one.
    fs::create_directories(dir.path() / "game/rec/sub.rec");
    write_file(dir / "game/rec/g.rec", single_player(on_level("QWQUU003.LEV", 12)));
    // A valid recording with another ending. It must not be listed, which shows that a folder
    // stands for its *.rec files and not for everything in it.
    write_file(dir / "game/rec/g.txt", single_player(on_level("QWQUU004.LEV", 12)));
    const std::string g = "g.rec         internal 3    s   0:27.47\n";
    // A folder is recognised with and without the final separator and with either kind of slash.
    // 'game/re?' contains a wildcard, so it is matched as a pattern: it finds only the folder rec,
    // which is no run, and lists nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"rec", text_rows},
        {"rec/", text_rows},
        {"'rec\\'", text_rows},
        {"game/rec", g},
        {"'game\\rec'", g},
        {"./game/rec/", g},
        {"game/rec/sub.rec", ""},
        {"'game/re?'", ""},
        {"game/rec/g.rec rec/a.rec", g + std::string(text_rows).substr(0, 40)},
    };
    for (const auto& [args, out] : cases) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, out) << args;
        EXPECT_EQ(r.err, "") << args;
    }
    EXPECT_EQ(nlohmann::json::parse(cli(dir, "--format json game/rec").out)[0]["path"], "game/rec/g.rec");

    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    const std::string deep = std::string(200, 'd') + "/" + std::string(55, 'e');  // 256 characters
    fs::create_directories(dir.path() / deep);
    const CliRun r = cli(dir, "--txt " + deep);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "korvo-clockr-cli: the folder " + deep + " could not be read: " + deep +
                         "/*.rec is longer than 259 characters\n");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
}

// -C / --folder: as if started in the folder, its default pattern and its
// stat.txt; one that cannot be entered is named with the system's reason,
// and nothing is listed or written.
TEST_F(Cli, FolderOptionRunsAsIfStartedThere) {
    fs::create_directories(dir.path() / "game/rec");
    write_file(dir / "game/rec/g.rec", single_player(on_level("QWQUU003.LEV", 12)));
    const std::string g = "g.rec         internal 3    s   0:27.47\n";
    // The option is tried in its forms: a short one with and without a space, a long one with a
    // space and with an equals sign. With "-C game" alone the default pattern is looked up below
    // game; with game/rec the patterns "." and "g.rec" are.
    const std::pair<std::string, std::string> cases[] = {
        {"-C game", g},      {"--folder game", g},     {"--folder=game rec", g},
        {"-Cgame/rec .", g}, {"-C game/rec g.rec", g},
    };
    for (const auto& [args, out] : cases) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, out) << args;
    }
    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    // This run has no --sort and no other format, so stat.txt is the printed row with CRLF. It
    // lands in game, and the one in the starting folder keeps its content.
    EXPECT_EQ(cli(dir, "-C game --txt").status, 0);
    EXPECT_EQ(read_file(dir.path() / "game/stat.txt"), with_crlf(g));
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");

    // Removed so that the last check can prove that none of the failing runs wrote a report into
    // game.
    fs::remove(dir.path() / "game/stat.txt");
    write_file(dir / "plain", Bytes{});
    // Even with --format json nothing is printed when the folder can't be entered, not even an
    // empty array: the run ends before any output begins.
    const std::pair<std::string, std::string> failures[] = {
        {"-C nowhere", "the folder nowhere could not be opened: No such file or directory"},
        {"--folder plain", "the folder plain could not be opened: Not a directory"},
        {"-C game/rec/g.rec --format json", "the folder game/rec/g.rec could not be opened: Not a directory"},
    };
    for (const auto& [args, message] : failures) {
        const CliRun r = cli(dir, args + " --txt");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, "korvo-clockr-cli: " + message + "\n") << args;
    }
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
    EXPECT_EQ(entry_names(dir.path() / "game"), std::vector<std::string>{"rec"});
}

// Nothing listed: on a terminal one line on standard error says so, with the
// patterns and what left every run out; the table prints nothing, not even
// its header. Into a pipe nothing is said, as scripts expect.
TEST_F(Cli, NothingListedIsSaidOnATerminal) {
    // Each case pairs arguments with the message they should lead to. "All 3 runs" counts a, b and
    // c, not junk.rec, which is no run. The empty message in the last case stands for a run that
    // is listed, where nothing may be said.
    const std::pair<std::string, std::string> cases[] = {
        {"'rec/*.none'", "no rec file in rec/*.none"},
        {"'rec/*.none' 'rec/j*' missing.rec", "no rec file in rec/*.none, rec/j* and missing.rec"},
        {"--external Nope.lev", "--external Nope.lev left out all 3 runs in rec/*.rec"},
        {"--internals --players 2", "--internals --players 2 left out all 3 runs in rec/*.rec"},
        {"--summary --internal 7 rec/a.rec", "--internal 7 left out the one run in rec/a.rec"},
        {"--best 'rec/c*'", "--best found no finished run in rec/c*"},
        {"--history 'rec/c*'", "--history found no run that lowered its level's best in rec/c*"},
        {"--history --until 1970-01-02", "--until 1970-01-02 left out all 3 runs in rec/*.rec"},
        {"rec/a.rec", ""},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        const CliRun piped = cli(dir, args);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.err, "");
        // Output is empty exactly when a message is expected, so the one line checks both the
        // empty cases and the listed one.
        EXPECT_EQ(piped.out.empty(), !message.empty());
        // The 2>.err is inside the command given to script, so standard output is the terminal
        // while standard error goes to a file and can be read on its own. The pattern quotes
        // survive inside the outer double quotes and are taken off by the inner shell.
        const std::string command = "cd '" + dir.path().string() + "' && script -qec \"'" CLOCKR_CLI "' " +
                                    args + " 2>.err\" /dev/null >.tty";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
        // The same arguments that said nothing into files say their line here, so what decides is
        // standard output being a terminal.
        EXPECT_EQ(read_file(dir.path() / ".err"),
                  message.empty() ? "" : "korvo-clockr-cli: nothing listed: " + message + "\n");
        EXPECT_EQ(read_file(dir.path() / ".tty").empty(), !message.empty());
    }
}

// -v says why each entry was left out, in enumeration order, on standard
// error only; without it nothing is said when standard error is no terminal,
// and one line says how many when it is one.
TEST_F(Cli, VerboseSaysWhyEachEntryWasLeftOut) {
    // A recording that is complete but for its version number, so that the reason given can only
    // be the version.
    RecordPlan old_version = on_level("Foo.lev");
    old_version.version = 130;
    write_file(dir / "rec/old.rec", single_player(old_version));
    fs::create_directory(dir.path() / "rec/sub.rec");
    // A link to a name that doesn't exist: the entry is enumerated but can't be opened, which
    // gives the system's own reason in the message.
    fs::create_symlink("nowhere.rec", dir.path() / "rec/gone.rec");
    const std::string why =
        "korvo-clockr-cli: rec/gone.rec: could not be opened: No such file or directory\n"
        "korvo-clockr-cli: rec/junk.rec: too short to be a rec file\n"
        "korvo-clockr-cli: rec/old.rec: not a rec file: version 130, not 131\n"
        "korvo-clockr-cli: rec/sub.rec: a folder\n";
    // Each case pairs arguments with the same ones less the -v. The lists must be equal, so the
    // reasons never get into the output, whatever the filter or format.
    const std::pair<std::string, std::string> cases[] = {{"-v", ""},
                                                         {"--verbose --internals", "--internals"},
                                                         {"-v --best --format json", "--best --format json"}};
    for (const auto& [args, without] : cases) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.err, why) << args;
        EXPECT_EQ(r.out, cli(dir, without).out) << args;
    }
    EXPECT_EQ(cli(dir, "").err, "");
    // On a terminal, as script(1) gives one.
    const std::string command = "cd '" + dir.path().string() +
                                "' && script -qec \"'" CLOCKR_CLI "' >/dev/null\" /dev/null >.tty 2>&1";
    // Here standard output is thrown away inside script and standard error remains the terminal,
    // the reverse of the test before. The four entries are gone, junk, old and sub.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
    EXPECT_EQ(read_file(dir.path() / ".tty"), "korvo-clockr-cli: 4 entries left out; -v says why\r\n");
}

// The number comes from CLOCKR_VERSION, so a new version needs no change here.
TEST_F(Cli, VersionPrintsNameAndVersion) {
    const CliRun r = cli(dir, "--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "korvo-clockr-cli " CLOCKR_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// Every argument list contains --txt, so a program that began its work before it had checked all
// arguments would replace stat.txt. The list includes a pattern that is too long in front of a
// valid one: the valid one must not be listed either.
TEST_F(Cli, UsageErrorsExitTwoAndTouchNothing) {
    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    // One character more than the 259 allowed. The limit itself is tried at the end of the test,
    // where a name that no file has gives an empty list and status 0.
    const std::string long_pattern(260, 'p');
    for (const std::string& args : std::vector<std::string>{
             "--txt --bogus", "--txt --internals --externals", "--txt --internal 3 --external X",
             "--txt --internals --internal 3", "--txt --internal 128", "--txt --internal -129",
             "--txt --internal x", "--txt --internal", "--txt --external ABCDEFGHIJKLMNOPQRST",
             "--txt " + long_pattern, "--txt --format xml", "--txt --sort", "--txt --sort size",
             "--txt --reverse", "--txt --format json " + long_pattern + " rec/a.rec",
             "--txt --history --best"}) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args;
    }
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
    // The limits themselves are accepted.
    EXPECT_EQ(cli(dir, "--internal -128").status, 0);
    // 19 letters, the longest level name allowed. The list above has the same with one letter
    // more.
    EXPECT_EQ(cli(dir, "--external ABCDEFGHIJKLMNOPQRS").status, 0);
    EXPECT_EQ(cli(dir, std::string(259, 'p')).status, 0);
}

// Each usage error names the option and what it expects.
TEST_F(Cli, UsageErrorsSayWhatTheOptionExpects) {
    const std::pair<std::string, std::string> cases[] = {
        {"--internal abc", "--internal: abc is not a number; expects a whole number N from -128 to 127\n"},
        {"--internal 300", "--internal: 300 is out of range; expects a whole number N from -128 to 127\n"},
        {"--internal", "--internal: its value is missing; expects a whole number N from -128 to 127\n"},
        {"--external",
         "--external: its value is missing; expects a level file NAME of at most 19 characters\n"},
        {"--format xml", "--format: 'xml' is unknown; expects text, csv, tsv, json or table\n"},
        {"--sort size", "--sort: 'size' is unknown; expects rec, lev, sm, time or date\n"},
        {"--sort", "--sort: its value is missing; expects rec, lev, sm, time or date\n"},
        {"--reverse", "--reverse requires --sort\n"},
        {"--internals --externals", "--internals excludes --externals; give one level filter at most\n"},
        {"--summary --sort time", "--summary excludes --sort: the summary has its own order\n"},
        {"--best --summary", "--summary excludes --best: the summary shows each level's best already\n"},
        {"--history --sort date", "--history excludes --sort: the history has its own order\n"},
        {"--best --history", "--history excludes --best: the history ends at each level's best\n"},
        {"--history --summary", "--history excludes --summary: give one of them\n"},
        {std::string(260, 'p'),
         "PATTERN: longer than 259 characters; expects a path of at most 259 characters\n"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        // Only the first line is compared; the hint at --help that follows is checked in the next
        // test.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "korvo-clockr-cli: " + message) << args;
    }
    // Decimal as typed: no octal or hexadecimal reading of a level number.
    EXPECT_EQ(cli(dir, "--internal 01").out, "a.rec         internal 1    s   0:27.47\n");
    // A leading zero is accepted and ignored. The fixture has no run on such a level, so the list
    // is empty.
    EXPECT_EQ(cli(dir, "--internal 010").out, "");
    EXPECT_EQ(cli(dir, "--internal 0x1").status, 2);
}

// What CLI11 would let through or word its own way: a mistyped option gets
// the nearest known one, a switch takes no value, and after "--" every word
// is a pattern.
TEST_F(Cli, MistypedOptionsAndSwitchValuesAreUsageErrors) {
    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    // The cases cover letters left out or swapped, the beginning of an option, a repeated option
    // and a switch with a value. -C and --folder count as the same option, so one of each is
    // "given twice", reported under the long name.
    const std::pair<std::string, std::string> cases[] = {
        {"--three-digit", "unknown option --three-digit; did you mean --three-digits?"},
        {"--three", "unknown option --three; did you mean --three-digits?"},  // the start of one
        {"--summ", "unknown option --summ; did you mean --summary?"},
        {"--format csv --format json", "--format: given twice"},
        {"-C rec --folder=rec", "--folder: given twice"},
        {"--txt --intenral 3", "unknown option --intenral; did you mean --internal?"},
        {"--exteranls", "unknown option --exteranls; did you mean --externals?"},
        {"--formt=csv", "unknown option --formt; did you mean --format?"},
        {"-x", "unknown option -x; did you mean -h?"},
        {"--txt=no", "--txt: a switch, it takes no value (--txt=no)"},
        {"--best=1 --txt", "--best: a switch, it takes no value (--best=1)"},
        {"rec/a.rec -a.rec", "unknown option -a.rec (a pattern that begins with - goes after --)"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, "korvo-clockr-cli: " + message + "\nRun with --help for more information.\n")
            << args;
    }
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
    // Values may look like options; "--" ends the options.
    EXPECT_EQ(cli(dir, "--internal -5 --external=--txt").status, 2);  // two level filters
    // Here --txt is the value of --external, a level name that no run has, and not the switch. So
    // the list is empty and no report is written.
    EXPECT_EQ(cli(dir, "--external --txt").out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "stat.txt.clockr-0.tmp"));
    // Two recordings whose names look like options. The second has no .rec ending and is listed
    // all the same, since an exact name is a pattern that matches just that file.
    write_file(dir / "-a.rec", single_player(on_level("QWQUU001.LEV", 12)));
    write_file(dir / "--txt", single_player(on_level("QWQUU002.LEV", 12)));
    const CliRun r = cli(dir, "--internals -- -a.rec --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "-a.rec        internal 1    s   0:27.47\n"
              "--txt         internal 2    s   0:27.47\n");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
}

// A failed write to standard output says why, and the run fails.
TEST_F(Cli, AFailedWriteToStandardOutputSaysWhy) {
    // Every write to /dev/full fails with "no space left on device", which makes this error
    // available on Linux without filling a disk.
    const std::string command =
        "cd '" + dir.path().string() + "' && '" CLOCKR_CLI "' --format json >/dev/full 2>.err";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_EQ(
        read_file(dir.path() / ".err"),
        "korvo-clockr-cli: the list could not be written to standard output: No space left on device\n");
}

// --help's options, each entry's lines joined: what each says, by the names
// it begins with.
std::vector<std::pair<std::string, std::string>> help_entries(const std::string& help) {
    // Reads the printed help by its indentation. Two spaces begin an entry, deeper lines continue
    // the one before, and lines further left, such as the usage line, belong to no entry. "  -h,
    // --help  Text" gives the names "-h, --help" and the description "Text".
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& line : lines_of(help)) {
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos) continue;
        if (text == 2) {  // names, then the help beside them or below
            // Two spaces in a row separate the names from the help beside them. If there are none,
            // the names fill the line: gap is npos, the substr count runs to the end, and the
            // description starts empty and is filled by the lines below.
            const std::size_t gap = line.find("  ", 2);
            entries.emplace_back(
                line.substr(2, gap - 2),
                gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap)));
        } else if (text > 2 && !entries.empty()) {
            // Joined by one space, so the text comes out the same wherever it was wrapped. When
            // the description begins below the names there is nothing yet to separate it from.
            std::string& description = entries.back().second;
            description += (description.empty() ? "" : " ") + line.substr(text);
        }
    }
    return entries;
}

// --help shows every option of the table with its names, value and help, and
// what the table says of it besides, at the terminal's width: 80 columns
// into a pipe or a file (whatever COLUMNS says), COLUMNS on a terminal, the
// help below the names where beside them leaves too little room.
TEST_F(Cli, HelpShowsEveryOptionOfTheTableWithinTheWidth) {
    // Both go to a file, so 80 columns apply even with COLUMNS=200 set. The narrower widths below
    // have to be tried on a terminal.
    std::vector<std::pair<std::string, std::size_t>> runs = {
        {cli(dir, "--help").out, 80}, {cli(dir, "--help", "COLUMNS=200 '" CLOCKR_CLI "'").out, 80}};
    for (const int columns : {50, 36}) {
        const std::string command = "cd '" + dir.path().string() +
                                    "' && script -qec \"COLUMNS=" + std::to_string(columns) +
                                    " '" CLOCKR_CLI "' --help\" /dev/null >.tty";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
        runs.emplace_back(read_file(dir.path() / ".tty"), columns);
    }
    for (const auto& [help, width] : runs) {
        SCOPED_TRACE(width);
        EXPECT_EQ(wider_than(help, width), std::vector<std::string>{});
        EXPECT_EQ(help.rfind("Usage: korvo-clockr-cli [OPTIONS]", 0), 0u);
        const auto entries = help_entries(help);
        // The loop below pairs each printed entry with the table entry at the same index, so the
        // counts have to agree before it starts. It also fails when an option is missing from the
        // help.
        ASSERT_EQ(entries.size(), std::size(options));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Option& o = options[i];
            SCOPED_TRACE(o.name);
            // The expected names are put together from the table: a positional argument is shown
            // with "...", any other with its short name first if it has one, then the value's
            // name.
            std::string names = o.positional() ? std::string(o.name) + "..."
                                : o.short_name ? std::string(o.short_name) + ", " + o.name
                                               : std::string(o.name);
            if (o.metavar && !o.positional()) names += std::string(" ") + o.metavar;
            EXPECT_EQ(entries[i].first, names);
            const std::string suffix = help_suffix(o);
            EXPECT_EQ(entries[i].second, std::string(o.help) + (suffix.empty() ? "" : " (" + suffix + ")"));
        }
        // The closing text is wrapped to the width, so the lines are joined with spaces before
        // searching for it. It could otherwise be broken at any word.
        std::string joined;
        for (const std::string& line : lines_of(help)) joined += line + " ";
        EXPECT_NE(joined.find("The game's internal levels are 1 to 55. " + std::string(program_footer)),
                  std::string::npos);
    }
}

// What --help adds to an option's help comes from its fields in the table.
TEST(CliHelp, SuffixesSayWhatTheTableSays) {
    const std::pair<OptionId, std::string> cases[] = {
        {OptionId::Pattern, "each at most 259 characters; default rec/*.rec"},
        {OptionId::Folder, "DIR: at most 259 characters"},
        {OptionId::Internals, "one level filter at most"},
        {OptionId::Internal, "N: -128 to 127; one level filter at most"},
        {OptionId::External, "NAME: at most 19 characters; one level filter at most"},
        {OptionId::Players, "N: 1 or 2"},
        {OptionId::Since,
         "WHEN: YYYY-MM-DD or YYYY-MM-DD[T ]HH:MM[:SS] in local time, or an age before now: a whole number "
         "with h, d or w, as 36h, 10d, 2w"},
        {OptionId::Format, "FORMAT: text, csv, tsv, json or table"},
        {OptionId::Reverse, "with --sort"},
        {OptionId::Summary, "not with --best or --sort"},
        {OptionId::History, "not with --sort, --best or --summary"},
        {OptionId::Txt, ""},
    };
    // The texts are written out here, while the test above compares the help with whatever
    // help_suffix returns. Together they fix both the wording and its appearance in the help.
    for (const auto& [id, suffix] : cases) EXPECT_EQ(help_suffix(option(id)), suffix) << option(id).name;
}

// Each option with a value takes what the table allows and nothing else, and
// says so: a table entry without its check fails here.
TEST_F(Cli, EveryValueOptionChecksItsValue) {
    // Goes through the table itself and derives good and bad values from each entry's kind and
    // limits, so a new option is tested as soon as it is in the table.
    for (const Option& o : options) {
        if (o.value == ValueKind::None) continue;
        SCOPED_TRACE(o.name);
        // A positional argument has no name to type, so its value stands alone on the command
        // line.
        const std::string name = o.positional() ? "" : std::string(o.name) + " ";
        std::vector<std::string> good, bad;
        switch (o.value) {
            case ValueKind::Choice:
                for (const Choice& c : o.choices) good.push_back(c.name);
                bad.push_back("nonesuch");
                break;
            case ValueKind::Number:
                // The limits and the numbers next to them: for --internal that is -128 and 127,
                // which are accepted, and -129 and 128, which are refused. The x stands for text
                // that is no number.
                good = {std::to_string(o.low), std::to_string(o.high)};
                bad = {std::to_string(o.low - 1), std::to_string(o.high + 1), "x"};
                break;
            case ValueKind::Text:
                good.push_back(std::string(o.max_length, 'p'));
                bad.push_back(std::string(o.max_length + 1, 'p'));
                break;
            case ValueKind::When:
                good = {"2026-02-28", "2026-02-28T23:59", "2026-02-28 23:59:59", "36h", "10d", "2w"};
                // Refused are dates that don't exist, such as 29 February 2026, the hour 24, a
                // time without minutes, one-digit months, and ages with a sign, a fraction, an
                // unknown unit or no number. The empty value is refused as well.
                bad = {
                    "yesterday", "2026-13-40", "2026-02-29", "2026-1-05", "2026-01-05T24:00", "2026-01-05T10",
                    "3x",        "-2d",        "d",          "2.5d",      "2026-01-05Z",      ""};
                break;
            case ValueKind::None: break;
        }
        // Taken: no such folder, or a file name longer than the system's
        // longest, is a run's failure, not a usage error.
        const bool fails_to_run = o.id == OptionId::Folder || o.id == OptionId::Report;
        // A good value may name a level, file or time that selects nothing, which is status 0. For
        // the two options set apart above the value passes the check and the run then fails,
        // status 1.
        for (const std::string& value : good)
            EXPECT_EQ(cli(dir, name + "'" + value + "'").status, fails_to_run ? 1 : 0) << value;
        for (const std::string& value : bad) {
            const CliRun r = cli(dir, name + "'" + value + "'");
            EXPECT_EQ(r.status, 2) << value;
            const std::string first_line = r.err.substr(0, r.err.find('\n'));
            EXPECT_EQ(first_line.rfind("korvo-clockr-cli: " + std::string(o.name) + ": ", 0), 0u) << r.err;
            // Every refusal repeats what expected_value says for the option, so message and table
            // can't drift apart.
            EXPECT_NE(first_line.find("; expects " + expected_value(o)), std::string::npos) << r.err;
        }
        if (!o.positional()) {
            // The name alone, as the last word, leaves no value to take. The message is compared
            // up to the semicolon, after which the expected value follows.
            const std::string err = cli(dir, o.name).err;
            EXPECT_EQ(err.substr(0, err.find(';')),
                      "korvo-clockr-cli: " + std::string(o.name) + ": its value is missing");
        }
    }
}

// time_units is the recorded finishing time as it is, time_ms and time_cs are the same in
// thousandths and hundredths: 12 gives 27472 and 2747. Unfinished runs have null in all three, so
// that no number can be mistaken for a time.
TEST_F(Cli, JsonHasTypedFieldsBesideTheTexts) {
    write_file(dir / "rec/d.rec", single_player(on_level("QWQUU055.LEV", -1)));
    write_file(dir / "rec/e.rec",
               single_player(on_level("Inf.lev", std::numeric_limits<double>::infinity())));
    const CliRun r = cli(dir, "--format json");
    EXPECT_EQ(r.status, 0);
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    ASSERT_EQ(rows.size(), 5u);
    // Removes the text fields and the file's facts from a copy of the row, so the typed fields can
    // be compared as one object. A typed field added or missing fails the comparison too.
    const auto typed = [](const nlohmann::json& row) {
        nlohmann::json t = row;
        for (const char* text : {"rec_file", "lev_file", "s_m", "time", "path", "modified", "size"})
            t.erase(text);
        return t;
    };
    using nlohmann::json;
    EXPECT_EQ(typed(rows[0]), (json{{"players", 1},
                                    {"internal_level", 1},
                                    {"finished", true},
                                    {"time_units", 12.0},
                                    {"time_ms", 27472},
                                    {"time_cs", 2747}}));
    EXPECT_EQ(typed(rows[1]), (json{{"players", 2},
                                    {"internal_level", nullptr},
                                    {"finished", true},
                                    {"time_units", 30.0},
                                    {"time_ms", 68681},
                                    {"time_cs", 6868}}));
    EXPECT_EQ(typed(rows[2]), (json{{"players", 1},
                                    {"internal_level", nullptr},
                                    {"finished", false},
                                    {"time_units", nullptr},
                                    {"time_ms", nullptr},
                                    {"time_cs", nullptr}}));
    EXPECT_EQ(rows[3]["time"], "0:-2.-28");
    // Negative times are cut towards zero: -2289 thousandths give -228 hundredths, not -229. The
    // text -2.-28 shows seconds and hundredths each with its own sign.
    EXPECT_EQ(typed(rows[3]), (json{{"players", 1},
                                    {"internal_level", 55},
                                    {"finished", true},
                                    {"time_units", -1.0},
                                    {"time_ms", -2289},
                                    {"time_cs", -228}}));
    // An infinite finish time: the product's low 32 bits are 0, as the text shows.
    EXPECT_EQ(rows[4]["time"], "0:00.00");
    // JSON has no infinity, so time_units is null although the run is finished. That is the one
    // case here where finished is true and the units are missing.
    EXPECT_EQ(typed(rows[4]), (json{{"players", 1},
                                    {"internal_level", nullptr},
                                    {"finished", true},
                                    {"time_units", nullptr},
                                    {"time_ms", 0},
                                    {"time_cs", 0}}));
    // The file's facts come last.
    set_modified(dir.path() / "rec/e.rec", 4102444799);
    // The time just set lies beyond 2147483647, the last second a signed 32-bit number can hold,
    // so the date must not pass through one.
    const nlohmann::json e = nlohmann::json::parse(cli(dir, "--format json 'rec/e*'").out)[0];
    EXPECT_EQ(e["path"], "rec/e.rec");
    EXPECT_EQ(e["modified"], "2099-12-31T23:59:59Z");
    EXPECT_EQ(e["size"], fs::file_size(dir.path() / "rec/e.rec"));
    // The keys keep their order: the texts first.
    EXPECT_EQ(r.out.find("{\"rec_file\":\"a.rec\",\"lev_file\":\"internal "
                         "1\",\"s_m\":\"s\",\"time\":\"0:27.47\",\"players\":1"),
              4u);
}

// Each JSON row is written directly; byte for byte it is what nlohmann's
// dump() gives the same object, whatever the names, times and facts.
TEST(CliJson, EachRowIsTheDocumentNlohmannWouldWrite) {
    struct Case {
        // The texts of one row and the values behind them. facts_known false stands for a file
        // whose modification time and size are not known; both become null in the object.
        const char* rec_file;
        const char* lev_file;
        const char* s_m;
        double finish_time;  // NaN: not finished
        bool facts_known;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The names hold what JSON has to escape or convert: quotes, backslashes, control characters
    // and Latin-1 bytes, besides proper UTF-8 that must stay. The times test number output: 0.1 +
    // 0.2 needs 17 digits, 1e-7 an exponent, and infinity has no number at all.
    const Case cases[] = {
        {"plain.rec", "internal 7", "s", 26.208, true},
        {"q\"b\\s/.rec", "Foo.lev", "m", 0.1 + 0.2, true},
        {"ctl\x01\x08\x09\x0a\x0c\x0d\x1f\x7f.rec", "internal 55", "s", -1e9, true},
        {"latin\xe9\xff.rec", "Bar\xff.lev", "s", nan, false},
        {"utf8 \xe8\xb7\x91 e\xcc\x81.rec", "internal 1", "m", 1e-7, true},
        {"inf.rec", "Inf.lev", "s", std::numeric_limits<double>::infinity(), false},
        {"big.rec", "Big.lev", "s", 123456789.125, true},
    };
    // An unnamed temporary file lets the printer write to a real stream, and it disappears when it
    // is closed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Output out{file};
    RowOutput printer(Format::Json, out, false);
    std::string expected;
    for (const Case& c : cases) {
        // row_of_texts is given "not finished" for every row, and the fields that matter are then
        // set from the case. NaN is the mark for unfinished; it never reaches the row, which gets
        // 0 instead.
        ListRow row = row_of_texts(c.rec_file, c.lev_file, c.s_m, "not finished");
        row.finished = !std::isnan(c.finish_time);
        row.finish_time = row.finished ? c.finish_time : 0;
        row.time = row.finished ? time_product(row.finish_time, false) : 0;
        row.facts_known = c.facts_known;
        row.modified = c.facts_known ? 1772362800 : 0;
        row.size = c.facts_known ? 1234567 : 0;
        // The folder is passed beside the row, and the path field is the two joined. It contains a
        // quote and a backslash, so the folder part has to be escaped as well.
        printer.print({row, "dir\\ \"x\"/"});

        const std::string time =
            row.finished ? time_text(row.finish_time, false) : std::string("not finished");
        // ordered_json keeps the fields in the order they are added. Plain nlohmann::json would
        // sort them by name, and dump() could not match the printed bytes.
        nlohmann::ordered_json o = {{"rec_file", name_to_utf8(row.rec_file)},
                                    {"lev_file", name_to_utf8(c.lev_file)},
                                    {"s_m", c.s_m},
                                    {"time", time},
                                    {"players", std::strcmp(c.s_m, "m") == 0 ? 2 : 1}};
        const std::optional<int> level = internal_level_number(c.lev_file);
        o["internal_level"] = level ? nlohmann::ordered_json(*level) : nullptr;
        o["finished"] = row.finished;
        o["time_units"] = row.finished && std::isfinite(row.finish_time)
                              ? nlohmann::ordered_json(row.finish_time)
                              : nlohmann::ordered_json(nullptr);
        // true asks for thousandths and false for hundredths. Each is computed from the finishing
        // time itself, not one from the other.
        o["time_ms"] = row.finished ? nlohmann::ordered_json(time_product(row.finish_time, true))
                                    : nlohmann::ordered_json(nullptr);
        o["time_cs"] = row.finished ? nlohmann::ordered_json(time_product(row.finish_time, false))
                                    : nlohmann::ordered_json(nullptr);
        o["path"] = name_to_utf8((std::string("dir\\ \"x\"/") + row.rec_file).c_str());
        o["modified"] = c.facts_known ? nlohmann::ordered_json("2026-03-01T11:00:00Z") : nullptr;
        o["size"] = c.facts_known ? nlohmann::ordered_json(1234567) : nullptr;
        // Each object stands on its own line, indented by two. The first is preceded by the
        // opening bracket, the others by a comma, and the closing bracket comes from end().
        expected += (expected.empty() ? "[\n  " : ",\n  ") + o.dump();
    }
    printer.end();
    // The bytes have to be out of the printer's buffer before the file is rewound and read.
    // ASSERT, since what follows would compare an incomplete text.
    ASSERT_TRUE(out.flush());
    std::rewind(file);
    std::string written;
    // c is an int, so that the end of the file is not confused with the byte 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;) written += static_cast<char>(c);
    std::fclose(file);
    EXPECT_EQ(written, expected + "\n]\n");
    // Equality with the expected text is checked above; parsing adds that the whole, brackets and
    // commas included, is one valid document.
    EXPECT_EQ(nlohmann::json::parse(written).size(), std::size(cases));
}

// A folder of runs with ties, unfinished runs and both kinds of level, for
// --best and --sort. Pass order is the name order a..h.
class CliRuns : public ::testing::Test {
protected:
    CliRuns() {
        fs::create_directory(dir.path() / "rec");
        // 0:27.47 both, but 0:27.479 and 0:27.472 in thousandths.
        write_file(dir / "rec/a.rec", single_player(on_level("QWQUU010.LEV", 12.003)));
        // a and b tie in hundredths, 27.47, but not in thousandths, where b is faster by 0.007.
        // This pair shows whether a best time is chosen by the digits shown.
        write_file(dir / "rec/b.rec", single_player(on_level("QWQUU010.LEV", 12)));
        write_file(dir / "rec/c.rec", single_player(on_level("QWQUU002.LEV", 1, false)));
        // A recording of two players shows one time, here that of 30 units, 1:08.68, and not that
        // of 5. It is the only finished run on level 2, since c did not finish.
        write_file(dir / "rec/d.rec", two_player(on_level("QWQUU002.LEV", 30), on_level("QWQUU002.LEV", 5)));
        write_file(dir / "rec/e.rec", single_player(on_level("Foo.lev", 5)));
        // A negative time is lower than any positive one, so f and not e is the best on Foo.lev.
        write_file(dir / "rec/f.rec", single_player(on_level("Foo.lev", -1)));
        write_file(dir / "rec/g.rec", single_player(on_level("Bar.lev", 1, false)));
        // Lies at a rounding edge: 1:00.00 in hundredths but 0:59.999 in thousandths, since each
        // unit is multiplied and cut on its own.
        write_file(dir / "rec/h.rec", single_player(on_level("Alpha.lev", 26.208)));
        // A faster two-player run on level 10 competes only with two-player runs.
        write_file(dir / "rec/i.rec", two_player(on_level("QWQUU010.LEV", 3), on_level("QWQUU010.LEV", 3)));
        // a on 2026-03-01 at noon, b a day later, and so on to i on 2026-03-09.
        for (char name = 'a'; name <= 'i'; ++name)
            set_modified(dir.path() / "rec" / (std::string(1, name) + ".rec"),
                         march_1st_noon + (name - 'a') * day);
    }
    TempDir dir;
};

// The rows of the fixture as the default format prints them, one per file. Tests build their
// expected lists by joining them in the order they want, so only selection and order are compared,
// while the columns are the same everywhere.
const char* const line_a = "a.rec         internal 10   s   0:27.47\n";
const char* const line_b = "b.rec         internal 10   s   0:27.47\n";
const char* const line_c = "c.rec         internal 2    s   not finished\n";
const char* const line_d = "d.rec         internal 2    m   1:08.68\n";
const char* const line_e = "e.rec         Foo.lev       s   0:11.44\n";
const char* const line_f = "f.rec         Foo.lev       s   0:-2.-28\n";
const char* const line_g = "g.rec         Bar.lev       s   not finished\n";
const char* const line_h = "h.rec         Alpha.lev     s   1:00.00\n";
const char* const line_i = "i.rec         internal 10   m   0:06.86\n";

// Levels come in order, internal ones by number and then external ones by name, with the
// single-player best before the two-player one on the same level. a and b tie in hundredths, and
// the one read first, a, is kept. Bar.lev has only an unfinished run and so no row.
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
    // The filter finds a run, but not a finished one, so the list is empty, and stat.txt is
    // replaced by an empty one.
    EXPECT_EQ(cli(dir, "--best --external Bar.lev --txt").out, "");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "");
    // --sort reorders what is printed; stat.txt keeps the level order.
    EXPECT_EQ(cli(dir, "--best --sort time --txt").out,
              std::string(line_f) + line_i + line_a + line_h + line_d);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(best));
    // Five groups of level and player count have a finished run, so there are five rows, as in the
    // text list.
    EXPECT_EQ(nlohmann::json::parse(cli(dir, "--best --format json").out).size(), 5u);
}

// --players keeps one kind of run, with the filters, and stat.txt gets the same rows.
TEST_F(CliRuns, PlayersKeepsSingleOrTwoPlayerRuns) {
    const CliRun r = cli(dir, "--players 2 --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(line_d) + line_i);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(r.out));
    EXPECT_EQ(cli(dir, "--players=1 --internal 10").out, std::string(line_a) + line_b);
    // No external level in the fixture has a two-player run. The two filters together leave
    // nothing, which is success with an empty list.
    EXPECT_EQ(cli(dir, "--players 2 --externals").out, "");
    const CliRun bad = cli(dir, "--players 3");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.substr(0, bad.err.find('\n')),
              "korvo-clockr-cli: --players: '3' is unknown; expects 1 or 2");
}

TEST_F(CliRuns, SortPrintsInColumnOrderAndStatTxtKeepsPassOrder) {
    const std::string pass =
        std::string(line_a) + line_b + line_c + line_d + line_e + line_f + line_g + line_h + line_i;
    // Unfinished runs come after all finished times, and first with --reverse. Runs that are equal
    // keep the order they were read in both ways: a stays before b in "--sort time --reverse" too.
    // Sorting by level puts 2 before 10, so the number counts and not the text.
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
        // The sort is applied to what is printed only; the report is the same for every case.
        EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(pass)) << args;
    }
}

// text with the lines that continue a line (indented by nine) joined to it.
std::string unwrapped(std::string text) {
    // Nine spaces are the width of "missing: ", under which the program continues its list.
    // "missing: 1 2", a line break, nine spaces and "3" becomes "missing: 1 2 3".
    const std::string continued = "\n         ";
    // Each replacement removes a line feed and adds none, so the search from the start comes to an
    // end.
    for (std::size_t at; (at = text.find(continued)) != std::string::npos;)
        text.replace(at, continued.size(), " ");
    return text;
}

// Builds the list of missing levels that the summary should print: the numbers 1 to 55 without
// those in done, with single spaces between them. With 1 to 54 done it gives "55"; with all done,
// an empty text.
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
    // A second finished internal level for one player, so that the total below adds up two best
    // times and not just one.
    write_file(dir / "rec/j.rec", single_player(on_level("QWQUU055.LEV", 100)));
    set_modified(dir.path() / "rec/j.rec", march_1st_noon + 40 * day);  // in CEST
    const CliRun r = cli(dir, "--summary --txt");
    EXPECT_EQ(r.status, 0);
    // runs counts every run of the group and finished only those with a time. A group without one
    // shows dashes for the time, date and file. The dates are local days.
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
    // ASSERT, because the part after the table is cut off by the table's length below.
    ASSERT_EQ(r.out.substr(0, table.size()), table);
    // Then each total, single-player first, the missing levels wrapped to fit.
    EXPECT_EQ(unwrapped(r.out.substr(table.size())),
              "\ninternal levels 1 to 55, single-player: 2 of 55 finished, total 4:16.40\n"
              "missing: " +
                  levels_except({10, 55}) +
                  "\n"
                  "\ninternal levels 1 to 55, two-player: 2 of 55 finished, total 1:15.54\n"
                  "missing: " +
                  levels_except({2, 10}) + "\n");
    // The missing levels are the longest line by far. This checks the output as printed, while
    // unwrapped compares its content.
    EXPECT_EQ(wider_than(r.out, 80), std::vector<std::string>{});
    // stat.txt holds the rows summed up, in pass order.
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(cli(dir, "").out));

    // The totals add the best times as shown. In hundredths 27.47 + 228.93 = 256.40, or 4:16.40;
    // with three digits 27.472 + 228.937 = 256.409, or 4:16.409.
    const nlohmann::json s = nlohmann::json::parse(cli(dir, "--summary --format json --three-digits").out);
    ASSERT_EQ(s["levels"].size(), 8u);
    EXPECT_EQ(s["levels"][0]["best_time"], nullptr);
    EXPECT_EQ(s["levels"][0]["best_rec_file"], nullptr);
    // Index 2, since the two groups of internal 2, single and two-player, come first.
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
    // The best run in thousandths is b, so this is b's date, the 2nd, in UTC. The table above, in
    // hundredths, names a and the 1st.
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
    EXPECT_EQ(cli(dir, "--summary --format csv --players 1 --internal 10").out,
              "lev file,s/m,runs,finished,best time,best rec file,best path,best modified\r\n"
              "internal 10,s,2,2,0:27.47,a.rec,rec/a.rec,2026-03-01T11:00:00Z\r\n"
              "\r\n"
              "s/m,internal levels finished,of,time,missing\r\n"
              "s,1,55,0:27.47," +
                  levels_except({10}) + "\r\n");
    // A total is null, not zero, when the selection holds no internal run of that kind.
    const nlohmann::json two = nlohmann::json::parse(cli(dir, "--summary --format json --players 2").out);
    EXPECT_EQ(two["levels"].size(), 2u);
    EXPECT_EQ(two["internal_total"], nullptr);
    EXPECT_EQ(two["internal_total_two_player"]["levels_finished"], 2);
    // With no runs at all the object still has all its keys: an empty list of levels and two
    // nulls.
    const nlohmann::json none = nlohmann::json::parse(cli(dir, "--summary --format json 'rec/*.none'").out);
    EXPECT_EQ(none["levels"], nlohmann::json::array());
    EXPECT_EQ(none["internal_total"], nullptr);
    EXPECT_EQ(none["internal_total_two_player"], nullptr);
}

// The totals follow the selection: each only where it holds an internal run
// of its kind, finished or not.
TEST_F(CliRuns, SummaryPrintsTheTotalsThatApply) {
    // Without the j.rec of the test before, level 10 is the only one finished by a single player,
    // since c on level 2 was not finished. Two-player runs finished levels 2 and 10: 68.68 + 6.86
    // = 75.54 seconds, or 1:15.54.
    const std::string two_player = "internal levels 1 to 55, two-player: 2 of 55 finished, total 1:15.54\n";
    const std::string single = "internal levels 1 to 55, single-player: 1 of 55 finished, total 0:27.47\n";
    // The third case selects one unfinished internal run. Its total is still printed, with 0
    // finished and a time of zero, because what counts is that such a run was selected.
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
        // The list of missing levels belongs to a total and must not appear without one.
        EXPECT_EQ(r.out.find("missing") != std::string::npos, !totals.empty());
        // The summary's default format is the table, also into a pipe, where the plain list is
        // text.
        EXPECT_EQ(cli(dir, "--summary --format table " + args).out, r.out);
        const nlohmann::json json = nlohmann::json::parse(cli(dir, "--summary --format json " + args).out);
        // Each case expects at most one total. So the single-player total has to be null when the
        // two-player one is expected or none is.
        EXPECT_EQ(json["internal_total"].is_null(),
                  std::find(totals.begin(), totals.end(), two_player) != totals.end() || totals.empty());
        EXPECT_EQ(json["internal_total_two_player"].is_null(),
                  std::find(totals.begin(), totals.end(), two_player) == totals.end());
    }
    // The summary has two tables separated by an empty line. With external levels only, the second
    // keeps its header and has no rows, and a level without a finished run leaves its best columns
    // empty.
    EXPECT_EQ(cli(dir, "--summary --format tsv --externals --players 1").out,
              "lev file\ts/m\truns\tfinished\tbest time\tbest rec file\tbest path\tbest modified\n"
              "Alpha.lev\ts\t1\t1\t1:00.00\th.rec\trec/h.rec\t2026-03-08T11:00:00Z\n"
              "Bar.lev\ts\t1\t0\t\t\t\t\n"
              "Foo.lev\ts\t2\t2\t0:-2.-28\tf.rec\trec/f.rec\t2026-03-06T11:00:00Z\n"
              "\n"
              "s/m\tinternal levels finished\tof\ttime\tmissing\n");
}

// A history for --history over CliRuns: on level 10 j lowers a's best, k
// only equals j, and l and m, made in the same second, lower it in pass order.
class CliHistory : public CliRuns {
protected:
    // The base constructor has already made a to i, so the folder now holds thirteen runs. In
    // hundredths j and k are 25.18, l is 24.03 and m is 22.89, each below a's 27.47.
    CliHistory() {
        write_file(dir / "rec/j.rec", single_player(on_level("QWQUU010.LEV", 11)));
        write_file(dir / "rec/k.rec", single_player(on_level("QWQUU010.LEV", 11)));
        write_file(dir / "rec/l.rec", single_player(on_level("QWQUU010.LEV", 10.5)));
        write_file(dir / "rec/m.rec", single_player(on_level("QWQUU010.LEV", 10)));
        // j and k get the same second too. Whichever is read first is the improvement, and the
        // other only equals it.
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
    // Each gain is the difference of the times shown: 27.47 - 25.18 = 2.29, then 25.18 - 24.03 =
    // 1.15. On Foo.lev the sign matters: 11.44 - (-2.28) = 13.72. The first run of a group has
    // nothing before it and shows a dash.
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
    // The history is a table by default, even when it doesn't go to a terminal.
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
    // For scripts the previous best is a column of its own, times are in UTC, and the first run's
    // two last fields are empty instead of a dash.
    EXPECT_EQ(cli(dir, "--history --external Foo.lev --format csv").out,
              "lev file,players,rec file,path,modified,time,previous best,gain\r\n"
              "Foo.lev,1,e.rec,rec/e.rec,2026-03-05T11:00:00Z,0:11.44,,\r\n"
              "Foo.lev,1,f.rec,rec/f.rec,2026-03-06T11:00:00Z,0:-2.-28,0:11.44,0:13.72\r\n");
    EXPECT_EQ(cli(dir, "--history --external Foo.lev --format tsv").out,
              "lev file\tplayers\trec file\tpath\tmodified\ttime\tprevious best\tgain\n"
              "Foo.lev\t1\te.rec\trec/e.rec\t2026-03-05T11:00:00Z\t0:11.44\t\t\n"
              "Foo.lev\t1\tf.rec\trec/f.rec\t2026-03-06T11:00:00Z\t0:-2.-28\t0:11.44\t0:13.72\n");
    // Without an improvement the formats for people print nothing, while CSV keeps its header and
    // JSON its empty array.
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
    // Level 10 has four improvements by one player, a, j, l and m, and one two-player run, i,
    // which forms a group of its own after them.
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
    // The numbers agree with the texts: 2747 - 2518 = 229 hundredths, shown as 0:02.29.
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
    // With three digits the previous best and the gain come in fields ending in _ms, not _cs. b
    // improves on a by 27479 - 27472 = 7 thousandths, a gain that hundredths would not show.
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
    // Each text is the file, the previous best and the gain. From 11 March on, l is still measured
    // against j's 25.18 of the day before, although j itself is not shown. With an end of 2 March
    // only a is left, without a previous best.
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
        // The first line is the CSV header, which is there even when no run is shown; the ASSERT
        // before makes sure that there is one to erase.
        lines.erase(lines.begin());
        std::vector<std::string> said;
        for (const std::string& line : lines) {
            // rec file, previous best, gain.
            std::vector<std::string> fields;
            // Splitting at each comma is enough, since no name of this fixture needs quotes. The
            // condition includes line.size(), so an empty last field is counted: a line ending in
            // ",," gives two empty fields at its end, as the first run's row does.
            for (std::size_t at = 0, comma; at <= line.size(); at = comma + 1) {
                comma = std::min(line.find(',', at), line.size());
                fields.push_back(line.substr(at, comma - at));
            }
            ASSERT_EQ(fields.size(), 8u) << line;
            said.push_back(fields[2] + "," + fields[6] + "," + fields[7]);
        }
        EXPECT_EQ(said, shown);
        // stat.txt has no header, so its number of lines is the number of runs shown.
        EXPECT_EQ(lines_of(read_file(dir.path() / "stat.txt")).size(), shown.size());
    }
}

// --sort date: by the files' modification times, ties in pass order both
// ways; stat.txt keeps the pass order.
TEST_F(CliRuns, SortDateOrdersByModificationTime) {
    // Times in an order unlike the names, with two pairs of equals: b and d at 100, c and g at
    // 200. The equals show whether the order they were read in is kept.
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
    // a is given twice and is listed twice. d is a two-player run and drops out, so b stands alone
    // at the time the two share.
    r = cli(dir, "--sort date --reverse --players 1 rec/a.rec rec/b.rec rec/c.rec rec/d.rec rec/a.rec");
    EXPECT_EQ(r.out, std::string(line_a) + line_a + line_c + line_b);
    // With --best: the newest of the best.
    EXPECT_EQ(cli(dir, "--best --sort date --reverse").out,
              std::string(line_i) + line_a + line_d + line_f + line_h);
    const nlohmann::json rows = nlohmann::json::parse(cli(dir, "--sort date --format json --internal 2").out);
    ASSERT_EQ(rows.size(), 2u);
    // 100 seconds is 00:01:40 and 200 seconds is 00:03:20, so d comes before c, the reverse of the
    // reading order.
    EXPECT_EQ(rows[0]["modified"], "1970-01-01T00:01:40Z");
    EXPECT_EQ(rows[1]["modified"], "1970-01-01T00:03:20Z");
}

// --since and --until keep the runs modified in their window, ends included:
// a date from its first second through its last, a time to the minute
// through its last second. a..i are 2026-03-01..09 at noon.
TEST_F(CliRuns, SinceAndUntilKeepTheRunsOfTheirWindow) {
    const std::string all =
        std::string(line_a) + line_b + line_c + line_d + line_e + line_f + line_g + line_h + line_i;
    // Both ends count: noon of the 2nd keeps b, and one second later loses it. "Until 11:59" runs
    // through 11:59:59 and so stops just short of d at noon. A window that ends before it begins
    // is empty, not an error. --best picks among the runs in the window only, so level 10 has no
    // single-player row from the 4th on.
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
    // Two lines: the header and the row of i, the only run on or after the 9th.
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

// A date is the local day, whatever its length: 2026-03-29 has 23 hours in
// test_zone, from 23:00 UTC the day before to 21:59:59 UTC.
TEST(CliDates, ADateIsItsLocalDayAcrossTheChangeToSummerTime) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    // Two pairs of neighbouring seconds, one at each end of the day. From first to last are 82799
    // seconds, one less than 23 hours; a day taken as 24 hours would let in "after" as well.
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
    // The second TZ= overrides the one cli() sets. In UTC "first" is 23:00 on the 28th and falls
    // out, while "after" is 22:00 on the 29th and comes in.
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
    // d and e show the same clock time, 02:30, but lie 3600 seconds apart, on either side of the
    // change back. c is one second before the first of them.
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
    // 02:30 doesn't exist on the March day: as a beginning it lets in the run at the jump, as an
    // end it leaves it out. In October 02:30 to 02:30 is the first of the two only, so the winter
    // run an hour later is missing there and appears when the end is the whole day.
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
        // Collects the first CSV field of each line but the header. The file names alone say which
        // runs were kept.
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
    // The change falls at 20:45 UTC, between d and e, which are one second apart and show 02:14
    // and 03:15. c to f lie in the same hour of UTC with two different offsets, and a, b, g and h
    // lie in the hours before and after it.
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
    // The sign in TZ is reversed, so -5:30 means five and a half hours ahead of UTC. Summer time
    // adds the usual hour: 20:45 UTC is 02:15 before the change and 03:15 after it.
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

// An age counts back from now: the files are days away from every bound, so
// that the test holds however long it takes.
TEST_F(CliRuns, AnAgeCountsBackFromNow) {
    // Read once, so that all ages below are counted from the same second.
    const std::int64_t now = std::time(nullptr);
    const std::pair<const char*, std::int64_t> ages[] = {
        {"a", 30 * day},  {"b", 12 * day},  {"c", 5 * day},   {"d", 3600},     {"e", 400 * day},
        {"f", 400 * day}, {"g", 400 * day}, {"h", 400 * day}, {"i", 400 * day}};
    for (const auto& [name, age] : ages)
        set_modified(dir.path() / "rec" / (std::string(name) + ".rec"), now - age);
    // 1w is 7 days, so c at 5 days and d at one hour are newer. 52w is 364 days, which the runs of
    // 400 days have passed; i is one of them but drops out as a two-player run. 700h is just over
    // 29 days, so a at 30 days is older than that.
    const std::pair<std::string, std::string> cases[] = {
        {"--since 1w", std::string(line_c) + line_d},
        {"--since 36h", line_d},
        {"--since 2w --until 1w", line_b},
        {"--since 5w --until 3d", std::string(line_a) + line_b + line_c},
        {"--until 52w --players 1", std::string(line_e) + line_f + line_g + line_h},
        {"--since 1000000h --until 700h", std::string(line_a) + line_e + line_f + line_g + line_h + line_i},
    };
    for (const auto& [args, out] : cases) EXPECT_EQ(cli(dir, args).out, out) << args;
}

// One pass per pattern, one after another, with one report for all of them.
TEST_F(CliRuns, SeveralPatternsListOneAfterAnother) {
    // In these patterns a square bracket is an ordinary character, so 'rec/[*' and 'rec/[ab]*'
    // look for names that begin with one and find none. They add nothing and are no error.
    const CliRun r = cli(dir, "--txt 'rec/?.rec' rec/b.rec 'rec/[*' 'rec/[ab]*' 'rec/*' rec/h.rec");
    EXPECT_EQ(r.status, 0);
    const std::string all =
        std::string(line_a) + line_b + line_c + line_d + line_e + line_f + line_g + line_h + line_i;
    // A run matched by several patterns is listed once for each: b three times, at its places in
    // the two full lists and on its own between them.
    const std::string expected = all + line_b + all + line_h;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(expected));
    // What the shell makes of an unquoted pattern lists as the pattern does.
    EXPECT_EQ(cli(dir, "rec/*.rec").out, all);
    EXPECT_EQ(cli(dir, "--internal 10 rec/*.rec").out, std::string(line_a) + line_b + line_i);
    set_modified(dir.path() / "rec/b.rec", 86399);
    const std::string b_csv = "b.rec,internal 10,s,0:27.47,rec/b.rec,1970-01-01T23:59:59Z," +
                              size_of(dir.path() / "rec/b.rec") + "\r\n";
    // The missing file in the middle leaves no gap and no error. The header comes once for all
    // patterns, not once for each.
    EXPECT_EQ(cli(dir, "--format csv rec/b.rec missing.rec rec/b.rec").out,
              "rec file,lev file,s/m,time,path,modified,size\r\n" + b_csv + b_csv);
    const nlohmann::json rows =
        nlohmann::json::parse(cli(dir, "--format json rec/a.rec 'rec/[*' rec/a.rec").out);
    EXPECT_EQ(rows.size(), 2u);
    // Sorting and --best take the rows of every pattern together.
    EXPECT_EQ(cli(dir, "--sort time rec/h.rec rec/f.rec").out, std::string(line_f) + line_h);
    // a and b are equal in hundredths, and b wins here because its pattern was read first. In the
    // folder's own order a does.
    EXPECT_EQ(cli(dir, "--best rec/b.rec rec/a.rec").out, line_b);
}

// The committed samples are what the project's writer makes, and list as shown.
TEST(Examples, AreTheWritersOutputAndListAsDocumented) {
    // The samples are written again into this folder and compared with the committed ones. A
    // change in the writer that alters a single byte shows up here.
    TempDir fresh;
    ASSERT_EQ(std::system(("'" WRITE_EXAMPLES "' '" + fresh.path().string() + "'").c_str()), 0);
    for (const auto& e : fs::directory_iterator(CLOCKR_EXAMPLES "/rec"))
        EXPECT_EQ(read_file(e.path()), read_file(fresh.path() / e.path().filename())) << e.path();

    // The output path is absolute, since the command first changes into the folder of the samples.
    // Nothing is written there.
    const std::string cmd = "cd '" CLOCKR_EXAMPLES "' && '" CLOCKR_CLI "' --three-digits >'" +
                            (fresh.path() / "out").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Two names have 14 characters and fill their column, so the level follows without a space. An
    // hour is shown as 60 minutes, since minutes don't carry over.
    EXPECT_EQ(read_file(fresh.path() / "out"),
              "duel.rec      Duel.lev      m   not finished\n"
              "duo_warmup.recinternal 7    m   0:59.999\n"
              "first_try.rec internal 1    s   0:27.472\n"
              "forest.rec    Forest.lev    s   1:08.681\n"
              "hour.rec      Marathon.lev  s   60:00.000\n"
              "last_level.recinternal 55   s   not finished\n");
}

// The manual's example of --best is what the program prints over runs like
// those it names: a level's single- and two-player bests apart.
TEST(Manual, BestExampleIsWhatTheProgramPrints) {
    // Reads the example out of the manual's source: the command from the line that starts with the
    // prompt, the expected output from the lines after it up to .EE, which ends an example. The
    // comparison therefore follows the manual when it changes.
    std::string command, shown;
    bool in_example = false;
    for (std::string line : lines_of(read_file(CLOCKR_MANUAL))) {
        // The manual's source writes a hyphen as \-, so each backslash before one is removed to
        // get the text a reader sees.
        for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
        if (line.rfind("$ korvo-clockr-cli --best", 0) == 0) {
            command = line.substr(2);
            in_example = true;
        } else if (in_example && line == ".EE") {
            break;
        } else if (in_example) {
            shown += line + "\n";
        }
    }
    // Without this a manual whose example was moved or reworded would leave the command empty, and
    // the test would compare nothing of use.
    ASSERT_NE(command, "");
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    write_file(dir / "rec/first_try.rec", single_player(on_level("QWQUU001.LEV", 12)));
    write_file(dir / "rec/duo_first.rec",
               two_player(on_level("QWQUU001.LEV", 14), on_level("QWQUU001.LEV", 14)));
    write_file(dir / "rec/duo_warmup.rec",
               two_player(on_level("QWQUU007.LEV", 26.208), on_level("QWQUU007.LEV", 21.5)));
    write_file(dir / "rec/forest.rec", single_player(on_level("Forest.lev", 30)));
    // The dates shown, in test_zone.
    set_modified(dir.path() / "rec/first_try.rec", 1772392500);   // 2026-03-01 20:15
    set_modified(dir.path() / "rec/duo_first.rec", 1772473200);   // 2026-03-02 18:40
    set_modified(dir.path() / "rec/duo_warmup.rec", 1772740980);  // 2026-03-05 21:03
    EXPECT_EQ(cli(dir, command.substr(std::string("korvo-clockr-cli ").size())).out, shown);
}

// What the bash completion script offers for the command line words, the last
// one being the word completed, asked in dir as bash asks it: one offer a line.
// The script is packaging/'s, or the one CLOCKR_COMPLETION names (the installed
// copy, for scripts/test-package).
std::vector<std::string> completions(const TempDir& dir, const std::vector<std::string>& words) {
    // A variable that is unset or empty means the script of the source tree.
    const char* script = std::getenv("CLOCKR_COMPLETION");
    // Does by hand what bash does at a Tab: loads the script, asks complete for the function
    // registered for the program, fills COMP_WORDS and COMP_CWORD, calls the function and prints
    // COMPREPLY. Word 0 is the program's name, so the last word has the index $# - 1. In bash -c
    // the word after the command is $0; the script is $1 and is shifted away.
    std::string command =
        "cd '" + dir.path().string() +
        "' && bash -c '"
        "source \"$1\"; shift; "
        "function=$(complete -p korvo-clockr-cli | sed -n \"s/.* -F \\([^ ]*\\) .*/\\1/p\"); "
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); \"$function\"; "
        "for offer in \"${COMPREPLY[@]}\"; do printf \"%s\\n\" \"$offer\"; done' bash '" +
        std::string(script && *script ? script : CLOCKR_COMPLETION) + "' korvo-clockr-cli";
    // The quotes keep an empty word as an argument, which stands for a Tab after a space, with
    // nothing typed yet.
    for (const std::string& word : words) command += " '" + word + "'";
    command += " >.completions";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> offers;
    std::string all = read_file(dir.path() / ".completions"), offer;
    for (const char c : all) {
        if (c != '\n') {
            offer += c;
            continue;
        }
        offers.push_back(offer);
        offer.clear();
    }
    fs::remove(dir.path() / ".completions");
    return offers;
}

// Takes a copy, so both sides of a comparison can be sorted where it doesn't matter in which order
// the options are offered.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every option of the table is completed, and after it what the table says:
// an option cannot be added to the table and forgotten in the completion.
TEST(CliCompletion, OffersEveryOptionOfTheTableAndItsValues) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    // The file is empty, since completion works with names and never reads a recording.
    write_file(dir / "rec/a.rec", Bytes{});

    std::vector<std::string> names;
    for (const Option& o : options)
        if (!o.positional()) names.push_back(o.name);
    // After "--", and after a single "-" as well, just the long names are offered. The second call
    // also shows that a pattern earlier on the line doesn't end the options.
    EXPECT_EQ(sorted(completions(dir, {"--"})), sorted(names));
    EXPECT_EQ(sorted(completions(dir, {"rec/a.rec", "-"})), sorted(names));

    for (const Option& o : options) {
        SCOPED_TRACE(o.name);
        switch (o.completion) {
            case Completion::Choices: {
                std::vector<std::string> all, last;
                for (const Choice& c : o.choices) all.push_back(c.name);
                // The first letter of the last choice is used as a word begun. For --format that
                // is the t of table, which text and tsv share, so all three are expected, in the
                // order of the table.
                const std::string prefix(1, o.choices.back().name[0]);
                for (const std::string& name : all)
                    if (name.rfind(prefix, 0) == 0) last.push_back(name);
                EXPECT_EQ(completions(dir, {o.name, ""}), all);
                // bash splits a word at the equals sign, so "--format=" arrives as the option, "="
                // and an empty word.
                EXPECT_EQ(completions(dir, {o.name, "=", ""}), all);  // --format=: = is a word of its own
                EXPECT_EQ(completions(dir, {"--txt", o.name, prefix}), last);
                break;
            }
            case Completion::Nothing:
                EXPECT_EQ(completions(dir, {o.name, ""}), std::vector<std::string>{});
                EXPECT_EQ(completions(dir, {o.name, "=", ""}), std::vector<std::string>{});
                break;
            case Completion::Next:
                // The option takes no value, so the word after it is completed as if the option
                // weren't there: as another option or as a file.
                EXPECT_EQ(completions(dir, {o.name, "--th"}), std::vector<std::string>{"--three-digits"});
                EXPECT_EQ(completions(dir, {o.name, "re"}), std::vector<std::string>{"rec"});
                break;
            case Completion::Folders:
                EXPECT_EQ(completions(dir, {o.name, "re"}), std::vector<std::string>{"rec"});
                EXPECT_EQ(completions(dir, {o.short_name, "r"}), std::vector<std::string>{"rec"});
                // rec/ contains a file but no folder, so nothing is offered where a folder is
                // expected.
                EXPECT_EQ(completions(dir, {o.name, "rec/"}), std::vector<std::string>{});  // no file
                break;
            case Completion::Files:
                if (o.positional()) {
                    EXPECT_EQ(completions(dir, {"re"}), std::vector<std::string>{"rec"});
                    // The same prefix does offer the file where a pattern is expected, also after
                    // a switch.
                    EXPECT_EQ(completions(dir, {"--best", "rec/"}), std::vector<std::string>{"rec/a.rec"});
                } else {
                    EXPECT_EQ(completions(dir, {o.name, "re"}), std::vector<std::string>{"rec"});
                    EXPECT_EQ(completions(dir, {o.name, "rec/"}), std::vector<std::string>{"rec/a.rec"});
                    EXPECT_EQ(completions(dir, {o.name, "--"}), std::vector<std::string>{});  // a file's name
                }
                break;
        }
    }
}

// -v's reason for each kind of file left out, one file of each, in the
// enumeration's order (by name); the run beside them is listed.
TEST_F(Cli, VerboseGivesTheTrueReasonForEachKindOfFile) {
    // A complete recording, from which the damaged ones are cut, so each differs from a valid file
    // in one way only.
    const Bytes whole = single_player(on_level("QWQUU002.LEV", 12));
    RecordPlan old_version = on_level("QWQUU002.LEV", 12);
    old_version.version = 130;
    // A text file long enough to have a header's length. The four bytes from the fifth on, "l,ti",
    // are read as the version with the lowest byte first: 0x69742C6C, which is 1769221228.
    const std::string lines = "level,time\nQWQUU002.LEV,0:27.47\nQWQUU003.LEV,1:02.10\n";
    // One file for each reason. 35 bytes are one too few for a header; 36 are a whole header with
    // nothing after it, so the file counts as cut short, as does one that lacks its last four
    // bytes. The entries stand in the order of their names, which the expected messages rely on.
    const struct {
        const char* name;
        Bytes bytes;
        const char* why;
    } files[] = {
        {"empty", {}, "empty"},
        {"header-less-one", Bytes(whole.begin(), whole.begin() + 35), "too short to be a rec file"},
        {"header-only", Bytes(whole.begin(), whole.begin() + 36), "cut short"},
        {"hello", {'h', 'e', 'l', 'l', 'o', '\n'}, "too short to be a rec file"},
        {"lines", Bytes(lines.begin(), lines.end()), "not a rec file: version 1769221228, not 131"},
        {"no-end-marker", Bytes(whole.begin(), whole.end() - 4), "cut short"},
        {"old", single_player(old_version), "not a rec file: version 130, not 131"},
    };
    fs::create_directory(dir.path() / "why");
    write_file(dir / "why/whole.rec", whole);
    std::string expected;
    for (const auto& f : files) {
        write_file(dir / ("why/" + std::string(f.name) + ".rec"), f.bytes);
        expected += "korvo-clockr-cli: why/" + std::string(f.name) + ".rec: " + f.why + "\n";
    }
    // --sort orders the list only. The reasons on standard error keep the order in which the files
    // were met.
    const CliRun r = cli(dir, "-v --sort rec 'why/*.rec'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "whole.rec     internal 2    s   0:27.47\n");
    EXPECT_EQ(r.err, expected);
}

}  // namespace
