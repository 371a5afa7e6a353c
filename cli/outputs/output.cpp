/*
 * Writes text to a stream while keeping the errno of the first failure, and shapes two kinds of
 * text: word-wrapped lines and UTC times. The puts return nothing, so a caller learns of a failure
 * from flush or from the error field.
 */
#include "cli/outputs/output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include <date/date.h>

void Output::put(const char* text) {
    // An errno of 0 is replaced by EIO, since 0 in error means that nothing failed.
    if (std::fputs(text, file) == EOF && error == 0) error = errno != 0 ? errno : EIO;
}

void Output::put(char c) {
    if (std::fputc(c, file) == EOF && error == 0) error = errno != 0 ? errno : EIO;
}

bool Output::flush() {
    if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (std::ferror(file) && error == 0) error = EIO;
    return error == 0;
}

std::string wrapped(const std::string& text, std::size_t used, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = used;
    bool line_empty = true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t length = end - start;
        // The joining space counts too: at column 7 of width 10, a word of 3 would reach 11 and
        // goes to the next line.
        if (!line_empty && column + 1 + length > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++column;
        }
        out.append(text, start, length);
        column += length;
        line_empty = false;
        start = end + 1;
    }
    return out;
}

std::string utc_text(std::int64_t seconds) {
    // Years outside 0 to 9999 do not fit the text's shape: such a time shows
    // as the nearest that does.
    constexpr date::sys_seconds first{date::sys_days{date::year{0} / 1 / 1}};
    constexpr date::sys_seconds last{date::sys_days{date::year{10000} / 1 / 1} - std::chrono::seconds{1}};
    const date::sys_seconds t = std::clamp(date::sys_seconds{std::chrono::seconds{seconds}}, first, last);
    // Floor, not truncation: -1 second falls on 1969-12-31 with 23:59:59 left over, never on a
    // negative time of day.
    const auto day = date::floor<date::days>(t);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<std::chrono::seconds> time{t - day};
    char wide[64];
    // The clamp above holds the year to four digits, so the text is 20 characters long.
    std::snprintf(wide, sizeof wide, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return wide;
}
