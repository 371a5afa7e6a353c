// The command line's output formats, as a player or a script reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/outputs/row_output.h"
#include "filesys/file_names.h"
#include "support/cli_run.h"
#include "support/row_texts.h"
namespace {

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
    set_modified(dir.path() / "rec/b,\"q\".rec", 1700000000);
    set_modified(dir.path() / "rec/c\xe9.rec", 0);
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
    write_file(dir / "rec/t\tab\r\nx.rec", single_player(on_level("QWQUU002.LEV", 12)));
    set_modified(dir.path() / "rec/b,\"q\".rec", 1700000000);
    set_modified(dir.path() / "rec/c\xe9.rec", 0);
    set_modified(dir.path() / "rec/t\tab\r\nx.rec", 86400);
    const CliRun r = cli(dir, "--format tsv --externals");
    EXPECT_EQ(r.status, 0);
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
    EXPECT_EQ(cli(dir, "--format tsv 'rec/*.none'").out,
              "rec file\tlev file\ts/m\ttime\tpath\tmodified\tsize\n");
}

// For people: a header and each column as wide as its widest value, counted
// in characters (the names as UTF-8), so a long name never runs into its level.
TEST_F(Cli, TableAlignsTheColumnsToTheirWidestValue) {
    write_file(dir / "rec/a_long_name_of_a_run.rec", single_player(on_level("QWQUU055.LEV", 12)));
    set_all_modified(dir.path() / "rec", march_1st_noon);
    set_modified(dir.path() / "rec/b,\"q\".rec", march_1st_noon + 28 * day);  // 11:00 UTC, in CEST
    const std::string table =
        "rec file                  lev file     s/m  time          date\n"
        "a.rec                     internal 1   s    0:27.47       2026-03-01 12:00\n"
        "a_long_name_of_a_run.rec  internal 55  s    0:27.47       2026-03-01 12:00\n"
        "b,\"q\".rec                 Foo.lev      m    1:08.68       2026-03-29 13:00\n"
        "c\xc3\xa9.rec                    Bar\xc3\xbf.lev     s    not finished  2026-03-01 12:00\n";
    const CliRun r = cli(dir, "--format table --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, table);
    // stat.txt keeps its own padded lines.
    EXPECT_EQ(read_file(dir.path() / "stat.txt").substr(0, 55),
              "a.rec         internal 1    s   0:27.47\r\n"
              "a_long_name_of");
    EXPECT_EQ(cli(dir, "--format table --sort lev --reverse --internals").out,
              "rec file                  lev file     s/m  time     date\n"
              "a_long_name_of_a_run.rec  internal 55  s    0:27.47  2026-03-01 12:00\n"
              "a.rec                     internal 1   s    0:27.47  2026-03-01 12:00\n");
    // No bare header: nothing at all.
    EXPECT_EQ(cli(dir, "--format table 'rec/*.none'").out, "");
    // Wide characters take two columns, combining marks none.
    write_file(dir / "rec/\xe8\xb7\x91.rec", single_player(on_level("QWQUU001.LEV", 12)));  // 跑
    write_file(dir / "rec/e\xcc\x81.rec", single_player(on_level("QWQUU001.LEV", 12)));     // e and an acute
    set_all_modified(dir.path() / "rec", march_1st_noon);
    EXPECT_EQ(cli(dir, "--format table --internal 1").out,
              "rec file  lev file    s/m  time     date\n"
              "a.rec     internal 1  s    0:27.47  2026-03-01 12:00\n"
              "e\xcc\x81.rec     internal 1  s    0:27.47  2026-03-01 12:00\n"
              "\xe8\xb7\x91.rec    internal 1  s    0:27.47  2026-03-01 12:00\n");
    // The default on a terminal, as script(1) gives one; text in a pipe.
    const std::string command = "cd '" + dir.path().string() + "' && TZ='" + test_zone +
                                "' script -qec \"'" CLOCKR_CLI "' rec/a.rec 2>/dev/null\" /dev/null >.tty";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
    EXPECT_EQ(read_file(dir.path() / ".tty"),
              "rec file  lev file    s/m  time     date\r\n"
              "a.rec     internal 1  s    0:27.47  2026-03-01 12:00\r\n");
}

// The table fits 80 columns while names are at most 12 characters, whatever
// the levels and times; a longer name widens its own column only. --best,
// --summary and --history lead with the level.
TEST(CliTable, FitsEightyColumnsAndLeadsWithTheLevelWhereItGroups) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    write_file(dir / "rec/twelve_1.rec", single_player(on_level("Fifteen_chars.l", 12, false)));
    write_file(dir / "rec/twelve_2.rec",
               two_player(on_level("QWQUU055.LEV", 3), on_level("QWQUU055.LEV", 3)));
    write_file(dir / "rec/twelve_3.rec", single_player(on_level("Fifteen_chars.l", -1e9)));
    set_all_modified(dir.path() / "rec", march_1st_noon);
    const std::string best =
        "lev file         s/m  time             date              rec file\n"
        "internal 55      m    0:06.86          2026-03-01 12:00  twelve_2.rec\n"
        "Fifteen_chars.l  s    -217410:-22.-49  2026-03-01 12:00  twelve_3.rec\n";
    EXPECT_EQ(cli(dir, "--format table --best").out, best);
    for (const std::string args : {"", "--best", "--summary", "--history", "--three-digits",
                                   "--summary --three-digits", "--history --three-digits"}) {
        const std::string out = cli(dir, "--format table " + args).out;
        EXPECT_NE(out, "") << args;
        EXPECT_EQ(wider_than(out, 80), std::vector<std::string>{}) << args;
        const bool by_level = args.find("--summary") == 0 || args.find("--history") == 0 || args == "--best";
        EXPECT_EQ(out.rfind(by_level ? "lev file" : "rec file", 0), 0u) << args;
    }
    // A long name moves no other column of --best's table, whose names come last.
    write_file(dir / "rec/a_much_longer_name_than_twelve.rec", single_player(on_level("QWQUU001.LEV", 12)));
    set_modified(dir.path() / "rec/a_much_longer_name_than_twelve.rec", march_1st_noon);
    const std::string wider = cli(dir, "--format table --best").out;
    EXPECT_EQ(
        wider,
        "lev file         s/m  time             date              rec file\n"
        "internal 1       s    0:27.47          2026-03-01 12:00  a_much_longer_name_than_twelve.rec\n" +
            best.substr(best.find('\n') + 1));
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

// Each JSON row is written directly; byte for byte it is what nlohmann's
// dump() gives the same object, whatever the names, times and facts.
TEST(CliJson, EachRowIsTheDocumentNlohmannWouldWrite) {
    struct Case {
        const char* rec_file;
        const char* lev_file;
        const char* s_m;
        double finish_time;  // NaN: not finished
        bool facts_known;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"plain.rec", "internal 7", "s", 26.208, true},
        {"q\"b\\s/.rec", "Foo.lev", "m", 0.1 + 0.2, true},
        {"ctl\x01\x08\x09\x0a\x0c\x0d\x1f\x7f.rec", "internal 55", "s", -1e9, true},
        {"latin\xe9\xff.rec", "Bar\xff.lev", "s", nan, false},
        {"utf8 \xe8\xb7\x91 e\xcc\x81.rec", "internal 1", "m", 1e-7, true},
        {"inf.rec", "Inf.lev", "s", std::numeric_limits<double>::infinity(), false},
        {"big.rec", "Big.lev", "s", 123456789.125, true},
    };
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Output out{file};
    RowOutput printer(Format::Json, out, false);
    std::string expected;
    for (const Case& c : cases) {
        ListRow row = row_of_texts(c.rec_file, c.lev_file, c.s_m, "not finished");
        row.finished = !std::isnan(c.finish_time);
        row.finish_time = row.finished ? c.finish_time : 0;
        row.time = row.finished ? time_product(row.finish_time, false) : 0;
        row.facts_known = c.facts_known;
        row.modified = c.facts_known ? 1772362800 : 0;
        row.size = c.facts_known ? 1234567 : 0;
        printer.print({row, "dir\\ \"x\"/"});

        const std::string time =
            row.finished ? time_text(row.finish_time, false) : std::string("not finished");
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
        o["time_ms"] = row.finished ? nlohmann::ordered_json(time_product(row.finish_time, true))
                                    : nlohmann::ordered_json(nullptr);
        o["time_cs"] = row.finished ? nlohmann::ordered_json(time_product(row.finish_time, false))
                                    : nlohmann::ordered_json(nullptr);
        o["path"] = name_to_utf8((std::string("dir\\ \"x\"/") + row.rec_file).c_str());
        o["modified"] = c.facts_known ? nlohmann::ordered_json("2026-03-01T11:00:00Z") : nullptr;
        o["size"] = c.facts_known ? nlohmann::ordered_json(1234567) : nullptr;
        expected += (expected.empty() ? "[\n  " : ",\n  ") + o.dump();
    }
    printer.end();
    ASSERT_TRUE(out.flush());
    std::rewind(file);
    std::string written;
    for (int c; (c = std::fgetc(file)) != EOF;) written += static_cast<char>(c);
    std::fclose(file);
    EXPECT_EQ(written, expected + "\n]\n");
    EXPECT_EQ(nlohmann::json::parse(written).size(), std::size(cases));
}

// Names that command a terminal: a rec file whose name clears the screen and
// sets the window's title, on a level whose name turns the text red.
class CliHostileNames : public ::testing::Test {
protected:
    CliHostileNames() {
        fs::create_directory(dir.path() / "rec");
        write_file(dir / "rec/\x1b[2J\x1b]0;pwned\x07.rec", single_player(on_level("E\x1b[31m.lev", 12)));
        write_file(dir / "rec/bad\nname.rec", Bytes{1, 2, 3});
    }

    // The program's standard output on a terminal (script(1)'s), nothing where there is none.
    std::optional<std::string> on_terminal(const std::string& args) const {
        const std::string command = "cd '" + dir.path().string() + "' && TZ='" + test_zone +
                                    "' script -qec \"'" CLOCKR_CLI "' " + args + " 2>.err\" /dev/null >.tty";
        if (std::system(command.c_str()) != 0) return std::nullopt;
        return read_file(dir.path() / ".tty");
    }

    TempDir dir;
};

// On a terminal every format shows the names with their controls quoted, as
// a shell reads them back; into a pipe and in stat.txt the bytes are as read.
TEST_F(CliHostileNames, ATerminalIsShownTheControlsQuotedAndAPipeTheBytes) {
    const std::string rec = "$'\\033''[2J'$'\\033'']0;pwned'$'\\a''.rec'";
    const std::string lev = "'E'$'\\033''[31m.lev'";
    for (const char* format : {"text", "table", "csv", "tsv", "json"}) {
        SCOPED_TRACE(format);
        const std::optional<std::string> shown = on_terminal(std::string("--format ") + format);
        if (!shown) GTEST_SKIP() << "no terminal from script(1)";
        EXPECT_EQ(shown->find_first_of("\x1b\x07"), std::string::npos) << *shown;
        if (std::string(format) != "json") {
            EXPECT_NE(shown->find(rec), std::string::npos) << *shown;
            EXPECT_NE(shown->find(lev), std::string::npos) << *shown;
        }
    }
    const CliRun piped = cli(dir, "--txt");
    EXPECT_EQ(piped.status, 0);
    // A name longer than its column pushes the rest along, as stat.txt has it.
    const std::string line = "\x1b[2J\x1b]0;pwned\x07.recE\x1b[31m.lev    s   0:27.47";
    EXPECT_EQ(piped.out, line + "\n");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), line + "\r\n");
}

// A message is one line whatever the value it echoes, terminal or not: -v's
// entries and a usage error alike.
TEST_F(CliHostileNames, AMessageEchoesAValueWithItsControlsEscaped) {
    const CliRun verbose = cli(dir, "-v");
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.err, "korvo-clockr-cli: rec/bad$'\\n'name.rec: too short to be a rec file\n");
    const CliRun usage = cli(dir, "--since \"$(printf '2026\\n-\\033[2J')\"");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(std::count(usage.err.begin(), usage.err.end(), '\n'), 2) << usage.err;
    EXPECT_EQ(usage.err.find('\x1b'), std::string::npos) << usage.err;
    EXPECT_NE(usage.err.find("2026$'\\n'-$'\\033'[2J"), std::string::npos) << usage.err;
    EXPECT_NE(usage.err.find("\nkorvo-clockr-cli: run with --help for more information\n"),
              std::string::npos);
}

}  // namespace
