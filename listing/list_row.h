// listing: one kept file's run as numbers, as a pass hands it to its sinks,
// and the texts it shows as: in the list, in stat.txt and on the command line.
#pragma once

#include <cstdint>

#include "recfile/rec_summary.h"

// The game's internal levels are 1 to this.
constexpr int internal_level_count = 55;

struct ListRow {
    char rec_file[path_capacity + 1];        // the file's name as found
    char lev_file[level_text_capacity + 1];  // the level file's name as recorded
    std::int8_t internal = 0;                // 1 to internal_level_count for the game's levels, else 0
    std::int8_t players = 1;                 // 1 or 2
    bool finished = false;
    bool three_digits = false;  // time in thousandths, not hundredths
    // The finish event's time truncated to hundredths or thousandths
    // (time_product); 0 when not finished.
    std::int32_t time = 0;
    double finish_time = 0;  // the finish event's time in rec time units; 0 when not finished
    // With ListOptions::file_facts: seconds since 1970-01-01 UTC, and bytes.
    std::int64_t modified = 0;
    std::int64_t size = 0;
    bool facts_known = false;
};

// The titles of a row's four columns, in their order: the dialog's list and
// the command line's outputs head them alike.
inline constexpr const char* rec_file_title = "rec file";
inline constexpr const char* lev_file_title = "lev file";
inline constexpr const char* players_title = "s/m";
inline constexpr const char* time_title = "time";

struct LevelText {
    char text[level_text_capacity + 1];
};
// "internal 7" for an internal level, else the level file's name.
LevelText level_text(int internal, const char* lev_file);
inline LevelText level_text(const ListRow& row) { return level_text(row.internal, row.lev_file); }

// "s" for one player, "m" for two.
inline const char* players_text(int players) { return players == 2 ? "m" : "s"; }

struct TimeText {
    char text[time_text_capacity + 1];
};
// "1:02.53" (".534" with three_digits), or "not finished".
TimeText time_text(bool finished, std::int32_t time, bool three_digits);
inline TimeText time_text(const ListRow& row) { return time_text(row.finished, row.time, row.three_digits); }
