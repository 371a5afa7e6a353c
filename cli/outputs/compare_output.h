// cli/outputs/compare_output: --compare as each format prints it: the levels
// with each side's best, who is ahead and by how much; then the totals over
// the levels every side finished.
#pragma once

#include "cli/modes/compare.h"
#include "cli/outputs/output.h"

// Text and table alike, for people (nothing at all without a run); CSV and
// TSV: the levels, an empty line, the totals; JSON: one document.
void print_comparison(Output& out, Format format, const Comparison& comparison, bool three_digits);
