/*
 * Formats a run's level and time as fixed-size texts returned by value.
 */
#include "listing/list_row.h"

#include <cstdio>
#include <cstring>

LevelText level_text(int internal, const char* lev_file) {
    LevelText level;
    // Internal number 0 selects the file name, cut to fit.
    if (internal != 0)
        std::snprintf(level.text, sizeof level.text, "internal %d", internal);
    else
        std::snprintf(level.text, sizeof level.text, "%s", lev_file);
    return level;
}

TimeText time_text(bool finished, std::int32_t time, bool three_digits) {
    TimeText text;
    // An unfinished run's time is ignored; otherwise its unit, hundredths or thousandths, must
    // match three_digits.
    if (finished)
        format_time(text.text, split_product(time, three_digits), three_digits);
    else
        std::strcpy(text.text, "not finished");
    return text;
}
