// cli/outputs/row_output: the listing's rows as each format prints them.
#pragma once

#include <memory>

#include "cli/outputs/columns.h"
#include "listing/list_row.h"

// A row as printed: the run, and the pattern's folder part (as read) that
// its file was found in.
struct ShownRow {
    const ListRow& row;
    const char* folder;
};

// The typed facts that every output gives beside a run's texts, null
// without a finished run (row null): the finish event's time in the rec
// file's units (null where it is no number), and the truncated thousandths
// or hundredths that the time texts are made from.
void time_units_cell(Cell& cell, const ListRow* row);
void time_product_cell(Cell& cell, const ListRow* row, bool three_digits);
// The internal level's number, or null for an external level.
void internal_level_cell(Cell& cell, int internal);

// text: each row as its stat.txt line ending in LF. The rest print the
// columns of row_columns: csv, tsv and json with each file's path,
// modification time and size as the read found them (ListOptions::file_facts)
// and the names as UTF-8, json with the same facts typed; the table with the
// four texts and the file's local date, the level first when level_first
// (--best).
class RowOutput {
public:
    RowOutput(Format format, Output& out, bool level_first);
    // Whether each row must be measured before the first is printed: then
    // the caller holds them and gives each twice.
    bool measures() const { return printer_ && printer_->measures(); }
    void measure(const ShownRow& row);
    void print(const ShownRow& row);
    // After the last row.
    void end();

private:
    Output& out_;
    Columns<ShownRow> columns_;
    std::unique_ptr<TablePrinter> printer_;  // null for text
};
