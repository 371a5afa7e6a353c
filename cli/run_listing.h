// cli/run_listing: what korvo-clockr-cli does once its arguments are read:
// the passes over its patterns, the printed rows or summary, stat.txt and the
// messages. Apart from main so that the benchmarks run it as the program does.
#pragma once

#include <cstdio>

#include "cli/command_line.h"
#include "cli/printers.h"

// Lists line's patterns to out (line.format, text when not given), with
// stat.txt where asked, and says on messages what there is to say: a folder
// that could not be listed, what -v asks, a failed write; with
// messages_on_terminal and without -v, how many entries were left out. The
// exit status.
int run_listing(const CommandLine& line, Output& out, std::FILE* messages, bool messages_on_terminal);
