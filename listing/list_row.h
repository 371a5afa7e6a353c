// listing: one kept file's row, as a pass hands it to its sinks.
#pragma once

#include <cstdint>

#include "recfile/rec_summary.h"

// The four texts of a kept file, in column order, and the finish event's
// time that the time text was made from (for typed output).
struct ListRow {
    char rec_file[path_capacity + 1];
    char lev_file[level_text_capacity + 1];
    char s_m[s_m_text_capacity + 1];
    char time[time_text_capacity + 1];
    bool finished = false;
    double finish_time = 0;  // in rec time units; 0 when not finished
    // With ListOptions::file_facts: seconds since 1970-01-01 UTC, and bytes.
    std::int64_t modified = 0;
    std::int64_t size = 0;
    bool facts_known = false;
};
