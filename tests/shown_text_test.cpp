/*
 * Checks how text with control characters is made fit to show. A table pins the quoted and the
 * escaped form of each sample, exact strings pin the message layout, and bash then decodes quoted
 * text independently of the table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/outputs/shown_text.h"
#include "support/rec_writer.h"
#include "support/temp_dir.h"

namespace {

TEST(ShownText, ControlsAreQuotedAsAShellReadsThemBack) {
    struct Case {
        std::string text, quoted, escaped;
    };
    // The quoted form closes its quotes around an apostrophe, so it's becomes 'it'\''s', while the
    // escaped form leaves it bare; neighbouring controls share one $'...'.
    const Case cases[] = {
        {"plain name.rec", "plain name.rec", "plain name.rec"},
        {"it's.rec", "it's.rec", "it's.rec"},  // nothing to escape: as it is
        {"ctl\x01.rec", "'ctl'$'\\001''.rec'", "ctl$'\\001'.rec"},
        {"\x1b[2J", "$'\\033''[2J'", "$'\\033'[2J"},
        {"a\nb\tc\r", "'a'$'\\n''b'$'\\t''c'$'\\r'", "a$'\\n'b$'\\t'c$'\\r'"},
        {"bell\a\b\v\f\x7f", "'bell'$'\\a\\b\\v\\f\\177'", "bell$'\\a\\b\\v\\f\\177'"},
        {"it's\x1b", "'it'\\''s'$'\\033'", "it's$'\\033'"},
        // A C1 control as UTF-8 (U+009B, CSI), beside a character that is none (U+00E9).
        {"\xc2\x9b"
         "2J\xc3\xa9",
         "$'\\302\\233''2J\xc3\xa9'", "$'\\302\\233'2J\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An apostrophe alone is no control: for it's.rec both sides are false.
        EXPECT_EQ(has_controls(c.text), c.quoted != c.text);
        EXPECT_EQ(shell_quoted(c.text), c.quoted);
        EXPECT_EQ(controls_escaped(c.text), c.escaped);
    }
}

TEST(ShownText, AMessageIsOneLineThatBeginsWithTheProgramsName) {
    // The newline inside the text becomes $'\n', so the only real one ends the line.
    EXPECT_EQ(message_line("the folder a\nb could not be read"),
              "korvo-clockr-cli: the folder a$'\\n'b could not be read\n");
    EXPECT_EQ(usage_lines("--since x\x1b]0;t\x07: expected a date"),
              "korvo-clockr-cli: --since x$'\\033']0;t$'\\a': expected a date\n"
              "korvo-clockr-cli: run with --help for more information\n");
}

// What bash reads back from each quoted text is the text, byte for byte.
TEST(ShownText, BashReadsTheQuotedTextBackAsItWas) {
    const TempDir dir;
    for (const std::string text : {"ctl\x01.rec", "\x1b[2J\x1b]0;title\x07", "a'b\nc", "\xc2\x9b\x7f"}) {
        SCOPED_TRACE(text);
        // With %s the text is not read as a format, and no newline is added.
        const std::string script = "printf %s " + shell_quoted(text) + "\n";
        write_file(dir / "say.sh", Bytes(script.begin(), script.end()));
        // system() starts sh, which may not know $'...', so bash is named to run the script.
        const std::string command = "bash '" + dir / "say.sh" + "' >'" + dir / "said" + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(read_file(dir.path() / "said"), text);
    }
}

}  // namespace
