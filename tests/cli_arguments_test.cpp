// The options: their parsing, usage errors, --help and the bash completion.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/arguments/options.h"
#include "support/cli_run.h"
namespace {

// CLOCKR_VERSION is a string literal joined to its neighbours at compile time, so the expected
// text follows the build's version. The whole output is compared, so one extra line would fail.
TEST_F(Cli, VersionPrintsNameAndVersion) {
    const CliRun r = cli(dir, "--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "korvo-clockr-cli " CLOCKR_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// Every argument list here begins with --txt, so a run that got past its bad argument would have a
// report to write over the stat.txt planted first.
TEST_F(Cli, UsageErrorsExitTwoAndTouchNothing) {
    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    // One more than path_capacity, the longest pattern taken; the end of this test runs the same
    // letter 259 times.
    const std::string long_pattern(260, 'p');
    // Values just outside a limit stand beside plainly wrong ones: 128 and -129 for a level
    // number, and the 20 letters A to T for a name of at most 19. The over-long pattern is also
    // given ahead of a good one, which must not rescue the run.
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
    // One look after the loop is enough: a run that had replaced the file would have lost "old"
    // for good.
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
    // The limits themselves are accepted.
    EXPECT_EQ(cli(dir, "--internal -128").status, 0);
    EXPECT_EQ(cli(dir, "--external ABCDEFGHIJKLMNOPQRS").status, 0);
    // A single name of 259 letters is longer than common file systems allow, so no file can match;
    // finding nothing is still expected to exit 0.
    EXPECT_EQ(cli(dir, std::string(259, 'p')).status, 0);
}

// Each usage error names the option and what it expects.
TEST_F(Cli, UsageErrorsSayWhatTheOptionExpects) {
    // Each message carries its line feed, so text added at the end of the line fails as surely as
    // a wrong word.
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
        // Just the first line is compared, as a pointer to --help follows it. Where err has no
        // line feed, find gives npos, npos + 1 wraps to 0, and the empty string that is left fails
        // the comparison.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "korvo-clockr-cli: " + message) << args;
    }
    // Decimal as typed: no octal or hexadecimal reading of a level number.
    EXPECT_EQ(cli(dir, "--internal 01").out, "a.rec         internal 1    s   0:27.47\n");
    // Base detection as strtol does it with base 0 would read 010 as eight and take 0x1 as one;
    // here 010 means ten and 0x1 is refused.
    EXPECT_EQ(cli(dir, "--internal 010").out, "");
    EXPECT_EQ(cli(dir, "--internal 0x1").status, 2);
}

// What CLI11 would let through or word its own way: a mistyped option gets
// the nearest known one, a switch takes no value, and after "--" every word
// is a pattern.
TEST_F(Cli, MistypedOptionsAndSwitchValuesAreUsageErrors) {
    write_file(dir / "stat.txt", Bytes{'o', 'l', 'd'});
    // The messages stand without program name and line end, which the loop adds. The pair -C and
    // --folder shows that the short and the long name count as one option when it is given twice.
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
        // All of stderr is compared: the message, the pointer to --help and nothing else.
        EXPECT_EQ(r.err, "korvo-clockr-cli: " + message +
                             "\nkorvo-clockr-cli: run with --help for more information\n")
            << args;
    }
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
    // Values may look like options; "--" ends the options.
    EXPECT_EQ(cli(dir, "--internal -5 --external=--txt").status, 2);  // two level filters
    // Here --txt is the value of --external, a level name that no row has. Had it been read as the
    // switch, stat.txt would have been rewritten, which the checks after it would find.
    EXPECT_EQ(cli(dir, "--external --txt").out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "stat.txt.clockr-0.tmp"));
    // Both files have names that look like options. A finish time of 12 shows as 0:27.47: 12 *
    // 228.9377 is 2747.25, cut to 2747 hundredths, which split into 0 minutes, 27 seconds and 47.
    write_file(dir / "-a.rec", single_player(on_level("QWQUU001.LEV", 12)));
    write_file(dir / "--txt", single_player(on_level("QWQUU002.LEV", 12)));
    // The --internals before the "--" still works as a switch, while --txt after it names the
    // file. By bytes "--txt" would sort before "-a.rec", so the expected output follows the order
    // of the patterns.
    const CliRun r = cli(dir, "--internals -- -a.rec --txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "-a.rec        internal 1    s   0:27.47\n"
              "--txt         internal 2    s   0:27.47\n");
    EXPECT_EQ(read_file(dir.path() / "stat.txt"), "old");
}

// --help's options, each entry's lines joined: what each says, by the names
// it begins with.
std::vector<std::pair<std::string, std::string>> help_entries(const std::string& help) {
    // The indent alone tells the lines apart: exactly two spaces begin an entry, more continue the
    // last one, and fewer, as in the usage line, belong to none. Deeper lines before the first
    // entry are passed over too.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& line : lines_of(help)) {
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos) continue;
        if (text == 2) {  // names, then the help beside them or below
            // Names, commas and value are one space apart, so the first double space ends them.
            // With none on the line, gap is npos and npos - 2 is still large enough to take the
            // rest of the line; the help then comes from the lines below.
            const std::size_t gap = line.find("  ", 2);
            entries.emplace_back(
                line.substr(2, gap - 2),
                gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap)));
        } else if (text > 2 && !entries.empty()) {
            std::string& description = entries.back().second;
            // Wrapped lines are joined by one space, and no space leads when the names stood
            // alone, so an entry reads the same at every width.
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
    // The second run sets COLUMNS to 200 and still expects 80, because its output is not a
    // terminal.
    std::vector<std::pair<std::string, std::size_t>> runs = {
        {cli(dir, "--help").out, 80}, {cli(dir, "--help", "COLUMNS=200 '" CLOCKR_CLI "'").out, 80}};
    for (const int columns : {50, 36}) {
        // script(1) runs the program on a pseudo-terminal: -q drops script's own messages, -e
        // hands on the program's exit status, and the typescript goes to /dev/null while the
        // output is caught in .tty. COLUMNS is set inside the quoted command so that it reaches
        // the program itself.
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
        // Must stop the test rather than only record a failure: the loop uses the entry's index on
        // options, and surplus entries would read past the table's end. Equal counts also let
        // entry i be held against option i, so the help has to keep the table's order.
        ASSERT_EQ(entries.size(), std::size(options));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Option& o = options[i];
            SCOPED_TRACE(o.name);
            // Three shapes: a positional is its name and "...", an option with a short name is
            // like "-C, --folder", any other is its long name alone. The value's name follows for
            // options, giving "-C, --folder DIR".
            std::string names = o.positional() ? std::string(o.name) + "..."
                                : o.short_name ? std::string(o.short_name) + ", " + o.name
                                               : std::string(o.name);
            if (o.metavar && !o.positional()) names += std::string(" ") + o.metavar;
            EXPECT_EQ(entries[i].first, names);
            const std::string suffix = help_suffix(o);
            EXPECT_EQ(entries[i].second, std::string(o.help) + (suffix.empty() ? "" : " (" + suffix + ")"));
        }
        // The footer breaks at other words at each width, so the lines are joined by spaces before
        // the sentence is looked for.
        std::string joined;
        for (const std::string& line : lines_of(help)) joined += line + " ";
        EXPECT_NE(joined.find("The game's internal levels are 1 to 55. " + std::string(program_footer)),
                  std::string::npos);
    }
}

// What --help adds to an option's help comes from its fields in the table.
TEST(CliHelp, SuffixesSayWhatTheTableSays) {
    // The parts of a suffix are parted by "; ", the value's limits before the relation to other
    // options. An exclusion is told from one side: --history names --summary, but --summary does
    // not name --history. An option with nothing to add, like --txt, gives an empty suffix, for
    // which --help prints no parentheses.
    const std::pair<OptionId, std::string> cases[] = {
        {OptionId::Pattern, "each at most 259 characters; default rec/*.rec"},
        {OptionId::Folder, "DIR: at most 259 characters"},
        {OptionId::Internals, "one level filter at most"},
        {OptionId::Internal, "N: -128 to 127; one level filter at most"},
        {OptionId::External, "NAME: at most 19 characters; one level filter at most"},
        {OptionId::Players, "N: 1 or 2"},
        {OptionId::Since,
         "WHEN: YYYY-MM-DD or YYYY-MM-DD[T ]HH:MM[:SS] in local time; a month, YYYY-MM, or this-week, "
         "last-week, this-month or last-month (weeks begin on Monday); or an age before now: a whole number "
         "with h, d or w, as 36h, 10d, 2w"},
        {OptionId::Format, "FORMAT: text, csv, tsv, json or table"},
        {OptionId::Reverse, "with --sort"},
        {OptionId::Summary, "not with --best or --sort"},
        {OptionId::History, "not with --sort, --best or --summary"},
        {OptionId::Txt, ""},
    };
    for (const auto& [id, suffix] : cases) EXPECT_EQ(help_suffix(option(id)), suffix) << option(id).name;
}

// Each option with a value takes what the table allows and nothing else, and
// says so: a table entry without its check fails here.
TEST_F(Cli, EveryValueOptionChecksItsValue) {
    // The values tried are built from the table's own fields, so a new option of a known kind is
    // tested without a change here.
    for (const Option& o : options) {
        if (o.value == ValueKind::None) continue;
        SCOPED_TRACE(o.name);
        // A positional has no name to type, so its value stands alone on the command line.
        const std::string name = o.positional() ? "" : std::string(o.name) + " ";
        std::vector<std::string> good, bad;
        switch (o.value) {
            case ValueKind::Choice:
                for (const Choice& c : o.choices) good.push_back(c.name);
                bad.push_back("nonesuch");
                break;
            case ValueKind::Number:
                // Both ends of the range and the number next to each: for --internal -128 and 127
                // are taken, -129 and 128 refused.
                good = {std::to_string(o.low), std::to_string(o.high)};
                bad = {std::to_string(o.low - 1), std::to_string(o.high + 1), "x"};
                break;
            case ValueKind::Text:
                good.push_back(std::string(o.max_length, 'p'));
                bad.push_back(std::string(o.max_length + 1, 'p'));
                break;
            case ValueKind::When:
                // 2026 is no leap year, so February 28 is taken and February 29 refused. The other
                // bad values each break one rule, among them a month of one digit, hour 24, an
                // hour without minutes, a sign, a missing or fractional number, an unknown unit
                // and a zone letter.
                good = {"2026-02-28", "2026-02-28T23:59", "2026-02-28 23:59:59", "36h", "10d", "2w"};
                bad = {
                    "yesterday", "2026-13-40", "2026-02-29", "2026-1-05", "2026-01-05T24:00", "2026-01-05T10",
                    "3x",        "-2d",        "d",          "2.5d",      "2026-01-05Z",      ""};
                break;
            case ValueKind::None: break;
        }
        // Taken: no such folder, or a file name longer than the system's
        // longest, is a run's failure, not a usage error.
        const bool fails_to_run = o.id == OptionId::Folder || o.id == OptionId::Report;
        // The single quotes keep a value one argument, which the date with a space needs, and in
        // the loop below they let the empty value arrive as an empty word instead of vanishing.
        for (const std::string& value : good)
            EXPECT_EQ(cli(dir, name + "'" + value + "'").status, fails_to_run ? 1 : 0) << value;
        for (const std::string& value : bad) {
            const CliRun r = cli(dir, name + "'" + value + "'");
            EXPECT_EQ(r.status, 2) << value;
            const std::string first_line = r.err.substr(0, r.err.find('\n'));
            // rfind with position 0 tests the start of the line only. The message must open with
            // the option's name, for the positional too, as in "PATTERN: longer than 259
            // characters".
            EXPECT_EQ(first_line.rfind("korvo-clockr-cli: " + std::string(o.name) + ": ", 0), 0u) << r.err;
            EXPECT_NE(first_line.find("; expects " + expected_value(o)), std::string::npos) << r.err;
        }
        if (!o.positional()) {
            // The option comes last, with no word after it to take as its value. Cutting at ";"
            // leaves out the expectation, which differs from option to option.
            const std::string err = cli(dir, o.name).err;
            EXPECT_EQ(err.substr(0, err.find(';')),
                      "korvo-clockr-cli: " + std::string(o.name) + ": its value is missing");
        }
    }
}

// An age counts back from now: the files are days away from every bound, so
// that the test holds however long it takes.
TEST_F(CliRuns, AnAgeCountsBackFromNow) {
    const std::int64_t now = std::time(nullptr);
    // Ages in seconds before now. The rows e to i share one age, so that cases can tell them apart
    // from the rest by time but from one another only by another filter.
    const std::pair<const char*, std::int64_t> ages[] = {
        {"a", 30 * day},  {"b", 12 * day},  {"c", 5 * day},   {"d", 3600},     {"e", 400 * day},
        {"f", 400 * day}, {"g", 400 * day}, {"h", 400 * day}, {"i", 400 * day}};
    for (const auto& [name, age] : ages)
        set_modified(dir.path() / "rec" / (std::string(name) + ".rec"), now - age);
    // --since keeps files younger than its age and --until older ones: 2w to 1w is 14 to 7 days
    // and holds only b, at 12. 52w is 364 days, short of the 400 of e to i, and --players 1 then
    // drops i. 700h is 29 days and 4 hours, just under a's 30 days, and 1000000h is about 114
    // years, which puts that bound before 1970 and so below zero in system time.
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

// What the bash completion script offers for the command line words, the last
// one being the word completed, asked in dir as bash asks it: one offer a line.
// The script is packaging/'s, or the one CLOCKR_COMPLETION names (the installed
// copy, for scripts/test-package).
std::vector<std::string> completions(const TempDir& dir, const std::vector<std::string>& words) {
    // An empty CLOCKR_COMPLETION counts as unset.
    const char* script = std::getenv("CLOCKR_COMPLETION");
    // In the inner bash the script's path is $1, and after the shift the arguments are the
    // program's name and the words. complete -p prints how the script registered itself, and sed
    // takes the function's name from behind -F, so the test need not know it. COMP_CWORD is the
    // last index, since index 0 is the program: for the one word "--" it is 1. The function is
    // called directly, without readline, so a folder is offered as rec with no slash added.
    std::string command =
        "cd '" + dir.path().string() +
        "' && bash -c '"
        "source \"$1\"; shift; "
        "function=$(complete -p korvo-clockr-cli | sed -n \"s/.* -F \\([^ ]*\\) .*/\\1/p\"); "
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); \"$function\"; "
        "for offer in \"${COMPREPLY[@]}\"; do printf \"%s\\n\" \"$offer\"; done' bash '" +
        std::string(script && *script ? script : CLOCKR_COMPLETION) + "' korvo-clockr-cli";
    // Quoted so that an empty word, the start of a new argument, stays a word. A word must hold no
    // single quote itself.
    for (const std::string& word : words) command += " '" + word + "'";
    command += " >.completions";
    // EXPECT and not ASSERT, which returns without a value and so cannot be used in a function
    // that gives one.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> offers;
    std::string all = read_file(dir.path() / ".completions"), offer;
    // Each line feed ends an offer, so an empty offer would be kept as one and show in the
    // comparison, while no offers at all give an empty list.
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

// Works on its own copy, for comparisons in which the order of the offers does not matter.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every option of the table is completed, and after it what the table says:
// an option cannot be added to the table and forgotten in the completion.
TEST(CliCompletion, OffersEveryOptionOfTheTableAndItsValues) {
    // The folder holds rec and in it a.rec and nothing else that is visible, so each path
    // completion below has one possible answer. The file is empty because its name is all that is
    // used.
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    write_file(dir / "rec/a.rec", Bytes{});

    std::vector<std::string> names;
    for (const Option& o : options)
        if (!o.positional()) names.push_back(o.name);
    EXPECT_EQ(sorted(completions(dir, {"--"})), sorted(names));
    // A single "-" after a pattern also brings the long names alone, without short ones such as
    // -h.
    EXPECT_EQ(sorted(completions(dir, {"rec/a.rec", "-"})), sorted(names));

    for (const Option& o : options) {
        SCOPED_TRACE(o.name);
        switch (o.completion) {
            case Completion::Choices: {
                std::vector<std::string> all, last;
                for (const Choice& c : o.choices) all.push_back(c.name);
                // The first letter of the last choice, and every choice that shares it: for
                // --format that is t from table, and the offers expected are text, tsv and table.
                // The order is compared as well, so the script must offer choices in the table's
                // order.
                const std::string prefix(1, o.choices.back().name[0]);
                for (const std::string& name : all)
                    if (name.rfind(prefix, 0) == 0) last.push_back(name);
                EXPECT_EQ(completions(dir, {o.name, ""}), all);
                EXPECT_EQ(completions(dir, {o.name, "=", ""}), all);  // --format=: = is a word of its own
                EXPECT_EQ(completions(dir, {"--txt", o.name, prefix}), last);
                break;
            }
            case Completion::Nothing:
                // A value that cannot be listed gets no offer, rather than file names or options
                // that would be wrong there.
                EXPECT_EQ(completions(dir, {o.name, ""}), std::vector<std::string>{});
                EXPECT_EQ(completions(dir, {o.name, "=", ""}), std::vector<std::string>{});
                break;
            case Completion::Next:
                // The word after such an option is completed as if the option were not there: an
                // option's name or a path, both tried here.
                EXPECT_EQ(completions(dir, {o.name, "--th"}), std::vector<std::string>{"--three-digits"});
                EXPECT_EQ(completions(dir, {o.name, "re"}), std::vector<std::string>{"rec"});
                break;
            case Completion::Folders:
                EXPECT_EQ(completions(dir, {o.name, "re"}), std::vector<std::string>{"rec"});
                // An option completed with folders needs a short name, because a null pointer
                // cannot be made into the std::string this list holds.
                EXPECT_EQ(completions(dir, {o.short_name, "r"}), std::vector<std::string>{"rec"});
                // The folder has a file in it but no folder, so nothing is offered.
                EXPECT_EQ(completions(dir, {o.name, "rec/"}), std::vector<std::string>{});  // no file
                break;
            case Completion::Files:
                // The positional is completed with no option before it, and again after a switch,
                // which takes no value and so leaves the next word a pattern.
                if (o.positional()) {
                    EXPECT_EQ(completions(dir, {"re"}), std::vector<std::string>{"rec"});
                    EXPECT_EQ(completions(dir, {"--best", "rec/"}), std::vector<std::string>{"rec/a.rec"});
                } else {
                    EXPECT_EQ(completions(dir, {o.name, "re"}), std::vector<std::string>{"rec"});
                    EXPECT_EQ(completions(dir, {o.name, "rec/"}), std::vector<std::string>{"rec/a.rec"});
                    // After an option that takes a file, "--" is the beginning of a file name, so
                    // the option names offered elsewhere must stay away.
                    EXPECT_EQ(completions(dir, {o.name, "--"}), std::vector<std::string>{});  // a file's name
                }
                break;
        }
    }
}

}  // namespace
