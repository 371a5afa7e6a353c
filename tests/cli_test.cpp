#include <gtest/gtest.h>

#include <sys/wait.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/options.h"
#include "support/rec_writer.h"
#include "support/recording_sink.h"
#include "support/report_faults.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Sets path's modification time to seconds since 1970 UTC.
void set_modified(const fs::path& path, std::int64_t seconds) {
    const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

std::string size_of(const fs::path& path) { return std::to_string(fs::file_size(path)); }

struct CliRun {
    int status;
    std::string out, err;
};

// The command line front end as a process, in dir, with arguments given as
// shell words; program may also set variables in front of it.
CliRun cli(const TempDir& dir, const std::string& args, const std::string& program = "'" CLOCKR_CLI "'") {
    const std::string command =
        "cd '" + dir.path().string() + "' && " + program + " " + args + " >.out 2>.err </dev/null";
    const int raw = std::system(command.c_str());
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir.path() / ".out"),
               read_file(dir.path() / ".err")};
    fs::remove(dir.path() / ".out");
    fs::remove(dir.path() / ".err");
    return run;
}

class Cli : public ::testing::Test {
protected:
    Cli() {
        fs::create_directory(dir.path() / "rec");
        write_file(dir / "rec/a.rec", single_player(on_level("QWQUU001.LEV", 12)));
        write_file(dir / "rec/b,\"q\".rec", two_player(on_level("Foo.lev", 30), on_level("Foo.lev", 5)));
        write_file(dir / "rec/c\xe9.rec", single_player(on_level("Bar\xff.lev", 12, false)));
        write_file(dir / "rec/junk.rec", Bytes{1, 2, 3});
    }
    TempDir dir;
};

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

// The four columns, then the file's path as read, modification time and size.
TEST_F(Cli, CsvQuotesWhereNeeded) {
    set_modified(dir.path() / "rec/b,\"q\".rec", 1700000000);
    set_modified(dir.path() / "rec/c\xe9.rec", 0);
    const CliRun r = cli(dir, "--format csv --three-digits --externals 'rec\\*'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "rec file,lev file,s/m,time,path,modified,size\r\n"
              "\"b,\"\"q\"\".rec\",Foo.lev,m,1:08.681,\"rec/b,\"\"q\"\".rec\",2023-11-14T22:13:20Z," +
                  size_of(dir.path() / "rec/b,\"q\".rec") +
                  "\r\n"
                  "c\xe9.rec,Bar\xff.lev,s,not finished,rec/c\xe9.rec,1970-01-01T00:00:00Z," +
                  size_of(dir.path() / "rec/c\xe9.rec") + "\r\n");
}

// For people: a header and each column as wide as its widest value, counted
// in characters (the names as UTF-8), so a long name never runs into its level.
TEST_F(Cli, TableAlignsTheColumnsToTheirWidestValue) {
    write_file(dir / "rec/a_long_name_of_a_run.rec", single_player(on_level("QWQUU055.LEV", 12)));
    const std::string table =
        "rec file                  lev file     s/m  time\n"
        "a.rec                     internal 1   s    0:27.47\n"
        "a_long_name_of_a_run.rec  internal 55  s    0:27.47\n"
        "b,\"q\".rec                 Foo.lev      m    1:08.68\n"
        "c\xc3\xa9.rec                    Bar\xc3\xbf.lev     s    not finished\n";
    const CliRun r = cli(dir, "--format table --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, table);
    // stat.txt keeps its own padded lines.
    EXPECT_EQ(read_file(dir.path() / "stat.txt").substr(0, 55),
              "a.rec         internal 1    s   0:27.47\r\n"
              "a_long_name_of");
    EXPECT_EQ(cli(dir, "--format table --sort lev --reverse --internals").out,
              "rec file                  lev file     s/m  time\n"
              "a_long_name_of_a_run.rec  internal 55  s    0:27.47\n"
              "a.rec                     internal 1   s    0:27.47\n");
    EXPECT_EQ(cli(dir, "--format table 'rec/*.none'").out, "rec file  lev file  s/m  time\n");
    // Wide characters take two columns, combining marks none.
    write_file(dir / "rec/\xe8\xb7\x91.rec", single_player(on_level("QWQUU001.LEV", 12)));  // 跑
    write_file(dir / "rec/e\xcc\x81.rec", single_player(on_level("QWQUU001.LEV", 12)));     // e and an acute
    EXPECT_EQ(cli(dir, "--format table --internal 1").out,
              "rec file  lev file    s/m  time\n"
              "a.rec     internal 1  s    0:27.47\n"
              "e\xcc\x81.rec     internal 1  s    0:27.47\n"
              "\xe8\xb7\x91.rec    internal 1  s    0:27.47\n");
    // The default on a terminal, as script(1) gives one; text in a pipe.
    const std::string command = "cd '" + dir.path().string() +
                                "' && script -qec \"'" CLOCKR_CLI "' rec/a.rec 2>/dev/null\" /dev/null >.tty";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
    EXPECT_EQ(read_file(dir.path() / ".tty"),
              "rec file  lev file    s/m  time\r\na.rec     internal 1  s    0:27.47\r\n");
}

TEST_F(Cli, JsonIsValidUtf8WhateverTheNames) {
    const CliRun r = cli(dir, "--format json");
    EXPECT_EQ(r.status, 0);
    const nlohmann::json rows = nlohmann::json::parse(r.out);  // throws on invalid UTF-8
    ASSERT_EQ(rows.size(), 3u);
    nlohmann::json texts;
    for (const char* key : {"rec_file", "lev_file", "s_m", "time"}) texts[key] = rows[0][key];
    EXPECT_EQ(texts,
              (nlohmann::json{
                  {"rec_file", "a.rec"}, {"lev_file", "internal 1"}, {"s_m", "s"}, {"time", "0:27.47"}}));
    EXPECT_EQ(rows[1]["rec_file"], "b,\"q\".rec");
    EXPECT_EQ(rows[2]["rec_file"], "c\xc3\xa9.rec");    // Latin-1 é
    EXPECT_EQ(rows[2]["lev_file"], "Bar\xc3\xbf.lev");  // Latin-1 ÿ
    EXPECT_EQ(cli(dir, "--format json nothing/*").out, "[]\n");
}

TEST_F(Cli, FiltersSelectTheirRows) {
    EXPECT_EQ(cli(dir, "--internal 1").out, "a.rec         internal 1    s   0:27.47\n");
    EXPECT_EQ(cli(dir, "--internal 257").status, 2);
    EXPECT_EQ(cli(dir, "--internal -5").out, "");
    set_modified(dir.path() / "rec/b,\"q\".rec", 951782400);  // a leap day
    EXPECT_EQ(cli(dir, "--external Foo.lev --format csv").out,
              "rec file,lev file,s/m,time,path,modified,size\r\n\"b,\"\"q\"\".rec\",Foo.lev,m,1:08.68,"
              "\"rec/b,\"\"q\"\".rec\",2000-02-29T00:00:00Z," +
                  size_of(dir.path() / "rec/b,\"q\".rec") + "\r\n");
    EXPECT_EQ(cli(dir, "--internals 'rec/?.rec'").out, "a.rec         internal 1    s   0:27.47\n");
}

TEST_F(Cli, TxtAlsoWritesStatTxt) {
    const CliRun r = cli(dir, "--txt --format csv");
    EXPECT_EQ(r.status, 0);
    std::string crlf;
    for (const char* p = text_rows; *p; ++p) crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), crlf);
}

TEST_F(Cli, UnwritableStatTxtExitsOneAndStillPrints) {
    fs::create_directory(dir.path() / "stat.txt");
    const CliRun r = cli(dir, "--txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, text_rows);
    EXPECT_EQ(r.err, "korvo-clockr-cli: stat.txt could not be written. Opening stat.txt for writing in " +
                         fs::canonical(dir.path()).string() + " failed: Is a directory.\n");
    EXPECT_TRUE(fs::is_directory(dir.path() / "stat.txt"));
}

// A folder of count rec files and an old stat.txt.
class CliReport : public ::testing::Test {
protected:
    void fill(int count) {
        fs::create_directory(dir.path() / "rec");
        const Bytes bytes = single_player(on_level("QWQUU001.LEV", 12));
        for (int i = 0; i < count; ++i)
            write_file(dir / ("rec/" + std::to_string(10000 + i) + ".rec"), bytes);
        write_file(dir / "stat.txt", Bytes(old.begin(), old.end()));
    }

    const std::string old = "old report\r\n";
    TempDir dir;
};

TEST_F(CliReport, EachFailingStepExitsOneWithItsReasonAndKeepsTheOldReport) {
    fill(300);
    const std::string rows = cli(dir, "").out;
    std::vector<InjectedFault> faults;
    {
        CurrentDir cwd(dir.path());
        faults = every_fault(
            [] {
                RecordingSink sink;
                run_pass(sink, true);
            },
            ENOSPC);
    }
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
        EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
        EXPECT_NE(r.err.find(end), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir.path() / "stat.txt"), old);
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"rec", "stat.txt"}));
    }
}

// `--txt | head -1`: the tool dies of the closed pipe in the middle of the
// pass, having written more than a pipe holds.
TEST_F(CliReport, CutOffByAClosedPipeLeavesNothingBehind) {
    fill(3000);
    const std::string command =
        "cd '" + dir.path().string() + "' && '" CLOCKR_CLI "' --txt | head -c 1 >/dev/null";
    std::system(command.c_str());
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), old);
    EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"rec", "stat.txt"}));
}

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
    const std::pair<std::string, std::string> cases[] = {
        {"'missing/*.rec'", "the folder missing/ could not be read: No such file or directory"},
        {"'rec\\nope\\*.rec'", "the folder rec/nope/ could not be read: No such file or directory"},
        {"'plain/*.rec'", "the folder plain/ could not be read: Not a directory"},
    };
    for (const auto& [pattern, message] : cases) {
        const CliRun r = cli(dir, "--txt --internals rec/a.rec " + pattern);
        EXPECT_EQ(r.status, 1) << pattern;
        EXPECT_EQ(r.out, "a.rec         internal 1    s   0:27.47\n") << pattern;
        EXPECT_EQ(r.err, "korvo-clockr-cli: " + message + "\n") << pattern;
        EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old") << pattern;
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"plain", "rec", "stat.txt"}));
    }
    EXPECT_EQ(cli(dir, "--format json 'missing/*'").out, "[]\n");
}

// -v says why each entry was left out, in enumeration order, on standard
// error only; without it nothing is said when standard error is no terminal,
// and one line says how many when it is one.
TEST_F(Cli, VerboseSaysWhyEachEntryWasLeftOut) {
    RecordPlan old_version = on_level("Foo.lev");
    old_version.version = 130;
    write_file(dir / "rec/old.rec", single_player(old_version));
    fs::create_directory(dir.path() / "rec/sub.rec");
    fs::create_symlink("nowhere.rec", dir.path() / "rec/gone.rec");
    const std::string why =
        "korvo-clockr-cli: rec/gone.rec: could not be opened: No such file or directory\n"
        "korvo-clockr-cli: rec/junk.rec: too short to be a rec file\n"
        "korvo-clockr-cli: rec/old.rec: not a rec file: version 130, not 131\n"
        "korvo-clockr-cli: rec/sub.rec: a folder\n";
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
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
    EXPECT_EQ(read_file(dir.path() / ".tty"), "korvo-clockr-cli: 4 entries left out; -v says why\r\n");
}

TEST_F(Cli, VersionPrintsNameAndVersion) {
    const CliRun r = cli(dir, "--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "korvo-clockr-cli " CLOCKR_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, UsageErrorsExitTwoAndTouchNothing) {
    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    const std::string long_pattern(260, 'p');
    for (const std::string& args : std::vector<std::string>{
             "--txt --bogus", "--txt --internals --externals", "--txt --internal 3 --external X",
             "--txt --internals --internal 3", "--txt --internal 128", "--txt --internal -129",
             "--txt --internal x", "--txt --internal", "--txt --external ABCDEFGHIJKLMNOPQRST",
             "--txt " + long_pattern, "--txt --format xml", "--txt --sort", "--txt --sort size",
             "--txt --reverse", "--txt --format json " + long_pattern + " rec/a.rec"}) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args;
    }
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
    // The limits themselves are accepted.
    EXPECT_EQ(cli(dir, "--internal -128").status, 0);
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
        {"--format xml", "--format: 'xml' is unknown; expects text, csv, json or table\n"},
        {"--sort size", "--sort: 'size' is unknown; expects rec, lev, sm, time or date\n"},
        {"--sort", "--sort: its value is missing; expects rec, lev, sm, time or date\n"},
        {"--reverse", "--reverse requires --sort\n"},
        {"--internals --externals", "--internals excludes --externals; give one level filter at most\n"},
        {"--summary --sort time", "--summary excludes --sort: the summary has its own order\n"},
        {"--best --summary", "--summary excludes --best: the summary shows each level's best already\n"},
        {std::string(260, 'p'),
         "PATTERN: longer than 259 characters; expects a path of at most 259 characters\n"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "korvo-clockr-cli: " + message) << args;
    }
    // Decimal as typed: no octal or hexadecimal reading of a level number.
    EXPECT_EQ(cli(dir, "--internal 01").out, "a.rec         internal 1    s   0:27.47\n");
    EXPECT_EQ(cli(dir, "--internal 010").out, "");
    EXPECT_EQ(cli(dir, "--internal 0x1").status, 2);
}

// What CLI11 would let through or word its own way: a mistyped option gets
// the nearest known one, a switch takes no value, and after "--" every word
// is a pattern.
TEST_F(Cli, MistypedOptionsAndSwitchValuesAreUsageErrors) {
    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    const std::pair<std::string, std::string> cases[] = {
        {"--three-digit", "unknown option --three-digit; did you mean --three-digits?"},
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
    EXPECT_EQ(cli(dir, "--external --txt").out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "stat.txt.clockr-0.tmp"));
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
    const std::string command =
        "cd '" + dir.path().string() + "' && '" CLOCKR_CLI "' --format json >/dev/full 2>.err";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_EQ(
        read_file(dir.path() / ".err"),
        "korvo-clockr-cli: the list could not be written to standard output: No space left on device\n");
}

TEST_F(Cli, HelpPrintsUsage) {
    const CliRun r = cli(dir, "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--three-digits"), std::string::npos);
    EXPECT_NE(r.out.find(program_footer), std::string::npos);
}

// --help shows every option of the table with its value and help, and the
// help of an option with choices names them all.
TEST_F(Cli, HelpShowsEveryOptionOfTheTable) {
    const std::string help = cli(dir, "--help").out;
    for (const Option& o : options) {
        SCOPED_TRACE(o.name);
        std::string shown = o.short_name ? std::string(o.short_name) + "," + o.name : std::string(o.name);
        if (o.metavar) shown += std::string(" ") + o.metavar;
        EXPECT_NE(help.find("  " + shown), std::string::npos);
        EXPECT_NE(help.find(o.help), std::string::npos);
        if (o.value == ValueKind::Choice) {
            EXPECT_NE(std::string(o.help).find(expected_value(o)), std::string::npos);
        }
    }
}

// Each option with a value takes what the table allows and nothing else, and
// says so: a table entry without its check fails here.
TEST_F(Cli, EveryValueOptionChecksItsValue) {
    for (const Option& o : options) {
        if (o.value == ValueKind::None) continue;
        SCOPED_TRACE(o.name);
        const std::string name = o.positional() ? "" : std::string(o.name) + " ";
        std::vector<std::string> good, bad;
        switch (o.value) {
            case ValueKind::Choice:
                for (const Choice& c : o.choices) good.push_back(c.name);
                bad.push_back("nonesuch");
                break;
            case ValueKind::Number:
                good = {std::to_string(o.low), std::to_string(o.high)};
                bad = {std::to_string(o.low - 1), std::to_string(o.high + 1), "x"};
                break;
            case ValueKind::Text:
                good.push_back(std::string(o.max_length, 'p'));
                bad.push_back(std::string(o.max_length + 1, 'p'));
                break;
            case ValueKind::None: break;
        }
        for (const std::string& value : good)
            EXPECT_EQ(cli(dir, name + "'" + value + "'").status, 0) << value;
        for (const std::string& value : bad) {
            const CliRun r = cli(dir, name + "'" + value + "'");
            EXPECT_EQ(r.status, 2) << value;
            const std::string first_line = r.err.substr(0, r.err.find('\n'));
            EXPECT_EQ(first_line.rfind("korvo-clockr-cli: " + std::string(o.name) + ": ", 0), 0u) << r.err;
            EXPECT_NE(first_line.find("; expects " + expected_value(o)), std::string::npos) << r.err;
        }
        if (!o.positional()) {
            const std::string err = cli(dir, o.name).err;
            EXPECT_EQ(err.substr(0, err.find(';')),
                      "korvo-clockr-cli: " + std::string(o.name) + ": its value is missing");
        }
    }
}

TEST_F(Cli, JsonHasTypedFieldsBesideTheTexts) {
    write_file(dir / "rec/d.rec", single_player(on_level("QWQUU055.LEV", -1)));
    write_file(dir / "rec/e.rec",
               single_player(on_level("Inf.lev", std::numeric_limits<double>::infinity())));
    const CliRun r = cli(dir, "--format json");
    EXPECT_EQ(r.status, 0);
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    ASSERT_EQ(rows.size(), 5u);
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
    EXPECT_EQ(typed(rows[3]), (json{{"players", 1},
                                    {"internal_level", 55},
                                    {"finished", true},
                                    {"time_units", -1.0},
                                    {"time_ms", -2289},
                                    {"time_cs", -228}}));
    // An infinite finish time: the product's low 32 bits are 0, as the text shows.
    EXPECT_EQ(rows[4]["time"], "0:00.00");
    EXPECT_EQ(typed(rows[4]), (json{{"players", 1},
                                    {"internal_level", nullptr},
                                    {"finished", true},
                                    {"time_units", nullptr},
                                    {"time_ms", 0},
                                    {"time_cs", 0}}));
    // The file's facts come last.
    set_modified(dir.path() / "rec/e.rec", 4102444799);
    const nlohmann::json e = nlohmann::json::parse(cli(dir, "--format json 'rec/e*'").out)[0];
    EXPECT_EQ(e["path"], "rec/e.rec");
    EXPECT_EQ(e["modified"], "2099-12-31T23:59:59Z");
    EXPECT_EQ(e["size"], fs::file_size(dir.path() / "rec/e.rec"));
    // The keys keep their order: the texts first.
    EXPECT_EQ(r.out.find("{\"rec_file\":\"a.rec\",\"lev_file\":\"internal "
                         "1\",\"s_m\":\"s\",\"time\":\"0:27.47\",\"players\":1"),
              4u);
}

// A folder of runs with ties, unfinished runs and both kinds of level, for
// --best and --sort. Pass order is the name order a..h.
class CliRuns : public ::testing::Test {
protected:
    CliRuns() {
        fs::create_directory(dir.path() / "rec");
        // 0:27.47 both, but 0:27.479 and 0:27.472 in thousandths.
        write_file(dir / "rec/a.rec", single_player(on_level("QWQUU010.LEV", 12.003)));
        write_file(dir / "rec/b.rec", single_player(on_level("QWQUU010.LEV", 12)));
        write_file(dir / "rec/c.rec", single_player(on_level("QWQUU002.LEV", 1, false)));
        write_file(dir / "rec/d.rec", two_player(on_level("QWQUU002.LEV", 30), on_level("QWQUU002.LEV", 5)));
        write_file(dir / "rec/e.rec", single_player(on_level("Foo.lev", 5)));
        write_file(dir / "rec/f.rec", single_player(on_level("Foo.lev", -1)));
        write_file(dir / "rec/g.rec", single_player(on_level("Bar.lev", 1, false)));
        write_file(dir / "rec/h.rec", single_player(on_level("Alpha.lev", 26.208)));
        // A faster two-player run on level 10 competes only with two-player runs.
        write_file(dir / "rec/i.rec", two_player(on_level("QWQUU010.LEV", 3), on_level("QWQUU010.LEV", 3)));
    }
    TempDir dir;
};

const char* const line_a = "a.rec         internal 10   s   0:27.47\n";
const char* const line_b = "b.rec         internal 10   s   0:27.47\n";
const char* const line_c = "c.rec         internal 2    s   not finished\n";
const char* const line_d = "d.rec         internal 2    m   1:08.68\n";
const char* const line_e = "e.rec         Foo.lev       s   0:11.44\n";
const char* const line_f = "f.rec         Foo.lev       s   0:-2.-28\n";
const char* const line_g = "g.rec         Bar.lev       s   not finished\n";
const char* const line_h = "h.rec         Alpha.lev     s   1:00.00\n";
const char* const line_i = "i.rec         internal 10   m   0:06.86\n";

std::string with_crlf(const std::string& lf) {
    std::string out;
    for (const char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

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
    const CliRun r = cli(dir, "--summary --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "lev file        s/m   runs finished  best         rec file\n"
              "internal 2      s        1        0  -            -\n"
              "internal 2      m        1        1  1:08.68      d.rec\n"
              "internal 10     s        2        2  0:27.47      a.rec\n"
              "internal 10     m        1        1  0:06.86      i.rec\n"
              "internal 55     s        1        1  3:48.93      j.rec\n"
              "Alpha.lev       s        1        1  1:00.00      h.rec\n"
              "Bar.lev         s        1        0  -            -\n"
              "Foo.lev         s        2        2  0:-2.-28     f.rec\n"
              "\n"
              "internal levels 1 to 55, single-player: 2 of 55 finished, total 4:16.40\n"
              "missing: " +
                  levels_except({10, 55}) + "\n");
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
    const nlohmann::json& total = s["internal_total"];
    EXPECT_EQ(total["levels_finished"], 2);
    EXPECT_EQ(total["of"], 55);
    EXPECT_EQ(total["time"], "4:16.409");
    EXPECT_EQ(total["time_ms"], 27472 + 228937);
    EXPECT_EQ(total["missing"].size(), 53u);

    // Filters and --players narrow what is summed up.
    EXPECT_EQ(cli(dir, "--summary --format csv --players 1 --internal 10").out,
              "lev file,s/m,runs,finished,best time,best rec file,best path\r\n"
              "internal 10,s,2,2,0:27.47,a.rec,rec/a.rec\r\n"
              "\r\n"
              "internal levels finished,of,time,missing\r\n"
              "1,55,0:27.47," +
                  levels_except({10}) + "\r\n");
    const nlohmann::json two = nlohmann::json::parse(cli(dir, "--summary --format json --players 2").out);
    EXPECT_EQ(two["levels"].size(), 2u);
    EXPECT_EQ(two["internal_total"]["levels_finished"], 0);
    EXPECT_EQ(two["internal_total"]["time"], "0:00.00");
    EXPECT_EQ(two["internal_total"]["missing"].size(), 55u);
    const nlohmann::json none = nlohmann::json::parse(cli(dir, "--summary --format json 'rec/*.none'").out);
    EXPECT_EQ(none["levels"], nlohmann::json::array());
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

// One pass per pattern, one after another, with one report for all of them.
TEST_F(CliRuns, SeveralPatternsListOneAfterAnother) {
    const CliRun r = cli(dir, "--txt 'rec/?.rec' rec/b.rec 'rec/[*' 'rec/[ab]*' 'rec/*' rec/h.rec");
    EXPECT_EQ(r.status, 0);
    const std::string all =
        std::string(line_a) + line_b + line_c + line_d + line_e + line_f + line_g + line_h + line_i;
    const std::string expected = all + line_b + all + line_h;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(expected));
    // What the shell makes of an unquoted pattern lists as the pattern does.
    EXPECT_EQ(cli(dir, "rec/*.rec").out, all);
    EXPECT_EQ(cli(dir, "--internal 10 rec/*.rec").out, std::string(line_a) + line_b + line_i);
    set_modified(dir.path() / "rec/b.rec", 86399);
    const std::string b_csv = "b.rec,internal 10,s,0:27.47,rec/b.rec,1970-01-01T23:59:59Z," +
                              size_of(dir.path() / "rec/b.rec") + "\r\n";
    EXPECT_EQ(cli(dir, "--format csv rec/b.rec missing.rec rec/b.rec").out,
              "rec file,lev file,s/m,time,path,modified,size\r\n" + b_csv + b_csv);
    const nlohmann::json rows =
        nlohmann::json::parse(cli(dir, "--format json rec/a.rec 'rec/[*' rec/a.rec").out);
    EXPECT_EQ(rows.size(), 2u);
    // Sorting and --best take the rows of every pattern together.
    EXPECT_EQ(cli(dir, "--sort time rec/h.rec rec/f.rec").out, std::string(line_f) + line_h);
    EXPECT_EQ(cli(dir, "--best rec/b.rec rec/a.rec").out, line_b);
}

// The committed samples are what the project's writer makes, and list as shown.
TEST(Examples, AreTheWritersOutputAndListAsDocumented) {
    TempDir fresh;
    ASSERT_EQ(std::system(("'" WRITE_EXAMPLES "' '" + fresh.path().string() + "'").c_str()), 0);
    for (const auto& e : fs::directory_iterator(CLOCKR_EXAMPLES "/rec"))
        EXPECT_EQ(read_file(e.path()), read_file(fresh.path() / e.path().filename())) << e.path();

    const std::string cmd = "cd '" CLOCKR_EXAMPLES "' && '" CLOCKR_CLI "' --three-digits >'" +
                            (fresh.path() / "out").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(read_file(fresh.path() / "out"),
              "duel.rec      Duel.lev      m   not finished\n"
              "duo_warmup.recinternal 7    m   0:59.999\n"
              "first_try.rec internal 1    s   0:27.472\n"
              "forest.rec    Forest.lev    s   1:08.681\n"
              "hour.rec      Marathon.lev  s   60:00.000\n"
              "last_level.recinternal 55   s   not finished\n");
}

// What the bash completion script offers for the command line words, the last
// one being the word completed, asked in dir as bash asks it: one offer a line.
// The script is packaging/'s, or the one CLOCKR_COMPLETION names (the installed
// copy, for scripts/test-package).
std::vector<std::string> completions(const TempDir& dir, const std::vector<std::string>& words) {
    const char* script = std::getenv("CLOCKR_COMPLETION");
    std::string command =
        "cd '" + dir.path().string() +
        "' && bash -c '"
        "source \"$1\"; shift; "
        "function=$(complete -p korvo-clockr-cli | sed -n \"s/.* -F \\([^ ]*\\) .*/\\1/p\"); "
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); \"$function\"; "
        "for offer in \"${COMPREPLY[@]}\"; do printf \"%s\\n\" \"$offer\"; done' bash '" +
        std::string(script && *script ? script : CLOCKR_COMPLETION) + "' korvo-clockr-cli";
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

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every option of the table is completed, and after it what the table says:
// an option cannot be added to the table and forgotten in the completion.
TEST(CliCompletion, OffersEveryOptionOfTheTableAndItsValues) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    write_file(dir / "rec/a.rec", Bytes{});

    std::vector<std::string> names;
    for (const Option& o : options)
        if (!o.positional()) names.push_back(o.name);
    EXPECT_EQ(sorted(completions(dir, {"--"})), sorted(names));
    EXPECT_EQ(sorted(completions(dir, {"rec/a.rec", "-"})), sorted(names));

    for (const Option& o : options) {
        SCOPED_TRACE(o.name);
        switch (o.completion) {
            case Completion::Choices: {
                std::vector<std::string> all, last;
                for (const Choice& c : o.choices) all.push_back(c.name);
                const std::string prefix(1, o.choices.back().name[0]);
                for (const std::string& name : all)
                    if (name.rfind(prefix, 0) == 0) last.push_back(name);
                EXPECT_EQ(completions(dir, {o.name, ""}), all);
                EXPECT_EQ(completions(dir, {o.name, "=", ""}), all);  // --format=: = is a word of its own
                EXPECT_EQ(completions(dir, {"--txt", o.name, prefix}), last);
                break;
            }
            case Completion::Nothing:
                EXPECT_EQ(completions(dir, {o.name, ""}), std::vector<std::string>{});
                EXPECT_EQ(completions(dir, {o.name, "=", ""}), std::vector<std::string>{});
                break;
            case Completion::Next:
                EXPECT_EQ(completions(dir, {o.name, "--th"}), std::vector<std::string>{"--three-digits"});
                EXPECT_EQ(completions(dir, {o.name, "re"}), std::vector<std::string>{"rec"});
                break;
            case Completion::Files:
                EXPECT_EQ(completions(dir, {"re"}), std::vector<std::string>{"rec"});
                EXPECT_EQ(completions(dir, {"--best", "rec/"}), std::vector<std::string>{"rec/a.rec"});
                break;
        }
    }
}

// -v's reason for each kind of file left out, one file of each, in the
// enumeration's order (by name); the run beside them is listed.
TEST_F(Cli, VerboseGivesTheTrueReasonForEachKindOfFile) {
    const Bytes whole = single_player(on_level("QWQUU002.LEV", 12));
    RecordPlan old_version = on_level("QWQUU002.LEV", 12);
    old_version.version = 130;
    const std::string lines = "level,time\nQWQUU002.LEV,0:27.47\nQWQUU003.LEV,1:02.10\n";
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
    const CliRun r = cli(dir, "-v --sort rec 'why/*.rec'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "whole.rec     internal 2    s   0:27.47\n");
    EXPECT_EQ(r.err, expected);
}

}  // namespace
