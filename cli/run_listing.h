// cli/run_listing: what korvo-clockr-cli does once its arguments are read:
// the passes over its patterns, the printed rows or summary, stat.txt and the
// messages. Apart from main so that the benchmarks run it as the program does.
#pragma once

#include <cstdio>
#include <string>

#include "cli/arguments/command_line.h"
#include "cli/outputs/output.h"

// Which of the program's streams are terminals: people there are told what a
// script is not.
struct Terminals {
    bool output = false;    // the list's
    bool messages = false;  // the messages'
};

// The pattern a pass lists for pattern as given: a folder ("rec", "rec/")
// stands for its rec files ("rec/*.rec").
std::string listed_pattern(const std::string& pattern);

// The pass's options for one pattern of line: the one mapping from what was
// asked to what a pass does.
ListOptions pass_options(const CommandLine& line, const std::string& pattern);

// In line's folder, lists line's patterns to out (line.format, text when not
// given), with stat.txt where asked, and says on messages what there is to
// say: a folder that could not be entered or listed, what -v asks, a failed
// write; on terminals, that nothing was listed, and without -v how many
// entries were left out. The exit status; 2, with nothing done, where
// --report names a file that the page may not replace.
int run_listing(const CommandLine& line, Output& out, std::FILE* messages, Terminals terminals);
