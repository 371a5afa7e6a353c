#include "cli/local_time.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <date/date.h>

#include "filesys/console.h"

namespace {

// A day and a time of it as the C library's fields.
std::tm calendar_fields(const date::year_month_day& ymd, const date::hh_mm_ss<std::chrono::seconds>& time) {
    std::tm fields{};
    fields.tm_year = static_cast<int>(ymd.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.tm_hour = static_cast<int>(time.hours().count());
    fields.tm_min = static_cast<int>(time.minutes().count());
    fields.tm_sec = static_cast<int>(time.seconds().count());
    return fields;
}

// The local time at seconds since 1970 UTC, and whether daylight saving is
// in force then into isdst where given.
std::optional<date::local_seconds> local_at(std::int64_t seconds, int* isdst = nullptr) {
    std::tm f{};
    if (!local_fields(seconds, f)) return std::nullopt;
    if (isdst) *isdst = f.tm_isdst;
    const date::local_days day{date::year{f.tm_year + 1900} / (f.tm_mon + 1) / f.tm_mday};
    return day + std::chrono::hours{f.tm_hour} + std::chrono::minutes{f.tm_min} +
           std::chrono::seconds{f.tm_sec};
}

// The local time t as seconds since 1970 UTC: mktime finds the offset in
// force then. A t that the clocks skip or repeat is the first moment whose
// local time is t or later: the jump over a skipped t, the first of a
// repeated one; mktime's own choice there differs between C libraries.
std::optional<std::int64_t> from_local(date::local_seconds t) {
    const auto day = date::floor<date::days>(t);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<std::chrono::seconds> time{t - day};
    std::tm fields = calendar_fields(ymd, time);
    fields.tm_isdst = -1;  // the zone's rules say whether daylight saving is in force
    const std::time_t utc = std::mktime(&fields);
    if (utc == static_cast<std::time_t>(-1)) return std::nullopt;
    const auto found = static_cast<std::int64_t>(utc);
    constexpr std::int64_t day_seconds = 86400;
    const std::optional<date::local_seconds> at = local_at(found), before = local_at(found - day_seconds),
                                             after = local_at(found + day_seconds);
    if (!at || !before || !after) return found;
    if (*at == t) {
        // Repeated where the clocks went back within the day around it.
        const std::int64_t back = (before->time_since_epoch().count() - (found - day_seconds)) -
                                  (after->time_since_epoch().count() - (found + day_seconds));
        const std::optional<date::local_seconds> earlier = back > 0 ? local_at(found - back) : std::nullopt;
        return earlier && *earlier == t ? found - back : found;
    }
    // Skipped: over the two days around it the local time only rises.
    std::int64_t low = found - day_seconds, high = found + day_seconds;  // local: before t, and t or later
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        const std::optional<date::local_seconds> local = local_at(middle);
        if (!local) return found;
        (*local >= t ? high : low) = middle;
    }
    return high;
}

// text has digits where shape has 9 and the same character elsewhere: the
// forms are strict, so that "2026-1-5" or "+2026-01-05" is no date.
bool has_shape(const std::string& text, const char* shape) {
    std::size_t i = 0;
    for (; shape[i] && i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
    }
    return !shape[i] && i == text.size();
}

// A whole number of hours, days or weeks; up to nine digits, which no
// multiplication below can overflow.
std::optional<std::int64_t> age_seconds(const std::string& text) {
    if (text.size() < 2 || text.size() > 10) return std::nullopt;
    std::int64_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    switch (text.back()) {
        case 'h': return n * 3600;
        case 'd': return n * 86400;
        case 'w': return n * 7 * 86400;
        default: return std::nullopt;
    }
}

// local_fields for many times: the C library's call takes a lock and searches
// the zone's rules each time, and a table or a page asks for every row. Within
// one hour (UTC) whose first and last seconds have the same offset from UTC,
// a time's local fields are its UTC fields moved by that offset.
class LocalClock {
public:
    bool fields(std::int64_t seconds, std::tm& fields) {
        // Far from any file's time: the arithmetic below stays within its types.
        constexpr std::int64_t far = std::int64_t{1} << 39;
        if (seconds < -far || seconds > far) return local_fields(seconds, fields);
        const std::int64_t hour = seconds >= 0 ? seconds / 3600 : -((-seconds + 3599) / 3600);
        if (hour != hour_) learn(hour);
        if (!known_) return local_fields(seconds, fields);
        const date::sys_seconds local{std::chrono::seconds{seconds + offset_}};
        const auto day = date::floor<date::days>(local);
        const date::year_month_day ymd{day};
        const date::hh_mm_ss<std::chrono::seconds> time{local - day};
        fields = calendar_fields(ymd, time);
        fields.tm_wday = static_cast<int>(date::weekday{day}.c_encoding());
        fields.tm_yday = static_cast<int>((day - date::sys_days{ymd.year() / 1 / 1}).count());
        fields.tm_isdst = isdst_;
        return true;
    }

private:
    // The offset in force at t, from its local fields.
    static std::optional<std::int64_t> offset_at(std::int64_t t, int& isdst) {
        const std::optional<date::local_seconds> local = local_at(t, &isdst);
        if (!local) return std::nullopt;
        return local->time_since_epoch().count() - t;
    }

    void learn(std::int64_t hour) {
        hour_ = hour;
        int first_dst = 0, last_dst = 0;
        const std::optional<std::int64_t> first = offset_at(hour * 3600, first_dst);
        const std::optional<std::int64_t> last = offset_at(hour * 3600 + 3599, last_dst);
        known_ = first && last && *first == *last && first_dst == last_dst;
        if (known_) {
            offset_ = *first;
            isdst_ = first_dst;
        }
    }

    std::int64_t hour_ = std::numeric_limits<std::int64_t>::min();
    bool known_ = false;
    std::int64_t offset_ = 0;
    int isdst_ = 0;
};

std::string local_text(std::int64_t seconds, const char* format) {
    thread_local LocalClock clock;
    std::tm fields{};
    char text[64];
    if (!clock.fields(seconds, fields) || std::strftime(text, sizeof text, format, &fields) == 0) return "-";
    return text;
}

}  // namespace

std::string local_date_text(std::int64_t seconds) { return local_text(seconds, "%Y-%m-%d %H:%M"); }

std::string local_day_text(std::int64_t seconds) { return local_text(seconds, "%Y-%m-%d"); }

std::optional<LocalDay> local_day(std::int64_t seconds) {
    std::tm fields{};
    if (!local_fields(seconds, fields)) return std::nullopt;
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    fields.tm_isdst = -1;
    std::tm next = fields;
    ++next.tm_mday;  // mktime carries it into the next month or year
    const std::time_t start = std::mktime(&fields), after = std::mktime(&next);
    if (start == static_cast<std::time_t>(-1) || after == static_cast<std::time_t>(-1) || start > seconds ||
        after <= seconds)
        return std::nullopt;
    return LocalDay{static_cast<std::int64_t>(start), static_cast<std::int64_t>(after)};
}

namespace {

// A calendar period of local days: its first, and the first after it.
struct Period {
    date::local_days first, next;
};

// A month ("2026-11"), or the week or month that holds now or the one before
// it; weeks begin on Monday, as ISO 8601 has them.
std::optional<Period> calendar_period(const std::string& when, std::int64_t now) {
    if (has_shape(when, "9999-99")) {
        const date::year_month month{date::year{std::stoi(when.substr(0, 4))},
                                     date::month{static_cast<unsigned>(std::stoi(when.substr(5, 2)))}};
        if (!month.ok()) return std::nullopt;
        return Period{date::local_days{month / 1}, date::local_days{(month + date::months{1}) / 1}};
    }
    const bool last = when == "last-week" || when == "last-month";
    if (!last && when != "this-week" && when != "this-month") return std::nullopt;
    const std::optional<date::local_seconds> local_now = local_at(now);
    if (!local_now) return std::nullopt;
    const date::local_days today = date::floor<date::days>(*local_now);
    if (when.ends_with("week")) {
        const date::local_days monday =
            today - date::days{(date::weekday{today} - date::Monday).count()} - date::days{last ? 7 : 0};
        return Period{monday, monday + date::days{7}};
    }
    const date::year_month_day ymd{today};
    const date::year_month month = ymd.year() / ymd.month() - date::months{last ? 1 : 0};
    return Period{date::local_days{month / 1}, date::local_days{(month + date::months{1}) / 1}};
}

}  // namespace

std::optional<std::int64_t> parse_when(const std::string& when, Bound bound, std::int64_t now) {
    if (const std::optional<std::int64_t> age = age_seconds(when)) return now - *age;
    if (const std::optional<Period> period = calendar_period(when, now)) {
        if (bound == Bound::Since) return from_local(period->first);
        const std::optional<std::int64_t> end = from_local(period->next);
        if (!end) return std::nullopt;
        return *end - 1;
    }
    const bool day_only = has_shape(when, "9999-99-99");
    const bool to_minute = has_shape(when, "9999-99-99T99:99") || has_shape(when, "9999-99-99 99:99");
    const bool to_second = has_shape(when, "9999-99-99T99:99:99") || has_shape(when, "9999-99-99 99:99:99");
    if (!day_only && !to_minute && !to_second) return std::nullopt;
    std::string text = when;
    if (!day_only) text[10] = 'T';
    std::istringstream in(text);
    date::local_seconds t;
    in >> date::parse(day_only ? "%Y-%m-%d" : to_minute ? "%Y-%m-%dT%H:%M" : "%Y-%m-%dT%H:%M:%S", t);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    if (bound == Bound::Since || to_second) return from_local(t);
    // Through the end of the day or minute: up to the next one's first second.
    const date::local_seconds next = day_only
                                         ? date::local_seconds{date::floor<date::days>(t) + date::days{1}}
                                         : t + std::chrono::minutes{1};
    const std::optional<std::int64_t> end = from_local(next);
    if (!end) return std::nullopt;
    return *end - 1;
}
