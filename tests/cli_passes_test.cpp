// The passes over the patterns, and what the messages say of them.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
namespace {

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

// A pattern that names a folder lists its rec files, as its *.rec would; a
// folder's pattern too long for a path is no empty list either.
TEST_F(Cli, AFolderAsPatternListsItsRecFiles) {
    fs::create_directories(dir.path() / "game/rec/sub.rec");
    write_file(dir / "game/rec/g.rec", single_player(on_level("QWQUU003.LEV", 12)));
    write_file(dir / "game/rec/g.txt", single_player(on_level("QWQUU004.LEV", 12)));
    const std::string g = "g.rec         internal 3    s   0:27.47\n";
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
    EXPECT_EQ(cli(dir, "-C game --txt").status, 0);
    EXPECT_EQ(read_file(dir.path() / "game/stat.txt"), with_crlf(g));
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");

    fs::remove(dir.path() / "game/stat.txt");
    write_file(dir / "plain", Bytes{});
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
        EXPECT_EQ(piped.out.empty(), !message.empty());
        const std::string command = "cd '" + dir.path().string() + "' && script -qec \"'" CLOCKR_CLI "' " +
                                    args + " 2>.err\" /dev/null >.tty";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
        EXPECT_EQ(read_file(dir.path() / ".err"),
                  message.empty() ? "" : "korvo-clockr-cli: nothing listed: " + message + "\n");
        EXPECT_EQ(read_file(dir.path() / ".tty").empty(), !message.empty());
    }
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
