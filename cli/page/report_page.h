// cli/page/report_page: --report, one self-contained HTML page about the selected
// runs for a player to read: the internal levels' totals, charts of the
// progress over the days with runs, the levels' best times and each level's
// personal-best history. Inline CSS and SVG only, so that it opens offline
// and can be mailed; the same bytes on every system for the same runs and
// time zone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/modes/held_rows.h"
#include "cli/modes/history.h"
#include "listing/listing.h"

// What the page is made from.
struct PageRuns {
    // The runs the options other than --since and --until keep, in pass
    // order: those in window are the page's; the earlier ones count towards
    // the best before each run of the history.
    const HeldRows& rows;
    bool three_digits = false;
    std::string listed;    // where they were listed: "rec/*.rec"
    std::string selected;  // the options that selected them: "--players 1 --since 2w"; may be empty
    TimeWindow window;
};

// The page, whole.
std::string report_page(const PageRuns& runs);

// How many external levels the page shows at most, the most played ones.
constexpr std::size_t page_external_levels = 100;
// How many improvements of one level's history the page shows, the latest.
constexpr std::size_t page_history_steps = 8;
