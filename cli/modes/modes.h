// cli/modes/modes: what the command line does with the runs its passes keep. One
// mode is chosen with the arguments (CommandLine::mode) and gets every run:
// the rows printed as they come or reordered, each level's best, the
// summary, the history or the page.
#pragma once

#include <memory>

#include "cli/arguments/command_line.h"
#include "cli/modes/mode_sink.h"

// Where the rows' file times and sizes come from: the pass, which costs a
// status call a file on Linux (the date filters, --sort date, --summary,
// --history, --report, and the formats that show them); after it, for the
// few rows --best shows; or nowhere, where nothing shows them.
enum class FactsFrom { nowhere, pass, rows_taken };
FactsFrom facts_from(const CommandLine& line);

// The sink of line's mode, writing to outputs, which must outlive it.
std::unique_ptr<ModeSink> make_mode(const CommandLine& line, ModeOutputs& outputs);
