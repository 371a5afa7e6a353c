// cli/outputs/history_output: --history as each format prints it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/modes/held_rows.h"
#include "cli/modes/history.h"
#include "cli/outputs/output.h"

// Prints history over rows in format, a line a run that lowered its level's
// best: text and table alike, for people (level, date, time, gain; nothing
// at all without a run); csv, tsv and json with each run's path (path_of,
// by its index in rows), its file's time in UTC and the previous best.
void print_history(Output& out, Format format, const HeldRows& rows, const std::vector<LevelHistory>& history,
                   const std::function<std::string(std::size_t)>& path_of, bool three_digits);
