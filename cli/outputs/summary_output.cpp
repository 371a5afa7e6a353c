/*
 * Prints the tallied runs as a summary in one of several formats. print_summary first gathers
 * plain rows (Line, Total, Practice, Change), then hands them to column lists whose small
 * functions each fill one Cell from one row. The same fillers serve several tables, and masks such
 * as in_json or for_people choose which columns a format gets. JSON is built as one document and
 * returns early, CSV and TSV print blocks parted by empty lines and return too, and what remains
 * is the output for people, with sentences between the tables. The rows borrow pointers from the
 * BestRuns they were made from, so it must outlive them.
 */
#include "cli/outputs/summary_output.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "cli/local_time.h"
#include "cli/modes/summary.h"
#include "cli/outputs/columns.h"
#include "cli/outputs/json_writer.h"
#include "cli/outputs/row_output.h"
#include "filesys/file_names.h"

namespace {

// One level of the summary: its counts, and its best run with that run's path.
struct Line {
    // Points into the tally's groups, as best points into the kept run's row; copying a Line, as
    // Practice does, copies these pointers and not the data.
    const LevelStats* level;
    const ListRow* best;  // null without a finished run
    std::string path;     // as UTF-8
    // Whether times are in milliseconds rather than hundredths, as the _ms and _cs keys below tell
    // apart.
    bool three_digits;
};

// The coaching figures of a level, each null where it has none.
void last_run_utc(Cell& cell, const Line& line) {
    // An instant in UTC for programs to read; last_run_day shows the same moment as a local day
    // for people.
    if (line.level->last_modified)
        cell.set_text(utc_text(*line.level->last_modified));
    else
        cell.set_null();
}

void last_run_day(Cell& cell, const Line& line) {
    if (line.level->last_modified)
        cell.set_text(local_day_text(*line.level->last_modified));
    else
        cell.set_null();
}

// The finished runs' share: "40%", to the nearest whole percent.
void finish_rate(Cell& cell, const Line& line) {
    // Doubling both sides of the division rounds to nearest in whole numbers, halves upwards: 2 of
    // 3 gives (400 + 3) / 6 = 67, and 1 of 8 gives (200 + 8) / 16 = 13. The 64-bit operands keep
    // the product from overflowing. runs must be above zero, as it is the divisor.
    const LevelStats& level = *line.level;
    const std::int64_t percent =
        (std::int64_t{level.finished} * 200 + level.runs) / (std::int64_t{2} * level.runs);
    // The cell holds the unrounded share as its value and the rounded percent as its text, so 2 of
    // 3 is 0.666... beside "67%".
    cell.set_real(static_cast<double>(level.finished) / level.runs, std::to_string(percent) + "%");
}

void median_text(Cell& cell, const Line& line) {
    if (const std::optional<std::int32_t> median = recent_median(*line.level))
        cell.set_text(time_text(true, *median, line.three_digits).text);
    else
        cell.set_null();
}

void median_value(Cell& cell, const Line& line) {
    // The bare number behind median_text, widened to 64 bits for the cell; a level without a
    // median passes on an empty optional.
    const std::optional<std::int32_t> median = recent_median(*line.level);
    cell.set_number(median ? std::optional<std::int64_t>(*median) : std::nullopt);
}

void save_text(Cell& cell, const Line& line) {
    // A save is a length of time and not one run's time, so it is written by total_time_text, as
    // the totals are.
    if (const std::optional<std::int64_t> save = possible_time_save(*line.level))
        cell.set_text(total_time_text(*save, line.three_digits));
    else
        cell.set_null();
}

void save_value(Cell& cell, const Line& line) { cell.set_number(possible_time_save(*line.level)); }

void level_name(Cell& cell, const Line& line) { cell.set_name(name_to_utf8(level_text(*line.level).text)); }
void players(Cell& cell, const Line& line) { cell.set_text(players_text(line.level->players)); }

// A cell of the best run's, null without one.
template <class Fill>
void of_best(Cell& cell, const Line& line, Fill fill) {
    // Fill may read the row without a check of its own, because it is called only when there is a
    // best run. Fillers that need more of the Line than the row, such as the path, test line.best
    // themselves.
    if (line.best)
        fill(cell, *line.best);
    else
        cell.set_null();
}

void best_time(Cell& cell, const Line& line) {
    // Formats from the row alone, unlike the median and the save, which need the Line's
    // three_digits.
    of_best(cell, line, [](Cell& c, const ListRow& best) { c.set_text(time_text(best).text); });
}

void best_rec_file(Cell& cell, const Line& line) {
    of_best(cell, line, [](Cell& c, const ListRow& best) { c.set_name(name_to_utf8(best.rec_file)); });
}

std::vector<ColumnOf<Line>> level_columns(bool three_digits) {
    // A column that stands at another place or under another title in some format is listed more
    // than once, with masks that don't overlap. s_m, for one, comes third here for people and CSV,
    // but in JSON only after the best rec file. When a mask changes, check the other entries with
    // the same key, or a format gets the column twice or loses it.
    return {
        {{lev_file_title, "lev_file"}, level_name},
        {{"players", "players", in_json},
         [](Cell& cell, const Line& line) { cell.set_number(line.level->players); }},
        {{players_title, "s_m", for_people | delimited}, players},
        {{"runs", "runs", everywhere, true},
         [](Cell& cell, const Line& line) { cell.set_number(line.level->runs); }},
        {{"finished", "finished", everywhere, true},
         [](Cell& cell, const Line& line) { cell.set_number(line.level->finished); }},
        {{"best", "best_time", for_people}, best_time},
        {{"best time", "best_time", delimited | in_json}, best_time},
        {{"date", "best_date", for_people},
         [](Cell& cell, const Line& line) {
             // modified means something only when facts_known is set, so a best run without its
             // file facts shows no date, though its time is still shown.
             if (line.best && line.best->facts_known)
                 cell.set_text(local_day_text(line.best->modified));
             else
                 cell.set_null();
         }},
        {{rec_file_title, "best_rec_file", for_people}, best_rec_file},
        {{"best rec file", "best_rec_file", delimited | in_json}, best_rec_file},
        {{players_title, "s_m", in_json}, players},
        {{"internal level", "internal_level", in_json},
         [](Cell& cell, const Line& line) { internal_level_cell(cell, line.level->internal); }},
        {{"best path", "best_path", delimited | in_json},
         [](Cell& cell, const Line& line) {
             // path is empty without a best run, so the test is on best: the cell must be null
             // there and not an empty name.
             if (line.best)
                 cell.set_name(line.path);
             else
                 cell.set_null();
         }},
        {{"best time units", "best_time_units", in_json},
         [](Cell& cell, const Line& line) { time_units_cell(cell, line.best); }},
        {{"best time ms", "best_time_ms", in_json},
         [](Cell& cell, const Line& line) { time_product_cell(cell, line.best, true); }},
        {{"best time cs", "best_time_cs", in_json},
         [](Cell& cell, const Line& line) { time_product_cell(cell, line.best, false); }},
        {{"best modified", "best_modified", delimited | in_json},
         [](Cell& cell, const Line& line) {
             // The same moment as the date column, as UTC text for programs, and under the same
             // two conditions.
             if (line.best && line.best->facts_known)
                 cell.set_text(utc_text(line.best->modified));
             else
                 cell.set_null();
         }},
        {{"last run", "last_run", delimited | in_json}, last_run_utc},
        {{"finish rate", "finish_rate", delimited | in_json}, finish_rate},
        {{"median of last 10", "median", delimited | in_json}, median_text},
        {{"median", three_digits ? "median_ms" : "median_cs", in_json}, median_value},
        {{"possible save", "possible_save", delimited | in_json}, save_text},
        {{"possible save", three_digits ? "possible_save_ms" : "possible_save_cs", in_json}, save_value},
    };
}

// For people, the coaching figures in a table of their own, within 80 columns.
std::vector<ColumnOf<Line>> coaching_columns() {
    // The keys may be empty because every column is for people, and print_summary builds this
    // table only once the JSON, CSV and TSV branches have returned.
    return {
        {{lev_file_title, "", for_people}, level_name},
        {{players_title, "", for_people}, players},
        {{"last run", "", for_people}, last_run_day},
        {{"finish rate", "", for_people, true}, finish_rate},
        {{"median of last 10", "", for_people, true}, median_text},
        {{"possible save", "", for_people, true}, save_text},
    };
}

// A level that practice would pay on, and why.
struct Practice {
    // Points to a string literal, so it needs no owner.
    const char* reason;  // "time save" or "not played"
    Line line;
};

std::vector<ColumnOf<Practice>> practice_columns(bool three_digits) {
    // Each cell is filled by handing p.line to the level table's fillers, so a level reads the
    // same in both tables. The last run has two entries: a UTC text for programs, and a local day
    // for people, whose entry has no key.
    return {
        {{"practise next", "reason"}, [](Cell& cell, const Practice& p) { cell.set_text(p.reason); }},
        {{lev_file_title, "lev_file"}, [](Cell& cell, const Practice& p) { level_name(cell, p.line); }},
        {{"players", "players", in_json},
         [](Cell& cell, const Practice& p) { cell.set_number(p.line.level->players); }},
        {{players_title, "s_m"}, [](Cell& cell, const Practice& p) { players(cell, p.line); }},
        {{"internal level", "internal_level", in_json},
         [](Cell& cell, const Practice& p) { internal_level_cell(cell, p.line.level->internal); }},
        {{"possible save", "possible_save", everywhere, true},
         [](Cell& cell, const Practice& p) { save_text(cell, p.line); }},
        {{"possible save", three_digits ? "possible_save_ms" : "possible_save_cs", in_json},
         [](Cell& cell, const Practice& p) { save_value(cell, p.line); }},
        {{"last run", "last_run", delimited | in_json},
         [](Cell& cell, const Practice& p) { last_run_utc(cell, p.line); }},
        {{"last run", "", for_people}, [](Cell& cell, const Practice& p) { last_run_day(cell, p.line); }},
    };
}

// One player count's total over the internal levels.
struct Total {
    // 1 or 2; print_summary keeps each Total at index players - 1.
    int players;
    InternalTotal total;
    bool three_digits;
};

std::vector<ColumnOf<Total>> total_columns(bool three_digits) {
    // The player count is a column only in CSV and TSV. In JSON the member's key tells it,
    // internal_total or internal_total_two_player, and for people put_total_sentences names it.
    return {
        {{players_title, "s_m", delimited},
         [](Cell& cell, const Total& t) { cell.set_text(players_text(t.players)); }},
        {{"internal levels finished", "levels_finished"},
         [](Cell& cell, const Total& t) { cell.set_number(t.total.levels_finished); }},
        {{"of", "of"}, [](Cell& cell, const Total&) { cell.set_number(internal_level_count); }},
        {{"time", "time"},
         [](Cell& cell, const Total& t) { cell.set_text(total_time_text(t.total.value, t.three_digits)); }},
        {{"missing", "missing"}, [](Cell& cell, const Total& t) { cell.set_numbers(t.total.missing, " "); }},
        {{"time", three_digits ? "time_ms" : "time_cs", in_json},
         [](Cell& cell, const Total& t) { cell.set_number(t.total.value); }},
    };
}

// A window's change on one player count.
struct Change {
    // A copy, so a Change doesn't depend on the window it was made from.
    WindowChange change;
    bool three_digits;
};

std::string first_finishes_text(const Change& c) {
    std::string text;
    // The separator is chosen before the entry is appended, so the first entry gets none and the
    // later ones begin with ", ".
    for (const WindowChange::FirstFinish& f : c.change.first_finishes)
        text += (text.empty() ? "" : ", ") + std::string(level_text(f.level, "").text) + " " +
                time_text(true, f.time, c.three_digits).text;
    return text;
}

std::vector<ColumnOf<Change>> change_columns(bool three_digits) {
    // Both totals count the same levels, those finished when the window began, so that a level
    // finished for the first time doesn't make the total look slower.
    return {
        {{players_title, "s_m", delimited},
         [](Cell& cell, const Change& c) { cell.set_text(players_text(c.change.players)); }},
        {{"levels finished at the start", "levels_at_start"},
         [](Cell& cell, const Change& c) { cell.set_number(c.change.levels_at_start); }},
        {{"total then", "total_then"},
         [](Cell& cell, const Change& c) {
             cell.set_text(total_time_text(c.change.total_then, c.three_digits));
         }},
        {{"total now", "total_now"},
         [](Cell& cell, const Change& c) {
             cell.set_text(total_time_text(c.change.total_now, c.three_digits));
         }},
        {{"gain", "gain"},
         [](Cell& cell, const Change& c) {
             // Now minus then, so getting faster gives a negative gain: 3000 then and 2900 now is
             // -100. The JSON number further down has the same sign.
             cell.set_text(total_time_text(c.change.total_now - c.change.total_then, c.three_digits));
         }},
        {{"new bests", "new_bests"},
         [](Cell& cell, const Change& c) { cell.set_number(c.change.new_bests); }},
        {{"levels improved", "levels_improved"},
         [](Cell& cell, const Change& c) { cell.set_number(c.change.levels_improved); }},
        {{"finished for the first time", "first_finishes"},
         [](Cell& cell, const Change& c) {
             // The order matters: set_numbers also writes cell.text (put_total_sentences reads it
             // back), so the text with levels and times must replace it afterwards. The numbers
             // hold the levels alone; the times follow in first_finish_times.
             std::vector<int> levels;
             for (const WindowChange::FirstFinish& f : c.change.first_finishes) levels.push_back(f.level);
             cell.set_numbers(levels, " ");
             cell.text = first_finishes_text(c);
         }},
        {{"total then", three_digits ? "total_then_ms" : "total_then_cs", in_json},
         [](Cell& cell, const Change& c) { cell.set_number(c.change.total_then); }},
        {{"total now", three_digits ? "total_now_ms" : "total_now_cs", in_json},
         [](Cell& cell, const Change& c) { cell.set_number(c.change.total_now); }},
        {{"gain", three_digits ? "gain_ms" : "gain_cs", in_json},
         [](Cell& cell, const Change& c) { cell.set_number(c.change.total_now - c.change.total_then); }},
        {{"first finish times", three_digits ? "first_finish_times_ms" : "first_finish_times_cs", in_json},
         [](Cell& cell, const Change& c) {
             // In the order of first_finishes, like the level list above, so the entry at one
             // index in both belongs to the same level.
             std::vector<int> times;
             for (const WindowChange::FirstFinish& f : c.change.first_finishes) times.push_back(f.time);
             cell.set_numbers(times, " ");
         }},
    };
}

// For people: what the window changed on one player count, in a sentence,
// then the like-for-like totals and the levels finished for the first time.
void put_change_sentences(Output& out, const Change& c, const std::string& given) {
    const WindowChange& w = c.change;
    // Only exactly 1 takes the singular: 0 gives "0 internal levels".
    const auto plural = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const std::string line =
        given + ", " + players_name(w.players) + ": " + change_sentence(w, c.three_digits);
    // The leading line break sets each player count's paragraph apart from what was printed before
    // it.
    out.put("\n" + wrapped(line, 0, 2, 80) + "\n");
    out.put(wrapped("the " + plural(w.levels_at_start, "internal level", "internal levels") +
                        " finished before it: total then " + total_time_text(w.total_then, c.three_digits) +
                        ", now " + total_time_text(w.total_now, c.three_digits),
                    0, 2, 80) +
            "\n");
    // Without a first finish the line is left out altogether, while the totals are printed even
    // when no level was finished before.
    if (!w.first_finishes.empty())
        out.put(wrapped("first finished: " + first_finishes_text(c), 0, 2, 80) + "\n");
}

// For people: each total that applies, its missing levels wrapped to fit 80 columns.
void put_total_sentences(Output& out, const Total& t) {
    out.put("\ninternal levels 1 to " + std::to_string(internal_level_count) + ", " +
            players_name(t.players) + ": " + std::to_string(t.total.levels_finished) + " of " +
            std::to_string(internal_level_count) + " finished, total " +
            total_time_text(t.total.value, t.three_digits) + "\n");
    // A scratch cell, used only for its joining of the numbers into text.
    Cell missing;
    missing.set_numbers(t.total.missing, " ");
    // Both 9s are the length of "missing: ", which already stands on the line when the list is
    // wrapped; a change to that label needs the same change in both.
    out.put("missing: " + wrapped(t.total.missing.empty() ? "none" : missing.text, 9, 9, 80) + "\n");
}

}  // namespace

void print_summary(Output& out, Format format, const BestRuns& bests,
                   const std::function<std::string(const BestRuns::Kept&)>& path_of,
                   const SummaryWindow& window, bool three_digits) {
    // Groups are addressed by index throughout: level_order, best and practise_next all speak in
    // indices into this vector.
    const std::vector<LevelStats>& groups = bests.tally().groups();
    std::vector<Line> lines;
    std::vector<std::size_t> line_of(groups.size());  // by group
    for (const std::size_t g : bests.tally().level_order()) {
        // Null for a group without a finished run; the line is still added, with its counts, and
        // path_of is called only where there is a run to ask about.
        const BestRuns::Kept* best = bests.best(g);
        line_of[g] = lines.size();
        lines.push_back({&groups[g], best ? &best->row : nullptr,
                         best ? name_to_utf8(path_of(*best).c_str()) : "", three_digits});
    }
    // Single-player first; none where no run is of an internal level.
    std::optional<Total> totals[2];
    for (const int players : {1, 2})
        if (const std::optional<InternalTotal> total = internal_total(groups, players))
            totals[players - 1] = Total{players, *total, three_digits};
    const PractiseNext next = practise_next(bests.tally());
    std::vector<Practice> practice;
    // The lines are copied, and the levels with time to save come before those not played; the
    // table keeps this order.
    for (const std::size_t g : next.largest_save) practice.push_back({"time save", lines[line_of[g]]});
    for (const std::size_t g : next.not_played) practice.push_back({"not played", lines[line_of[g]]});

    Columns<Line> levels(level_columns(three_digits), format);
    Columns<Total> total_cells(total_columns(three_digits), format);
    Columns<Practice> practice_cells(practice_columns(three_digits), format);
    std::vector<Change> changes;
    for (const WindowChange& change : window.changes) changes.push_back({change, three_digits});
    Columns<Change> change_cells(change_columns(three_digits), format);
    if (format == Format::Json) {
        std::string text;
        JsonWriter json(text, 2);
        // The whole document is gathered in text and put out once at the end. Its members are the
        // same on each run: a total or a window that doesn't apply is written as null and not left
        // out, so a reader can rely on the keys.
        json.begin_object();
        json.begin_array("levels");
        for (const Line& line : lines) json_object(json, nullptr, levels.heads(), levels.cells(line));
        json.end_array();
        for (const int players : {1, 2}) {
            const char* key = players == 1 ? "internal_total" : "internal_total_two_player";
            if (totals[players - 1])
                json_object(json, key, total_cells.heads(), total_cells.cells(*totals[players - 1]));
            else
                json.null(key);
        }
        // What the window changed: null without its start; each player count
        // null where nothing of it ran.
        if (!window.started) {
            json.null("window");
        } else {
            json.begin_object("window");
            json.text("given", window.given);
            for (const int players : {1, 2}) {
                const char* key = players == 1 ? "single_player" : "two_player";
                // changes may have an entry for one player count, both or neither, in whatever
                // order the window gave them, so each is looked up by its count.
                const auto change = std::find_if(changes.begin(), changes.end(), [players](const Change& c) {
                    return c.change.players == players;
                });
                if (change != changes.end())
                    json_object(json, key, change_cells.heads(), change_cells.cells(*change));
                else
                    json.null(key);
            }
            json.end_object();
        }
        json.begin_array("practise_next");
        for (const Practice& p : practice)
            json_object(json, nullptr, practice_cells.heads(), practice_cells.cells(p));
        json.end_array();
        json.end_object();
        return out.put(text + "\n");
    }
    // From here on CSV, TSV and the formats for people share the levels' table; they part after
    // it.
    print_table(out, format, levels, lines);
    if (format == Format::Csv || format == Format::Tsv) {
        // The blocks after the levels are the totals, the changes if the window has a start, and
        // the practice list, each after an empty line. The headings of the totals are printed even
        // when neither total exists, so that block is there in every case.
        out.put(delimited_line(format, {}, nullptr));
        out.put(delimited_line(format, total_cells.heads(), nullptr));
        for (const std::optional<Total>& total : totals)
            if (total) out.put(delimited_line(format, total_cells.heads(), &total_cells.cells(*total)));
        if (window.started) {
            out.put(delimited_line(format, {}, nullptr));
            print_table(out, format, change_cells, changes);
        }
        out.put(delimited_line(format, {}, nullptr));
        print_table(out, format, practice_cells, practice);
        return;
    }
    // Without runs there is nothing to say to people, so the sentences and the other tables are
    // skipped; CSV and TSV have returned by now with their headings.
    if (lines.empty()) return;
    for (const std::optional<Total>& total : totals)
        if (total) put_total_sentences(out, *total);
    // Goes by the list alone and doesn't ask window.started, so a window without a start must come
    // with no changes.
    for (const Change& change : changes) put_change_sentences(out, change, window.given);
    out.put("\n");
    Columns<Line> coaching(coaching_columns(), format);
    print_table(out, format, coaching, lines);
    // Tested before the line break, so that an empty practice list leaves no blank line at the
    // end.
    if (practice.empty()) return;
    out.put("\n");
    print_table(out, format, practice_cells, practice);
}
