/*
 * Turns the listed runs into one HTML string, section by section. report_page first passes over
 * the rows for the count and the date range; page_groups then tallies the runs in the window once,
 * and the headline, the level tables and the history's choice of external levels use that result.
 * The charts come from a separate pass in time order, and the history from personal_best_history.
 * Groups and steps refer to rows by index, so the same HeldRows must serve the whole page. The put
 * functions only append to out, so the order of calls is the order on the page.
 */
#include "cli/page/report_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "cli/arguments/options.h"
#include "cli/local_time.h"
#include "cli/modes/summary.h"
#include "cli/page/chart.h"
#include "cli/page/html.h"
#include "cli/page/page_file.h"
#include "filesys/file_names.h"
#include "listing/row_order.h"

namespace {

// Terse markup keeps the page small for a large folder: one rule a class.
const char* const style =
    ":root{--ink:#1d2433;--mute:#5d6778;--line:#e3e6eb;--s:#2563eb;--m:#c2410c;--miss:#fff3e0}"
    "body{margin:0 auto;max-width:1080px;padding:24px 28px 48px;background:#f6f7f9;color:var(--ink);"
    "font:15px/1.45 system-ui,-apple-system,'Segoe UI',Roboto,'Liberation Sans',Arial,sans-serif}"
    "h1{font-size:27px;margin:0 0 2px}h2{font-size:19px;margin:34px 0 10px}"
    ".sel{color:var(--mute);margin:0}"
    ".cards{display:flex;flex-wrap:wrap;gap:14px;margin-top:20px}"
    ".card{background:#fff;border:1px solid var(--line);border-radius:10px;padding:10px 22px 14px;"
    "display:grid;grid-template-columns:auto auto;column-gap:36px}"
    ".card h3{grid-column:1/-1;margin:0 0 2px;font-size:14px;color:var(--mute);font-weight:600}"
    ".card b{display:block;font-size:30px;font-variant-numeric:tabular-nums}"
    ".card span{color:var(--mute)}"
    ".charts{display:flex;flex-wrap:wrap;gap:16px}"
    "figure{margin:0;background:#fff;border:1px solid var(--line);border-radius:10px;padding:10px 12px}"
    "figcaption{font-weight:600}"
    ".key{display:block;font-weight:400;color:var(--mute)}.key i{display:inline-block;width:14px;"
    "height:3px;margin:0 5px 3px 14px;vertical-align:middle}.key i:first-child{margin-left:0}"
    "svg{display:block}svg text{font-size:11px;fill:var(--mute)}"
    ".grid{stroke:var(--line)}.axis{stroke:#9aa3b2}"
    ".s{stroke:var(--s);background:var(--s)}.m{stroke:var(--m);background:var(--m)}"
    "path.s,path.m{fill:none;stroke-width:2}circle.s{fill:var(--s)}circle.m{fill:var(--m)}"
    ".wide{overflow-x:auto}"
    "table{border-collapse:collapse;background:#fff;border:1px solid var(--line);"
    "font-variant-numeric:tabular-nums}"
    "th,td{padding:3px 10px;border-bottom:1px solid var(--line);text-align:left;white-space:nowrap}"
    "th{background:#eef0f4;font-weight:600}thead tr:first-child th{border-bottom:0}"
    "td.n,th.n{text-align:right}.first{border-left:1px solid var(--line)}"
    "td.miss{background:var(--miss);color:#9a3412}"
    "tr.lev td{border-top:2px solid var(--line)}"
    ".note{color:var(--mute)}.changed{margin:8px 0 0}";

// Without known file facts there is no date to show, and modified is not used.
std::string day_text(const HeldRow& row) { return row.facts_known ? local_day_text(row.modified) : "-"; }

// A player count as the page's index: 0 for one player, 1 for two.
int kind_of(int players) { return players == 2 ? 1 : 0; }

// The window's best time per internal level and player count after each
// local day with runs: what the charts draw.
struct DayPoint {
    std::int64_t day = 0;  // the day's first second
    // Both arrays are running totals up to the end of the day, indexed by kind_of, not the day's
    // own share.
    int finished[2] = {};
    std::int64_t sum[2] = {};
};

// Replays the window's internal runs in time order through a LevelTally and keeps a copy of the
// running totals for each day with runs.
std::vector<DayPoint> day_points(const HeldRows& rows, const TimeWindow& window) {
    // Each time beside its index, so that the sort reads no row; the index
    // settles equal times, as a stable sort would.
    std::vector<std::pair<std::int64_t, std::uint32_t>> by_time;
    by_time.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeldRow row = rows[i];
        // A run without a known date has no place in time, and a level numbered 0 is an external
        // one, which the charts leave out.
        if (row.facts_known && window.holds(row) && row.internal != 0)
            by_time.emplace_back(row.modified, static_cast<std::uint32_t>(i));
    }
    std::sort(by_time.begin(), by_time.end());
    LevelTally tally;  // in time order: each new best with the one before it
    DayPoint now;
    std::vector<DayPoint> points;
    std::optional<LocalDay> day;
    for (const auto& entry : by_time) {
        const std::uint32_t i = entry.second;
        const HeldRow row = rows[i];
        // The first row, and any row at or past the end of the current day, opens a new day. The
        // totals are pushed before now.day changes and are not reset, so the new day starts from
        // them. A day whose runs brought no new best still gets its point.
        if (!day || row.modified >= day->next) {
            if (day) points.push_back(now);
            // If this comes back empty, the next row asks again and no point is pushed for the
            // unnamed day.
            day = local_day(row.modified);
            if (!day) continue;  // a day the system cannot name is on no chart
            now.day = day->start;
        }
        const LevelTally::Added added = tally.add(row, i);
        if (!added.best) continue;
        const int kind = kind_of(row.players);
        // A first finish adds its whole time, an improvement only the difference: 2000 and then
        // 1900 on one level add 2000 and -100, so the sum is 1900 and the level still counts once.
        now.finished[kind] += added.previous_best ? 0 : 1;
        now.sum[kind] += row.time - added.previous_best.value_or(0);
    }
    // The last day has no later row to close it, so it is pushed here.
    if (day) points.push_back(now);
    return points;
}

void put_charts(std::string& out, const std::vector<DayPoint>& points, bool three_digits) {
    // A player count is drawn from its first day with a finished internal run.
    std::vector<Series> finished, sums;
    // Starting both at 0 keeps zero on the time axis whatever the sums are.
    std::int64_t low_sum = 0, high_sum = 0;
    for (int kind = 0; kind < 2; ++kind) {
        Series f{kind, {}}, s{kind, {}};
        for (const DayPoint& p : points) {
            // The count never falls from one day to the next, so this skips only the days before
            // the first finish.
            if (p.finished[kind] == 0) continue;
            f.points.emplace_back(p.day, p.finished[kind]);
            s.points.emplace_back(p.day, p.sum[kind]);
            low_sum = std::min(low_sum, p.sum[kind]);
            high_sum = std::max(high_sum, p.sum[kind]);
        }
        // Both lists grow together, so the test of finished below answers for sums too.
        if (f.points.empty()) continue;
        finished.push_back(std::move(f));
        sums.push_back(std::move(s));
    }
    out += "<h2>Over time</h2>";
    if (finished.empty()) {
        out += "<p class=note>No finished run on an internal level with a known date.</p>";
        return;
    }
    out += "<div class=charts>";
    std::vector<Tick> level_ticks;
    for (int n = 0; n <= internal_level_count; n += 11) level_ticks.push_back({n, std::to_string(n)});
    const Axis level_axis{0, internal_level_count, plot_bottom * 10, plot_top * 10};
    // These two strings need names because the chart gets a pointer into level_title and its label
    // function a reference to of_all; both must last until put_chart returns.
    const std::string of_all = " of " + std::to_string(internal_level_count);
    const std::string level_title = "levels finished" + of_all;
    put_chart(out, {"Internal levels finished", level_title.c_str(), finished, level_axis, level_ticks,
                    [&of_all](int, std::int64_t v) { return std::to_string(v) + of_all + " finished"; }});

    const std::int64_t per_second = three_digits ? 1000 : 100;
    // Integer division rounds towards zero, so a leftover part of a second moves the low end one
    // down and the high end one up: in hundredths, -150 gives -2 seconds and 12345 gives 124.
    const std::int64_t low_seconds = low_sum / per_second - (low_sum % per_second < 0 ? 1 : 0);
    const std::int64_t high_seconds = high_sum / per_second + (high_sum % per_second > 0 ? 1 : 0);
    const std::int64_t step = time_step(high_seconds - low_seconds);
    // Both ends move outwards to whole steps: with a step of 60, a low of -70 seconds gives a
    // bottom of -120 and a high of 124 a top of 180. The max leaves one step of height when every
    // sum is 0. The divisions and the tick loop rely on a step above 0.
    const std::int64_t bottom = low_seconds < 0 ? -((-low_seconds + step - 1) / step) * step : 0;
    const std::int64_t top = std::max(bottom + step, (high_seconds + step - 1) / step * step);
    std::vector<Tick> time_ticks;
    for (std::int64_t t = bottom; t <= top; t += step)
        time_ticks.push_back({t * per_second, minutes_text(t)});
    const Axis time_axis{bottom * per_second, top * per_second, plot_bottom * 10, plot_top * 10};
    put_chart(out, {"Sum of the best internal times", "minutes:seconds", sums, time_axis, time_ticks,
                    [three_digits](int, std::int64_t v) { return total_time_text(v, three_digits); }});
    out += "</div>";
}

// Puts one card for each player count that has an internal total. The index runs from 0, so kind +
// 1 is the player count.
void put_headline(std::string& out, const std::vector<LevelStats>& groups, bool three_digits) {
    out += "<div class=cards>";
    bool any = false;
    for (int kind = 0; kind < 2; ++kind) {
        const std::optional<InternalTotal> total = internal_total(groups, kind + 1);
        if (!total) continue;
        any = true;
        out += "<div class=card><h3>";
        out += players_name(kind + 1);
        out += "</h3><div><b>" + std::to_string(total->levels_finished) + " <small>of " +
               std::to_string(internal_level_count) +
               "</small></b><span>internal levels finished</span></div><div><b>" +
               total_time_text(total->value, three_digits) +
               "</b><span>sum of their best times</span></div></div>";
    }
    if (!any) out += "<p class=note>No run on an internal level.</p>";
    out += "</div>";
}

// What changed, a line per player count, under the headline: over the
// window where it has a start, else over the four weeks up to latest, the
// page's latest run.
void put_what_changed(std::string& out, const PageRuns& runs, const std::optional<std::int64_t>& latest) {
    // Without a dated run there is no day to end a period on, so nothing is put.
    if (!latest) return;
    constexpr std::int64_t four_weeks = std::int64_t{28} * 86400;
    TimeWindow window = runs.window;
    std::string period;
    if (window.since) {
        // Where the window has no end, the text names the day of the latest run, but window itself
        // stays open.
        period =
            "from " + local_day_text(*window.since) + " to " + local_day_text(window.until.value_or(*latest));
    } else {
        // File times can be far from now: the start saturates rather than overflow.
        window.since = *latest < std::numeric_limits<std::int64_t>::min() + four_weeks
                           ? std::numeric_limits<std::int64_t>::min()
                           : *latest - four_weeks;
        period = "in the 4 weeks to " + local_day_text(*latest);
    }
    // By now window has a start in either case, while its end is still the one from runs.window.
    for (const WindowChange& change : window_changes(runs.rows, window)) {
        out += "<p class=changed><b>";
        out += players_name(change.players);
        out += "</b>, " + period + ": " + change_sentence(change, runs.three_digits) + "</p>";
    }
}

// One player count's cells of a level: best time, when it was set, its rec
// file, the runs and the finished runs; a level without a finished run marked.
void put_level_cells(std::string& out, const HeldRows& rows, const LevelStats* group) {
    // best is an index, so rows must be the same ones that page_groups tallied.
    const std::optional<HeldRow> best =
        group && group->best ? std::optional<HeldRow>(rows[*group->best]) : std::nullopt;
    if (best) {
        out += "<td class=\"n first\">";
        out += time_text(*best).text;
        out += "</td><td>" + day_text(*best) + "</td><td>";
        put_name(out, best->rec_file);
        out += "</td>";
    } else {
        // One cell covers best, set on and rec file, which keeps the row at the five columns of
        // level_cells_head. A missing group means no run at all; a group without a best has runs
        // but no finished one.
        out += "<td class=\"miss first\" colspan=3>";
        out += group ? "no finished run" : "no run";
        out += "</td>";
    }
    out += "<td class=n>" + std::to_string(group ? group->runs : 0) + "</td><td class=n>" +
           std::to_string(group ? group->finished : 0) + "</td>";
}

const char* const level_cells_head =
    "<th class=\"n first\">best</th><th>set on</th><th>rec file</th><th class=n>runs</th>"
    "<th class=n>finished</th>";

// The window's groups the page shows, as the tally counts them (their runs,
// finished runs and best, the earliest on ties, as indexes into the rows):
// the internal levels by number and player count, and the most played
// external levels, whose groups alone are put in their order.
struct PageGroups {
    // The first index is the level's own number, so slot 0 stays empty; the second is kind_of.
    std::optional<LevelStats> internal[internal_level_count + 1][2];
    std::vector<LevelStats> externals;  // in the lev file order, s before m
    std::size_t external_levels = 0;    // all of them
};

// Tallies the window's rows once and splits the groups into internal and external ones. The
// external groups are joined by lev file before the cut to page_external_levels, because a level's
// rank counts the runs of both player counts together.
PageGroups page_groups(const HeldRows& rows, const TimeWindow& window) {
    LevelTally tally;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (window.holds(rows[i])) tally.add(rows[i], i);
    // The external levels with both player counts' runs together.
    struct External {
        std::optional<std::size_t> kinds[2];  // groups
        int runs = 0;
        SortKey key;  // its place in the lev file order, read once: equal counts are common
    };
    PageGroups page;
    std::vector<External> externals;
    // The keys are views of names held in the tally's groups, so the tally must not take more rows
    // once this map is in use.
    std::unordered_map<std::string_view, std::size_t> external_of;
    const std::vector<LevelStats>& groups = tally.groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const LevelStats& level = groups[g];
        const int kind = kind_of(level.players);
        if (level.internal != 0) {
            page.internal[level.internal][kind] = level;
            continue;
        }
        // The size before the push is the index a new entry will get. A lev file met before, with
        // the other player count, gives its old index and adds nothing.
        const auto [at, added] = external_of.try_emplace(level.lev_file, externals.size());
        if (added) {
            externals.push_back({{}, 0, sort_key(SortColumn::LevFile, row_keys(level))});
        }
        externals[at->second].runs += level.runs;
        externals[at->second].kinds[kind] = g;
    }
    // The most played external levels, equal counts in the lev file order.
    page.external_levels = externals.size();
    const auto level_order = [&externals](std::size_t a, std::size_t b) {
        return compare_keys(SortColumn::LevFile, externals[a].key, externals[b].key) < 0;
    };
    std::vector<std::size_t> order(externals.size());
    for (std::size_t e = 0; e < order.size(); ++e) order[e] = e;
    const std::size_t kept = std::min(order.size(), page_external_levels);
    // Only the front needs an order: of 250 levels the 100 most played come forward and the rest
    // stay as they fall. Where the cut runs through levels with equal counts, the lev file order
    // decides which stay.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          if (externals[a].runs != externals[b].runs)
                              return externals[a].runs > externals[b].runs;
                          return level_order(a, b);
                      });
    order.resize(kept);
    // The run counts have chosen the levels; from here on only the lev file order matters.
    std::sort(order.begin(), order.end(), level_order);
    // A level adds one group or two, so externals can hold up to twice page_external_levels
    // entries.
    for (const std::size_t e : order)
        for (const std::optional<std::size_t>& g : externals[e].kinds)
            if (g) page.externals.push_back(groups[*g]);
    return page;
}

// Puts a row for every internal level, so one without a run shows as such instead of being absent.
void put_internal_levels(std::string& out, const HeldRows& rows, const PageGroups& groups) {
    bool kinds[2] = {};
    // A player count gets its columns as soon as one level has a group for it.
    for (int level = 1; level <= internal_level_count; ++level)
        for (int kind = 0; kind < 2; ++kind) kinds[kind] = kinds[kind] || groups.internal[level][kind];
    out += "<h2>Internal levels</h2>";
    // Both player counts side by side where both were run; single-player alone otherwise.
    if (!kinds[1]) kinds[0] = true;
    out += "<div class=wide><table><thead>";
    // The upper header row is needed only to tell two sets of columns apart; each colspan of 5
    // must match the number of cells in level_cells_head.
    if (kinds[0] && kinds[1])
        out += std::string("<tr><th></th><th colspan=5 class=first>") + players_name(1) +
               "</th><th colspan=5 class=first>" + players_name(2) + "</th></tr>";
    out += "<tr><th>level</th>";
    for (int kind = 0; kind < 2; ++kind)
        if (kinds[kind]) out += level_cells_head;
    out += "</tr></thead><tbody>";
    for (int level = 1; level <= internal_level_count; ++level) {
        out += "<tr><td>internal " + std::to_string(level) + "</td>";
        for (int kind = 0; kind < 2; ++kind)
            if (kinds[kind])
                put_level_cells(out, rows,
                                groups.internal[level][kind] ? &*groups.internal[level][kind] : nullptr);
        out += "</tr>";
    }
    out += "</tbody></table></div>";
}

void put_external_levels(std::string& out, const HeldRows& rows, const PageGroups& groups) {
    out += "<h2>External levels</h2>";
    const std::size_t levels = groups.external_levels;
    if (levels == 0) {
        out += "<p class=note>No run on an external level.</p>";
        return;
    }
    // levels counts the lev files before the cut, so the note appears only when some were left
    // out: with a limit of 100, 101 levels bring it and 100 do not.
    if (levels > page_external_levels)
        out += "<p class=note>The " + std::to_string(page_external_levels) + " most played of " +
               std::to_string(levels) + " external levels; <code>" + program_name +
               " --summary --externals</code> lists them all.</p>";
    out += "<div class=wide><table><thead><tr><th>lev file</th><th>s/m</th>";
    out += level_cells_head;
    out += "</tr></thead><tbody>";
    // A level run with both player counts takes two rows here, unlike the internal table, where
    // they share one.
    for (const LevelStats& level : groups.externals) {
        out += "<tr><td>";
        put_name(out, level.lev_file.c_str());
        out += "</td><td>";
        out += players_text(level.players);
        out += "</td>";
        put_level_cells(out, rows, &level);
        out += "</tr>";
    }
    out += "</tbody></table></div>";
}

// Each level's improvements, the latest page_history_steps of them: when,
// the time, the gain on the best before and the rec file. Internal levels,
// then the external levels shown above.
void put_history(std::string& out, const PageRuns& runs, const PageGroups& groups) {
    const HeldRows& rows = runs.rows;
    std::vector<std::string_view> shown;  // the external levels', sorted
    shown.reserve(groups.externals.size());
    for (const LevelStats& level : groups.externals) shown.emplace_back(level.lev_file);
    // binary_search below needs this order. The views point into groups, which outlives them.
    std::sort(shown.begin(), shown.end());
    out += "<h2>Personal-best history</h2>";
    bool any = false;
    for (const LevelHistory& level : personal_best_history(rows, runs.window)) {
        const LevelStats& stats = level.level;
        // Internal levels always pass; an external one passes only if page_groups kept its lev
        // file, so the history matches the table above it.
        if (stats.internal == 0 &&
            !std::binary_search(shown.begin(), shown.end(), std::string_view(stats.lev_file)))
            continue;
        // The table opens at the first level that passes, and any then decides whether there is
        // one to close.
        if (!any) {
            out +=
                "<p class=note>The runs that lowered each level's best time, oldest first; the latest " +
                std::to_string(page_history_steps) +
                " of each level.</p><div class=wide><table><thead><tr><th>level</th><th>s/m</th><th>date</th>"
                "<th class=n>time</th><th class=n>gain</th><th>rec file</th></tr></thead><tbody>";
            any = true;
        }
        const std::vector<Improvement>& steps = level.improvements;
        // With 8 shown, 11 improvements leave 3 to skip, and 8 or fewer leave none. The comparison
        // comes first because the sizes are unsigned and a smaller size minus the limit would wrap
        // round to a huge count.
        const std::size_t skipped = steps.size() > page_history_steps ? steps.size() - page_history_steps : 0;
        const auto put_level = [&out, &stats] {
            out += "<tr class=lev><td>";
            put_name(out, level_text(stats).text);
            out += "</td><td>";
            out += players_text(stats.players);
            out += "</td>";
        };
        if (skipped > 0) {
            // The steps run from oldest to latest, so the front one is where the level's history
            // began. Its cell spans the date, time, gain and rec file columns.
            const HeldRow oldest = rows[steps.front().row];
            put_level();
            out += "<td colspan=4 class=note>" + std::to_string(skipped) + " earlier, from " +
                   (oldest.facts_known ? local_day_text(oldest.modified) : std::string("-")) + " at ";
            out += time_text(oldest).text;
            out += "</td></tr>";
        }
        for (std::size_t i = skipped; i < steps.size(); ++i) {
            const HeldRow row = rows[steps[i].row];
            // The level's name stands once: on the summary row where steps were skipped, otherwise
            // on the first step. The other rows get two empty cells to keep the columns in line.
            if (i == skipped && skipped == 0)
                put_level();
            else
                out += "<tr><td></td><td></td>";
            out += "<td>" + local_date_text(row.modified) + "</td><td class=n>";
            out += time_text(row).text;
            out += "</td><td class=n>";
            // The gain is the old best minus the new time: 6000 followed by 5850 gives 150. A
            // level's first finished run has no earlier best to compare with.
            if (steps[i].previous_best)
                out += total_time_text(*steps[i].previous_best - row.time, runs.three_digits);
            else
                out += "<span class=note>first</span>";
            out += "</td><td>";
            put_name(out, row.rec_file);
            out += "</td></tr>";
        }
    }
    if (any)
        out += "</tbody></table></div>";
    else
        out += "<p class=note>No run lowered a level's best time.</p>";
}

}  // namespace

std::string report_page(const PageRuns& runs) {
    const HeldRows& rows = runs.rows;
    std::string out;
    out.reserve(std::size_t{64} * 1024);
    // This must come first, byte for byte, since page_may_replace recognises an earlier page by
    // it. It ends inside the title element, which the listed text then completes.
    out += page_opening;
    const std::string listed = name_to_utf8(runs.listed.data(), runs.listed.size());
    const std::string selected = name_to_utf8(runs.selected.data(), runs.selected.size());
    put_text(out, listed);
    out += "</title><style>";
    out += style;
    out += "</style></head>\n<body><h1>Progress</h1><p class=sel>";
    std::size_t runs_shown = 0;
    std::optional<std::int64_t> first, last;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeldRow row = rows[i];
        if (!runs.window.holds(row)) continue;
        ++runs_shown;
        // A run without known facts counts in the total but cannot move the dates.
        if (!row.facts_known) continue;
        first = std::min(first.value_or(row.modified), row.modified);
        last = std::max(last.value_or(row.modified), row.modified);
    }
    out += std::to_string(runs_shown) + (runs_shown == 1 ? " run" : " runs") + " in ";
    put_text(out, listed);
    if (!selected.empty()) {
        out += " (";
        put_text(out, selected);
        out += ")";
    }
    // first and last are set together, so last can be read wherever first has a value. Runs that
    // all fall on one day show that day once, not as a range.
    if (first && local_day_text(*first) == local_day_text(*last))
        out += ", on " + local_day_text(*first);
    else if (first)
        out += ", " + local_day_text(*first) + " to " + local_day_text(*last);
    out += "</p>\n";
    const PageGroups groups = page_groups(rows, runs.window);
    std::vector<LevelStats> internal_groups;
    // Flattens the table by level and player count into the plain list that put_headline takes.
    for (const auto& level : groups.internal)
        for (const std::optional<LevelStats>& g : level)
            if (g) internal_groups.push_back(*g);
    put_headline(out, internal_groups, runs.three_digits);
    // last is the latest dated run in the window; it ends the four weeks when the window has no
    // start.
    put_what_changed(out, runs, last);
    out += "\n";
    put_charts(out, day_points(rows, runs.window), runs.three_digits);
    out += "\n";
    put_internal_levels(out, rows, groups);
    out += "\n";
    put_external_levels(out, rows, groups);
    out += "\n";
    put_history(out, runs, groups);
    out += "\n</body></html>\n";
    return out;
}
