// The dialog program's command line as read, before the program acts on it.
#include <gtest/gtest.h>

#include "dialog/command_line.h"

namespace {

using Kind = StartRequest::Kind;

struct Case {
    std::vector<std::string> args;
    Kind kind;
    const char* folder;   // nullptr: none
    const char* message;  // a part of the usage error's message
};

}  // namespace

TEST(DialogCommandLine, ReadsTheFolderTheHelpTheVersionAndRefusesTheRest) {
    // An option that decides ends the reading, so what stands first wins: --version before --bogus
    // gives Version, while --bogus before --help is a usage error. A folder seen earlier is
    // dropped by a later --version. After -- even --help is a folder's name, and a lone - is one
    // with or without it.
    const Case cases[] = {
        {{}, Kind::Dialog, nullptr, ""},
        {{"/home/me/game"}, Kind::Dialog, "/home/me/game", ""},
        {{"Z:\\Games\\My Game"}, Kind::Dialog, "Z:\\Games\\My Game", ""},
        {{""}, Kind::Dialog, "", ""},  // given, so it must open: it does not
        {{"-"}, Kind::Dialog, "-", ""},
        {{"--", "--help"}, Kind::Dialog, "--help", ""},
        {{"--help"}, Kind::Help, nullptr, ""},
        {{"-h"}, Kind::Help, nullptr, ""},
        {{"game", "--version"}, Kind::Version, nullptr, ""},
        {{"--version", "--bogus"}, Kind::Version, nullptr, ""},
        {{"--bogus", "--help"}, Kind::UsageError, nullptr, "unknown option --bogus"},
        {{"-v"}, Kind::UsageError, nullptr, "unknown option -v"},
        {{"--help=x"}, Kind::UsageError, nullptr, "--help=x"},
        {{"one", "two"}, Kind::UsageError, nullptr, "one folder at most, not also two"},
        {{"--", "-", "two"}, Kind::UsageError, nullptr, "not also two"},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The brackets keep an empty argument visible in the trace, as [], apart from no argument
        // at all.
        for (const auto& arg : c.args) joined += "[" + arg + "]";
        SCOPED_TRACE(joined);
        const StartRequest request = read_command_line(c.args);
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.folder.value_or("<none>"), c.folder ? c.folder : "<none>");
        // An empty part is found at position 0 of whatever text there is, so rows with "" do not
        // check the message.
        EXPECT_NE(request.message.find(c.message), std::string::npos) << request.message;
    }
}

TEST(DialogCommandLine, TextsEndTheirLinesAndNameWhatFailed) {
    EXPECT_EQ(version_text("1.2.3"), "korvo-clockr 1.2.3\n");
    const std::string help = help_text();
    // Searching backwards from position 0 can match only at the start.
    EXPECT_EQ(help.rfind("Usage: korvo-clockr [FOLDER]\n", 0), 0u) << help;
    EXPECT_EQ(help.back(), '\n');
    for (const char* option : {"--help", "--version", "FOLDER/stat.txt"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(folder_failure_text("/no/such", "No such file or directory"),
              "cannot open the folder /no/such: No such file or directory");
}
