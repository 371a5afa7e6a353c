/*
 * Draws one chart as an HTML figure with inline SVG, appended piece by piece to a string.
 * Axis::place is the one mapping from values to places: put_chart builds the axis of days from the
 * first and last points of the series, takes the value axis from the caller, and hands both on, so
 * grid, dates, steps and dots line up. Places are in tenths of a pixel until put_coordinate writes
 * them, while the frame's constants are whole pixels, hence the factors of 10.
 */
#include "cli/page/chart.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/local_time.h"
#include "cli/modes/summary.h"
#include "cli/page/html.h"
#include "listing/list_row.h"

std::int64_t Axis::place(std::int64_t v) const {
    // Nothing to spread, and a division by zero below: a lone value stands halfway.
    if (high == low) return (from + to) / 2;
    // With 0 to 4 placed from 620 to 4360, the value 1 gives 620 + 1 * 3740 / 4 = 1555. from may
    // be above to, which turns the axis round. The builtins return true on overflow, so the
    // division is reached only with exact numbers. This way doesn't clamp: a value outside low to
    // high lands beyond the ends.
    std::int64_t offset = 0, span = 0, range = 0, product = 0;
    if (!__builtin_sub_overflow(v, low, &offset) && !__builtin_sub_overflow(high, low, &span) &&
        !__builtin_sub_overflow(to, from, &range) && !__builtin_mul_overflow(offset, range, &product))
        return from + product / span;
    // File times millions of years apart: the same share, in wider numbers.
    using Wide = long double;
    const Wide share = (Wide(v) - Wide(low)) / (Wide(high) - Wide(low));
    const Wide at = Wide(from) + share * (Wide(to) - Wide(from));
    // Clamping keeps rounding from pushing the place past an end; min and max are needed because
    // from may be the larger.
    return static_cast<std::int64_t>(std::clamp(at, Wide(std::min(from, to)), Wide(std::max(from, to))));
}

std::string minutes_text(std::int64_t seconds) {
    // The sign is written apart, since -30 / 60 is 0 and would lose it: -30 gives "-0:30", and
    // 3725 gives "62:05".
    const std::int64_t magnitude = seconds < 0 ? -seconds : seconds;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld:%02lld", seconds < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 60), static_cast<long long>(magnitude % 60));
    return text;
}

std::int64_t time_step(std::int64_t span_seconds) {
    static const std::int64_t steps[] = {1,   2,   5,   10,   15,   30,   60,   120,
                                         300, 600, 900, 1800, 3600, 7200, 18000};
    // The first step that fits is the finest: for 240 seconds, 30 covers only 150, so 60 is taken.
    // Past the table's reach of 90000 the step doubles from 36000, so 200000 gets 72000.
    for (const std::int64_t step : steps)
        if (span_seconds <= step * 5) return step;
    std::int64_t step = 36000;
    while (span_seconds > step * 5) step *= 2;
    return step;
}

namespace {

// A line from (x1, y1) to (x2, y2), places in tenths of a pixel.
void put_line(std::string& out, const char* css_class, std::int64_t x1, std::int64_t x2, std::int64_t y1,
              std::int64_t y2) {
    out += "<line class=";
    out += css_class;
    // Both x places come before both y places, in the parameters as here; mind this order in
    // calls.
    for (const auto& [name, at] : {std::pair{" x1=", x1}, {" x2=", x2}, {" y1=", y1}, {" y2=", y2}}) {
        out += name;
        put_coordinate(out, at);
    }
    out += "></line>";
}

// A label at (x, y), places in tenths of a pixel.
void put_label(std::string& out, std::int64_t x, std::int64_t y, const char* anchor,
               const std::string& text) {
    out += "<text x=";
    put_coordinate(out, x);
    out += " y=";
    put_coordinate(out, y);
    out += " text-anchor=";
    out += anchor;
    // text goes in as it is, so it must already be fit for HTML.
    out += ">" + text + "</text>";
}

void put_caption(std::string& out, const Chart& chart) {
    out += "<figcaption>";
    out += chart.caption;
    // A key is needed only to tell series apart. kind + 1 is the player count, and its short text
    // is also the CSS class that put_series gives the path and dots.
    if (chart.series.size() > 1) {
        out += "<span class=key>";
        for (const Series& s : chart.series) {
            out += "<i class=";
            out += players_text(s.kind + 1);
            out += "></i>";
            out += players_name(s.kind + 1);
        }
        out += "</span>";
    }
    out += "</figcaption>";
}

// The grid and its values on the left.
void put_y_grid(std::string& out, const Chart& chart) {
    for (const Tick& t : chart.y_ticks) {
        const std::int64_t at = chart.y.place(t.value);
        put_line(out, "grid", plot_left * 10, plot_right * 10, at, at);
        // An SVG text stands on its baseline, so 3.5 pixels down brings the label level with its
        // grid line.
        put_label(out, (plot_left - 6) * 10, at + 35, "end", t.label);
    }
}

// Dates below, at the start of up to five days spread over the axis.
void put_dates(std::string& out, const Axis& x) {
    const std::int64_t first = x.low, last = x.high;
    std::int64_t previous = -1;
    const int spread = first == last ? 0 : 4;
    for (int k = 0; k <= spread; ++k) {
        // place serves here to share out moments: k from 0 to 4 gives the first, the quarters and
        // the last. For a single day the loop runs once, and the 1 keeps the axis ends apart.
        const std::int64_t moment = Axis{0, std::max(spread, 1), first, last}.place(k);
        const std::optional<LocalDay> d = local_day(moment);
        // The first day's start may lie before the axis begins, so it is held to first.
        const std::int64_t at_day = d && d->start >= first ? d->start : first;
        // Over a short span several moments fall on one day, whose label would be printed over
        // itself.
        if (at_day == previous) continue;
        previous = at_day;
        const std::int64_t at = x.place(at_day);
        put_line(out, "axis", at, at, plot_bottom * 10, (plot_bottom + 5) * 10);
        put_label(out, at, (plot_bottom + 18) * 10, "middle", local_day_text(at_day));
    }
    put_line(out, "axis", plot_left * 10, plot_right * 10, plot_bottom * 10, plot_bottom * 10);
}

// The steps of one series, and a dot with its numbers on each day while the
// days leave room for them.
void put_series(std::string& out, const Chart& chart, const Series& s, const Axis& x) {
    out += "<path class=";
    out += players_text(s.kind + 1);
    out += " d=\"";
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        const auto& [day, value] = s.points[i];
        // H goes across at the old value and V then moves to the new one, so two points give "M
        // x1,y1 H x2 V y2" and each value holds until the next day.
        out += i == 0 ? "M" : "H";
        put_coordinate(out, x.place(day));
        out += i == 0 ? "," : "V";
        put_coordinate(out, chart.y.place(value));
    }
    out += "\"></path>";
    // Only the dots are dropped past 120 points; the path is already complete.
    if (s.points.size() > 120) return;
    for (const auto& [day, value] : s.points) {
        out += "<circle class=";
        out += players_text(s.kind + 1);
        out += " r=2.5 cx=";
        put_coordinate(out, x.place(day));
        out += " cy=";
        put_coordinate(out, chart.y.place(value));
        out +=
            "><title>" + local_day_text(day) + ": " + chart.point_text(s.kind, value) + "</title></circle>";
    }
}

}  // namespace

void put_chart(std::string& out, const Chart& chart) {
    // Relies on at least one series, none empty, and on ascending days, so that the front and back
    // of each are its extremes.
    std::int64_t first = chart.series[0].points.front().first, last = first;
    for (const Series& s : chart.series) {
        first = std::min(first, s.points.front().first);
        last = std::max(last, s.points.back().first);
    }
    // One day alone stands in the middle.
    const Axis x{first, last, plot_left * 10 + (first == last ? 0 : 60),
                 plot_right * 10 - (first == last ? 0 : 60)};

    out += "<figure>";
    put_caption(out, chart);
    const std::string width = std::to_string(chart_width), height = std::to_string(chart_height);
    // The caption is used here inside a quoted attribute as well, so it must hold no double quote.
    out += "<svg width=" + width + " height=" + height + " viewBox=\"0 0 " + width + " " + height +
           "\" role=img aria-label=\"" + chart.caption + "\">";
    put_y_grid(out, chart);
    put_dates(out, x);
    put_label(out, (plot_left + plot_right) / 2 * 10, (chart_height - 8) * 10, "middle",
              "date (local time), after each day with runs");
    // translate takes whole pixels and not tenths: (14 + 204) / 2 = 109 centres the title on the
    // plot's height. The rotation applies first, about the text's own origin.
    out += "<text transform=\"translate(14 " + std::to_string((plot_top + plot_bottom) / 2) +
           ") rotate(-90)\" text-anchor=middle>" + chart.y_title + "</text>";
    // SVG paints in document order, so the series come last to lie over the grid.
    for (const Series& s : chart.series) put_series(out, chart, s, x);
    out += "</svg></figure>";
}
