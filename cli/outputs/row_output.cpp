/*
 * Prints listing rows as report lines, or in the other formats as cells handed to a table printer.
 * row_columns is the one list of columns, each entry pairing its titles, and where needed the
 * formats it shows in, with a function that fills a cell from a row. If measures() is true, the
 * caller passes the rows to measure before printing the first; end comes after the last.
 */
#include "cli/outputs/row_output.h"

#include <cmath>
#include <string>
#include <vector>

#include "cli/local_time.h"
#include "cli/outputs/shown_text.h"
#include "filesys/file_names.h"
#include "listing/text_report.h"

void time_units_cell(Cell& cell, const ListRow* row) {
    // The row is tested before it is read, so null is allowed. An infinity or NaN becomes null
    // too, as JSON has no way to write either.
    if (row && row->finished && std::isfinite(row->finish_time))
        cell.set_real(row->finish_time);
    else
        cell.set_null();
}

void time_product_cell(Cell& cell, const ListRow* row, bool three_digits) {
    if (row && row->finished)
        cell.set_number(time_product(row->finish_time, three_digits));
    else
        cell.set_null();
}

void internal_level_cell(Cell& cell, int internal) {
    if (internal != 0)
        cell.set_number(internal);
    else
        cell.set_null();
}

namespace {

using RowColumn = ColumnOf<ShownRow>;

// A named function, because two entries of row_columns share it.
void rec_file(Cell& cell, const ShownRow& r) { cell.set_name(name_to_utf8(r.row.rec_file)); }

// With level_first the file name's entry is split in two: this first one for the delimited formats
// and JSON, and one added at the end for people. Each format thus shows the name once, and
// level_first changes the order only in output for people.
std::vector<RowColumn> row_columns(bool level_first) {
    std::vector<RowColumn> columns = {
        {{rec_file_title, "rec_file", level_first ? Shows{delimited | in_json} : everywhere}, rec_file},
        {{lev_file_title, "lev_file"},
         [](Cell& cell, const ShownRow& r) { cell.set_name(name_to_utf8(level_text(r.row).text)); }},
        {{players_title, "s_m"},
         [](Cell& cell, const ShownRow& r) { cell.set_text(players_text(r.row.players)); }},
        {{time_title, "time"}, [](Cell& cell, const ShownRow& r) { cell.set_text(time_text(r.row).text); }},
        {{"players", "players", in_json},
         [](Cell& cell, const ShownRow& r) { cell.set_number(r.row.players); }},
        {{"internal level", "internal_level", in_json},
         [](Cell& cell, const ShownRow& r) { internal_level_cell(cell, r.row.internal); }},
        {{"finished", "finished", in_json},
         [](Cell& cell, const ShownRow& r) { cell.set_boolean(r.row.finished); }},
        {{"time units", "time_units", in_json},
         [](Cell& cell, const ShownRow& r) { time_units_cell(cell, &r.row); }},
        {{"time ms", "time_ms", in_json},
         [](Cell& cell, const ShownRow& r) { time_product_cell(cell, &r.row, true); }},
        {{"time cs", "time_cs", in_json},
         [](Cell& cell, const ShownRow& r) { time_product_cell(cell, &r.row, false); }},
        {{"path", "path", delimited | in_json},
         [](Cell& cell, const ShownRow& r) {
             // Nothing is put between the two, so the folder must bring its own separator.
             cell.set_name(name_to_utf8((std::string(r.folder) + r.row.rec_file).c_str()));
         }},
        {{"modified", "modified", delimited | in_json},
         [](Cell& cell, const ShownRow& r) {
             if (r.row.facts_known)
                 cell.set_text(utc_text(r.row.modified));
             else
                 cell.set_null();
         }},
        {{"size", "size", delimited | in_json},
         [](Cell& cell, const ShownRow& r) {
             if (r.row.facts_known)
                 cell.set_number(r.row.size);
             else
                 cell.set_null();
         }},
        {{"date", "date", for_people},
         [](Cell& cell, const ShownRow& r) {
             if (r.row.facts_known)
                 cell.set_text(local_date_text(r.row.modified));
             else
                 cell.set_null();
         }},
    };
    if (level_first) columns.push_back({{rec_file_title, "rec_file", for_people}, rec_file});
    return columns;
}

}  // namespace

RowOutput::RowOutput(Format format, Output& out, bool level_first)
    : out_(out), columns_(row_columns(level_first), format) {
    // For text printer_ stays null, which is what the other methods test. columns_ is built by
    // then, so its heads are ready.
    if (format != Format::Text) printer_ = make_table_printer(format, out, columns_.heads());
}

void RowOutput::measure(const ShownRow& row) {
    if (printer_) printer_->measure(columns_.cells(row));
}

void RowOutput::print(const ShownRow& row) {
    if (printer_) return printer_->row(columns_.cells(row));
    char line[report_line_capacity + 1];
    const LevelText level = level_text(row.row);
    // Only a terminal gets the quoted names; a file or pipe gets the report line unaltered.
    if (out_.terminal && (has_controls(row.row.rec_file) || has_controls(level.text))) {
        // The names quoted, so longer than stat.txt's line can be.
        const std::string rec = shell_quoted(row.row.rec_file), lev = shell_quoted(level.text);
        // Room for both quoted names plus a whole plain line. The resize then cuts the string to
        // the length that was written.
        std::string quoted(rec.size() + lev.size() + sizeof line, '\0');
        quoted.resize(static_cast<std::size_t>(
            format_report_line(quoted.data(), quoted.size(), rec.c_str(), lev.c_str(), row.row)));
        return out_.put(quoted + '\n');
    }
    format_report_line(line, row.row);
    out_.put(line);
    out_.put('\n');
}

void RowOutput::end() {
    if (printer_) printer_->end();
}
