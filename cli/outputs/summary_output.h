// cli/outputs/summary_output: --summary as each format prints it: the levels'
// table, then the internal levels' totals.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/modes/level_tally.h"
#include "cli/modes/summary.h"
#include "cli/outputs/output.h"

// What a window changed, where it has a start (--since), and the options
// that set it as given: "--since this-month".
struct SummaryWindow {
    bool started = false;
    std::vector<WindowChange> changes;
    std::string given;
};

// Prints the summary of the runs tallied in format (text and table alike:
// for people, the totals as sentences, and nothing at all without a run;
// CSV and TSV: the levels, an empty line, the totals; JSON: one document, a
// member a line). path_of gives a best run's path as read.
void print_summary(Output& out, Format format, const BestRuns& bests,
                   const std::function<std::string(const BestRuns::Kept&)>& path_of,
                   const SummaryWindow& window, bool three_digits);
