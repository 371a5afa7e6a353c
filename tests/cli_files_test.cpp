// What the command line writes: stat.txt and the page, whole or not at all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/page/page_file.h"
#include "support/cli_run.h"
#include "support/recording_sink.h"
#include "support/report_faults.h"
namespace {

// The format given for standard output does not reach the file: with csv asked for, stat.txt still
// holds the plain text rows, with each line ended by CR LF.
TEST_F(Cli, TxtAlsoWritesStatTxt) {
    const CliRun r = cli(dir, "--txt --format csv");
    EXPECT_EQ(r.status, 0);
    std::string crlf;
    for (const char* p = text_rows; *p; ++p) crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), crlf);
}

// Where standard error is a terminal, people are told what was written and
// how much; into a pipe or a file nothing is said.
TEST(CliWrote, ATerminalIsToldWhatWasWritten) {
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    const Bytes run = single_player(on_level("QWQUU001.LEV", 12));
    // Names run from 0.rec to 1000.rec, which is 1,001 identical runs on one level, enough for the
    // count to need its thousands separator. The Foo.lev run added next is the one that
    // --internals leaves out.
    for (int i = 0; i < 1001; ++i) write_file(dir / ("rec/" + std::to_string(i) + ".rec"), run);
    write_file(dir / "rec/other.rec", two_player(on_level("Foo.lev", 3), on_level("Foo.lev", 4)));
    const CliRun piped = cli(dir, "--report page.html --txt");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    // script(1) runs the program on a pseudo-terminal. The program's standard output goes to
    // /dev/null inside that terminal, so what reaches .tty through script's own output is standard
    // error alone. The terminal turns each LF into CR LF, hence the \r\n in the expected text.
    const std::string command = "cd '" + dir.path().string() +
                                "' && script -qec \"'" CLOCKR_CLI
                                "' --report page.html --txt --internals >/dev/null\" /dev/null >.tty";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal from script(1)";
    EXPECT_EQ(read_file(dir.path() / ".tty"),
              "korvo-clockr-cli: wrote page.html: 1,001 runs on 1 level\r\n"
              "korvo-clockr-cli: wrote stat.txt: 1,001 runs on 1 level\r\n");
    // Without --internals the Foo.lev run counts too: 1,001 + 1 = 1,002 runs, and the second level
    // calls for the plural. A failure here is an error and not a skip, since script has worked
    // just above.
    const std::string all = "cd '" + dir.path().string() +
                            "' && script -qec \"'" CLOCKR_CLI "' --txt >/dev/null\" /dev/null >.tty";
    ASSERT_EQ(std::system(all.c_str()), 0);
    EXPECT_EQ(read_file(dir.path() / ".tty"), "korvo-clockr-cli: wrote stat.txt: 1,002 runs on 2 levels\r\n");
}

TEST_F(Cli, UnwritableStatTxtExitsOneAndStillPrints) {
    // A folder with the file's name makes the opening fail for every user, root included, which a
    // read-only file would not.
    fs::create_directory(dir.path() / "stat.txt");
    const CliRun r = cli(dir, "--txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, text_rows);
    // The message gives the folder's resolved path, so the expected text needs canonical() in case
    // the temporary folder is reached through a link.
    EXPECT_EQ(r.err, "korvo-clockr-cli: stat.txt could not be written. Opening stat.txt for writing in " +
                         fs::canonical(dir.path()).string() + " failed: Is a directory.\n");
    EXPECT_TRUE(fs::is_directory(dir.path() / "stat.txt"));
}

// --report writes the page instead of printing the rows; names as text, as
// UTF-8; with --txt stat.txt still gets the rows; -C's folder is where it goes.
TEST_F(Cli, ReportWritesThePageInsteadOfTheRows) {
    CliRun r = cli(dir, "--report page.html --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), with_crlf(text_rows));
    const std::string page = read_file(dir.path() / "page.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<p class=sel>3 runs in rec/*.rec, on "), std::string::npos);
    EXPECT_NE(page.find("<td>internal 1</td><td class=\"n first\">0:27.47</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>b,&quot;q&quot;.rec</td>"), std::string::npos);
    // The two escaped bytes are the UTF-8 form of U+00FF. The dot after them also ends the hex
    // escape, which would otherwise take in any hex digit that followed.
    EXPECT_NE(
        page.find("<tr><td>Bar\xc3\xbf.lev</td><td>s</td><td class=\"miss first\" colspan=3>no finished run"),
        std::string::npos);
    // Nothing from elsewhere: no script, link, image or address.
    for (const char* outside : {"<script", "<link", "<img", "url(", "http:", "https:", "src="})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;

    // The filters select the runs, and the page says which.
    r = cli(dir, "--report page.html --players 2 --three-digits");
    // This run also replaces the page written just before, which is allowed because that file is
    // an earlier page. With only the two-player run selected, a.rec may not appear anywhere in the
    // text.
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
    // The old content has to begin as a page of the program does. Otherwise the program would
    // refuse the file with status 2 and the failures below would not be reached.
    const std::string old = page_opening + std::string("old</title>");
    const std::string here = fs::canonical(dir.path()).string();
    fs::create_directory(dir.path() / "folder.html");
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
        // Each case starts from the same old page, so a page damaged by one case cannot hide
        // behind or spoil the next.
        write_file(dir / "page.html", Bytes(old.begin(), old.end()));
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(read_file(dir.path() / "page.html"), old);
        // The full listing also shows that no half-written new file stays in the folder after a
        // failure.
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"folder.html", "page.html", "rec"}));
    }
    // Each step of the write failing, through the report's seam.
    for (const int step : {static_cast<int>(ReplaceStep::Write), static_cast<int>(ReplaceStep::Flush)}) {
        // The fault variable holds three numbers: the step, which call of that step fails, and the
        // errno to fail with. Here the first call fails with ENOSPC, in the separate program built
        // to read the variable.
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
        const CliRun r = cli(dir, std::string("--report page.html ") + other);
        EXPECT_EQ(r.status, 2) << other;
        // The message names the option without its value: "--sort time" is cut at the space to
        // "--sort". For "--summary" find() gives npos, and substr then keeps the whole word.
        EXPECT_EQ(r.err.rfind("korvo-clockr-cli: --report excludes " +
                                  std::string(other).substr(0, std::string(other).find(' ')) + ": ",
                              0),
                  0u)
            << r.err;
    }
    // Only the first 52 characters are compared, so the list of what is expected may change
    // freely.
    EXPECT_EQ(cli(dir, "--report").err.substr(0, 52), "korvo-clockr-cli: --report: its value is missing; ex");
}

// The page's name forgotten, the shell expands the pattern: the first rec
// file would be the page. Only a new file, an empty one, a stream or an
// earlier page is written over.
TEST_F(Cli, ReportNeverWritesOverAFileThatIsNotOneOfItsPages) {
    const std::string rec = read_file(dir.path() / "rec/a.rec");
    write_file(dir / "notes.html", Bytes{'<', 'p', '>'});
    // The link's target is relative to the link's own folder, so it leads to the rec file. The
    // refusal must judge the file behind the link, or a.rec would be overwritten through it.
    fs::create_symlink("rec/a.rec", dir.path() / "link.html");
    for (const char* page : {"rec/a.rec", "notes.html", "link.html"}) {
        SCOPED_TRACE(page);
        const CliRun r = cli(dir, std::string("--report ") + page + " rec/*.rec");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "korvo-clockr-cli: --report " + std::string(page) +
                      ": the file is there and is not a page that korvo-clockr-cli wrote; it is left as it "
                      "is (give the page a new file's name)\nkorvo-clockr-cli: run with --help for more "
                      "information\n");
    }
    EXPECT_EQ(read_file(dir.path() / "rec/a.rec"), rec);
    EXPECT_EQ(read_file(dir.path() / "notes.html"), "<p>");

    write_file(dir / "empty.html", Bytes{});
    // new.html comes twice on purpose: the first round creates it, the second writes over the page
    // that the first one made.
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
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a link as another user";
    // The other user must be able to pass through this folder to reach the shared one inside it.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir.path() / "private");
    write_file(dir / "private/secret", Bytes{'o', 'l', 'd'});
    fs::permissions(dir.path() / "private", fs::perms(0700));
    fs::rename(dir.path() / "rec", dir.path() / "shared");
    // World-writable with the sticky bit, as /tmp is: anyone may add an entry, but not remove
    // another user's.
    fs::permissions(dir.path() / "shared", fs::perms(01777));
    const std::string shared = dir / "shared";
    // One link leads to an existing file and the other to a name not there yet. Following the
    // first would overwrite the secret; following the second would create a page in root's private
    // folder, which the last listing would show.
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
    EXPECT_EQ(entry_names(dir.path() / "private"), std::vector<std::string>{"secret"});
}
#endif

// A folder of count rec files and an old stat.txt.
class CliReport : public ::testing::Test {
protected:
    void fill(int count) {
        fs::create_directory(dir.path() / "rec");
        const Bytes bytes = single_player(on_level("QWQUU001.LEV", 12));
        // Counting from 10000 gives names of one width, so each row has the same length.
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
        // The pass runs in this process and finds its files from the current folder, so the change
        // of folder is kept to this block.
        CurrentDir cwd(dir.path());
        // The faults are collected from passes run here, then each is replayed in the real program
        // below by its step, its call number and its error.
        faults = every_fault(
            [] {
                RecordingSink sink;
                run_pass(sink, true);
            },
            ENOSPC);
    }
    // A short or empty list would let the loop below succeed while checking next to nothing.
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
        // The words between the opening and this ending depend on the step that failed, so only
        // the two ends are compared.
        EXPECT_NE(r.err.find(end), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir.path() / "stat.txt"), old);
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"rec", "stat.txt"}));
    }
}

// `--txt | head -1`: the tool dies of the closed pipe in the middle of the
// pass, having written more than a pipe holds.
TEST_F(CliReport, CutOffByAClosedPipeLeavesNothingBehind) {
    // A text row here is 40 bytes with its line end, so 3,000 rows make 120,000 bytes, more than
    // the 65,536 that a Linux pipe holds by default. With fewer rows the program could finish
    // before it notices that the reader has gone.
    fill(3000);
    const std::string command =
        "cd '" + dir.path().string() + "' && '" CLOCKR_CLI "' --txt | head -c 1 >/dev/null";
    // The shell returns the status of head, not of the program, so the result says nothing and
    // only the files are checked.
    std::system(command.c_str());
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), old);
    EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"rec", "stat.txt"}));
}

}  // namespace
