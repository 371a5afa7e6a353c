// korvo-clockr as a process: without a display, and in a real X11 window
// under Xvfb, ended by Esc as a user would; its command line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

int exit_status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

const char* const no_display = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

// Runs script (sh) in dir on a fresh Xvfb; false, with its log, when the run itself fails.
testing::AssertionResult run_on_xvfb(const TempDir& dir, const std::string& script) {
    std::ofstream(dir.path() / "drive.sh") << script;
    const std::string command = "cd '" + dir.path().string() +
                                "' && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 180 xvfb-run -a "
                                "-s '-screen 0 1024x768x24 -nolisten tcp' sh drive.sh >log 2>&1";
    if (exit_status(std::system(command.c_str())) == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << read_file(dir.path() / "log");
}

// Waits (bounded) for the window named "Korvo clockr": the dialog, or a message box.
const char* const find_window =
    "win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvo clockr$' | head -n 1)\n"
    "[ -n \"$win\" ] || { kill $pid; echo no-window > status; exit 0; }\n";

}  // namespace

TEST(DialogProcess, AnswersHelpVersionAndUsageErrorsWithoutADisplay) {
    struct Case {
        const char* args;
        int status;
        const char* out;  // what standard output starts with
        const char* err;  // a part of standard error; "" for none at all
        int err_lines;
    };
    const Case cases[] = {
        {"--version", 0, "korvo-clockr " CLOCKR_VERSION "\n", "", 0},
        {"--help", 0, "Usage: korvo-clockr [FOLDER]\n", "", 0},
        {"-h game", 0, "Usage: korvo-clockr [FOLDER]\n", "", 0},
        {"--verbose", 2, "", "korvo-clockr: unknown option --verbose\nkorvo-clockr: run with --help", 2},
        {"one two", 2, "", "one folder at most", 2},
        // A FOLDER that cannot be started in: its name and the system's reason, no dialog.
        {"missing", 2, "", "korvo-clockr: cannot open the folder missing: No such file or directory\n", 1},
        {"'a file'", 2, "", "cannot open the folder a file: Not a directory\n", 1},
        {"''", 2, "", "cannot open the folder : No such file or directory\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        std::ofstream(dir.path() / "a file") << "not a folder";
        const std::string command = "cd '" + dir.path().string() + "' && " + no_display + " timeout 60 '" +
                                    CLOCKR_DIALOG "' " + c.args + " >out 2>err";
        EXPECT_EQ(exit_status(std::system(command.c_str())), c.status);
        const std::string out = read_file(dir.path() / "out");
        const std::string err = read_file(dir.path() / "err");
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
        if (*c.out == '\0') {
            EXPECT_EQ(out, "");
        }
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.err_lines) << err;
        EXPECT_EQ(err.find("needs a display"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir.path() / "stat.txt"));
    }
}

TEST(DialogProcess, WithoutADisplaySaysSoInOneLineAndFails) {
    // No display named at all, and one named that is not there.
    for (const char* env : {no_display, "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:9876"}) {
        SCOPED_TRACE(env);
        TempDir dir;
        const std::string command =
            "cd '" + dir.path().string() + "' && " + env + " timeout 60 '" CLOCKR_DIALOG "' >out 2>err";
        const int status = exit_status(std::system(command.c_str()));
        EXPECT_NE(status, 0);
        EXPECT_NE(status, 124) << "timed out";
        EXPECT_EQ(read_file(dir.path() / "out"), "");
        const std::string err = read_file(dir.path() / "err");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("needs a display"), std::string::npos) << err;
        EXPECT_NE(err.find("korvo-clockr-cli"), std::string::npos) << err;
    }
}

TEST(DialogProcess, EscInTheWindowEndsTheProgramWithStatusZero) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempDir dir;
    fs::copy(CLOCKR_EXAMPLES "/rec", dir.path() / "rec");
    // Every wait is bounded: finding the window, the program's end, the whole run.
    const std::string script =
        "timeout 120 '" CLOCKR_DIALOG
        "' & pid=$!\n"
        "win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvo clockr$' | head -n 1)\n"
        "[ -n \"$win\" ] || { kill $pid; echo no-window > status; exit 0; }\n"
        "xdotool mousemove 1 1 windowfocus \"$win\" key Escape\n"
        "wait $pid; code=$?\n"
        "[ $code = 124 ] && code=still-running\n"
        "echo $code > status\n";
    std::ofstream(dir.path() / "drive.sh") << script;
    const std::string command = "cd '" + dir.path().string() +
                                "' && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 180 xvfb-run -a "
                                "-s '-screen 0 1024x768x24 -nolisten tcp' sh drive.sh >log 2>&1";
    EXPECT_EQ(exit_status(std::system(command.c_str())), 0) << read_file(dir.path() / "log");
    EXPECT_EQ(read_file(dir.path() / "status"), "0\n") << read_file(dir.path() / "log");
    EXPECT_FALSE(fs::exists(dir.path() / "stat.txt"));
}

TEST(DialogProcess, StartsInTheFolderGivenWhereTxtOutputWritesStatTxt) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempDir dir;
    fs::copy(CLOCKR_EXAMPLES, dir.path() / "game", fs::copy_options::recursive);
    fs::copy(CLOCKR_EXAMPLES, dir.path() / "expected", fs::copy_options::recursive);
    // Started beside the game's folder, which holds rec/; Tab 7 times reaches TXT output.
    const std::string script =
        std::string("timeout 120 '" CLOCKR_DIALOG "' game & pid=$!\n") + find_window +
        "xdotool mousemove 1 1 windowfocus \"$win\" key Tab Tab Tab Tab Tab Tab Tab Return\n"
        "i=0; while [ ! -f game/stat.txt ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
        "xdotool key Escape\n"
        "wait $pid; echo $? > status\n";
    ASSERT_TRUE(run_on_xvfb(dir, script));
    EXPECT_EQ(read_file(dir.path() / "status"), "0\n") << read_file(dir.path() / "log");
    const std::string cli =
        "cd '" + (dir.path() / "expected").string() + "' && '" CLOCKR_CLI "' --txt >/dev/null";
    ASSERT_EQ(exit_status(std::system(cli.c_str())), 0);
    const std::string expected = read_file(dir.path() / "expected" / "stat.txt");
    EXPECT_NE(expected, "");
    EXPECT_EQ(read_file(dir.path() / "game" / "stat.txt"), expected);
    EXPECT_FALSE(fs::exists(dir.path() / "stat.txt"));
}

TEST(DialogProcess, AFolderThatCannotBeOpenedIsShownInAMessageBoxAndEndsWithStatusTwo) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
    TempDir dir;
    // Enter closes the message box; in the dialog it would do nothing, and the run would time out.
    const std::string script = std::string("timeout 120 '" CLOCKR_DIALOG "' missing 2>err & pid=$!\n") +
                               find_window +
                               "xdotool mousemove 1 1 windowfocus \"$win\" key Return\n"
                               "wait $pid; echo $? > status\n";
    ASSERT_TRUE(run_on_xvfb(dir, script));
    EXPECT_EQ(read_file(dir.path() / "status"), "2\n") << read_file(dir.path() / "log");
    EXPECT_EQ(read_file(dir.path() / "err"),
              "korvo-clockr: cannot open the folder missing: No such file or directory\n");
}
