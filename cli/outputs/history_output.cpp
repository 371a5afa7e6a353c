/*
 * Prints the runs that improved on each level's best, one row a run. print_history flattens the
 * levels' improvements into one list and hands print_rows a function that builds the row for an
 * index on demand, in a single Shown and a single set of cells used for all runs. The column list
 * decides what each format shows and in which order.
 */
#include "cli/outputs/history_output.h"

#include <optional>

#include "cli/local_time.h"
#include "cli/modes/summary.h"
#include "cli/outputs/columns.h"
#include "cli/outputs/row_output.h"
#include "filesys/file_names.h"

namespace {

// One run of the history.
struct Shown {
    // Refilled from the held rows for each run.
    ListRow row;
    std::string path;                                 // as UTF-8
    std::optional<std::int64_t> previous_best, gain;  // none for the level's first run
    bool three_digits;
};

// Shared by two columns, as the file stands in another place for people than in CSV, TSV and JSON.
void rec_file(Cell& cell, const Shown& run) { cell.set_name(name_to_utf8(run.row.rec_file)); }

// The value as a time text, or null.
void time_or_null(Cell& cell, const std::optional<std::int64_t>& value, bool three_digits) {
    if (value)
        cell.set_text(total_time_text(*value, three_digits));
    else
        cell.set_null();
}

// three_digits only picks the JSON keys of the last two columns; the time texts go by the flag in
// each run.
std::vector<ColumnOf<Shown>> history_columns(bool three_digits) {
    // The order here is the order in the output. A key may appear twice, as s_m and rec_file do,
    // provided that the two entries share no format; otherwise a JSON object would have the member
    // twice.
    return {
        {{lev_file_title, "lev_file"},
         [](Cell& cell, const Shown& run) { cell.set_name(name_to_utf8(level_text(run.row).text)); }},
        {{players_title, "s_m", for_people},
         [](Cell& cell, const Shown& run) { cell.set_text(players_text(run.row.players)); }},
        {{"players", "players", delimited | in_json},
         [](Cell& cell, const Shown& run) { cell.set_number(run.row.players); }},
        {{"date", "date", for_people},
         [](Cell& cell, const Shown& run) { cell.set_text(local_date_text(run.row.modified)); }},
        {{rec_file_title, "rec_file", delimited | in_json}, rec_file},
        {{"path", "path", delimited | in_json},
         [](Cell& cell, const Shown& run) { cell.set_name(run.path); }},
        {{"modified", "modified", delimited | in_json},
         [](Cell& cell, const Shown& run) { cell.set_text(utc_text(run.row.modified)); }},
        {{time_title, "time"}, [](Cell& cell, const Shown& run) { cell.set_text(time_text(run.row).text); }},
        {{"previous best", "previous_best", delimited | in_json},
         [](Cell& cell, const Shown& run) { time_or_null(cell, run.previous_best, run.three_digits); }},
        {{"gain", "gain"},
         [](Cell& cell, const Shown& run) { time_or_null(cell, run.gain, run.three_digits); }},
        {{rec_file_title, "rec_file", for_people}, rec_file},
        {{players_title, "s_m", in_json},
         [](Cell& cell, const Shown& run) { cell.set_text(players_text(run.row.players)); }},
        {{"internal level", "internal_level", in_json},
         [](Cell& cell, const Shown& run) { internal_level_cell(cell, run.row.internal); }},
        {{"time units", "time_units", in_json},
         [](Cell& cell, const Shown& run) { time_units_cell(cell, &run.row); }},
        {{"time ms", "time_ms", in_json},
         [](Cell& cell, const Shown& run) { time_product_cell(cell, &run.row, true); }},
        {{"time cs", "time_cs", in_json},
         [](Cell& cell, const Shown& run) { time_product_cell(cell, &run.row, false); }},
        {{"previous best", three_digits ? "previous_best_ms" : "previous_best_cs", in_json},
         [](Cell& cell, const Shown& run) { cell.set_number(run.previous_best); }},
        {{"gain", three_digits ? "gain_ms" : "gain_cs", in_json},
         [](Cell& cell, const Shown& run) { cell.set_number(run.gain); }},
    };
}

}  // namespace

void print_history(Output& out, Format format, const HeldRows& rows, const std::vector<LevelHistory>& history,
                   const std::function<std::string(std::size_t)>& path_of, bool three_digits) {
    // Pointers into history, level by level, which give each run the single index that print_rows
    // counts by. History must stay unchanged until the printing ends.
    std::vector<const Improvement*> runs;
    for (const LevelHistory& level : history)
        for (const Improvement& i : level.improvements) runs.push_back(&i);
    Columns<Shown> columns(history_columns(three_digits), format);
    // Made here and not through print_table, which wants all rows in a vector; this way only one
    // run is loaded at a time.
    const std::unique_ptr<TablePrinter> printer = make_table_printer(format, out, columns.heads());
    Shown run{};  // the few runs shown, each as the printers take a row
    // Set once, since the function below leaves it alone while it overwrites the other fields.
    run.three_digits = three_digits;
    // Runs twice for an index when the format is for people, once to measure and once to print,
    // and rebuilds the run from the same sources each time.
    print_rows(*printer, runs.size(), [&](std::size_t r) -> const Cells& {
        const Improvement& i = *runs[r];
        // Must come before the gain, which reads the time loaded here.
        rows.get(i.row, run.row);
        run.path = name_to_utf8(path_of(i.row).c_str());
        run.previous_best = i.previous_best;
        // How much the run took off the best before it: 4200 before and 4050 now give 150. A
        // level's first run has nothing to compare with and gets no gain.
        run.gain =
            i.previous_best ? std::optional<std::int64_t>(*i.previous_best - run.row.time) : std::nullopt;
        // Refers to the cells kept in columns, which the next call overwrites; print_rows is done
        // with them by then.
        return columns.cells(run);
    });
}
