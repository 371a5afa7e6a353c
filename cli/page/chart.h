// cli/page/chart: one chart of the page as inline SVG: series of values over
// the days with runs, drawn as steps, with a grid, dates below and a dot a
// day that names its value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A chart's frame in the SVG's units; the plot inside the margins.
constexpr std::int64_t chart_width = 470, chart_height = 250;
constexpr std::int64_t plot_left = 62, plot_right = 436, plot_top = 14, plot_bottom = 204;

// Values from low to high placed from from to to, in tenths of a pixel.
struct Axis {
    std::int64_t low, high;  // the values at the ends
    std::int64_t from, to;   // their places in tenths of a pixel
    std::int64_t place(std::int64_t v) const;
};

struct Tick {
    std::int64_t value;
    std::string label;
};

struct Series {
    int kind;                                                   // 0 for one player, 1 for two
    std::vector<std::pair<std::int64_t, std::int64_t>> points;  // (day, value), the days ascending
};

// Whole seconds as "M:SS", minutes past 59 too.
std::string minutes_text(std::int64_t seconds);

// A step of a time axis, in whole seconds, that gives it at most five steps
// over span_seconds.
std::int64_t time_step(std::int64_t span_seconds);

// One chart of series (at least one, none empty), each value holding until
// the next day with runs; y_ticks on the left. point_text names a kind's
// value on its dot.
struct Chart {
    const char* caption;
    const char* y_title;
    const std::vector<Series>& series;
    const Axis& y;
    const std::vector<Tick>& y_ticks;
    std::function<std::string(int kind, std::int64_t value)> point_text;
};
void put_chart(std::string& out, const Chart& chart);
