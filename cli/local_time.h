// cli/local_time: dates as a person reads and types them, in the local time
// zone: date.h reads and checks the calendar, the C library's local-time
// calls give the zone's offset at each moment (daylight saving included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "YYYY-MM-DD HH:MM" in local time for seconds since 1970-01-01 UTC; "-"
// where the system cannot say (a time before 1970 on Windows).
std::string local_date_text(std::int64_t seconds);
// "YYYY-MM-DD", the day alone, likewise.
std::string local_day_text(std::int64_t seconds);

// The local day that holds a moment: its first second and the first of the
// day after it (seconds since 1970 UTC), as the C library's local time has
// them, however long the day is where the clocks change.
struct LocalDay {
    std::int64_t start = 0, next = 0;
};
// Nothing where the system cannot say (a time before 1970 on Windows).
std::optional<LocalDay> local_day(std::int64_t seconds);

// Which end of a time window WHEN sets: a date or a time to the minute
// stands for its first second with Since, its last with Until.
enum class Bound : int { Since, Until };

// WHEN as seconds since 1970-01-01 UTC: "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or
// "YYYY-MM-DDTHH:MM:SS" (a space in place of the T too) in local time; a
// calendar period of local time, a month ("2026-11") or the week or month of
// now or before it ("this-week", "last-week", "this-month", "last-month";
// weeks begin on Monday), from its first second with Since and through its
// last with Until; or an age before now (a whole number of hours, days or
// weeks: "36h", "10d", "2w"). Nothing for anything else.
std::optional<std::int64_t> parse_when(const std::string& when, Bound bound, std::int64_t now);
