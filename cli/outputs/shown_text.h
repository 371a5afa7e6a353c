// cli/outputs/shown_text: names as a terminal may be shown them. A name can
// hold any byte; on a terminal a control character is a command (ESC [2J
// clears the screen), so there it is shown escaped, as GNU tools show it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Whether text holds a C0 control (tab and line breaks too), DEL, or a C1
// control as UTF-8 (U+0080 to U+009F).
bool has_controls(std::string_view text);

// text as a shell reads it back, as GNU ls shows such a name on a terminal:
// as it is without a control, else in single quotes with each run of
// controls as $'...': 'ctl'$'\033''[2J.rec'.
std::string shell_quoted(std::string_view text);

// text with each run of controls as $'...' and the rest as it is: a value
// echoed in a message can neither split it nor command the terminal.
std::string controls_escaped(std::string_view text);

// The command line's messages, each a line that begins with its name:
// "korvo-clockr-cli: " and text, its controls escaped. A usage error is
// followed by the line that points to --help.
std::string message_line(std::string_view text);
std::string usage_lines(std::string_view text);
void say(std::FILE* messages, std::string_view text);
