// cli/outputs/columns: every output of the command line is a table. A column
// has a title (for people, CSV and TSV), a JSON key and the formats that show
// it; a row is a cell a column, its text and the same value typed. One
// printer per format writes any such table, so that a column cannot be in
// one format and forgotten in another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/outputs/output.h"

struct Cell {
    enum class Type : std::uint8_t { text, number, real, boolean, null, numbers };
    Type type = Type::null;
    std::string text;   // as people, CSV and TSV read it (UTF-8); unused for null
    bool name = false;  // a text from the disk or the user, not the program's own
    std::int64_t number = 0;
    double real = 0;
    std::vector<std::int64_t> numbers;  // JSON's array; text holds them for the rest

    void set_text(std::string_view utf8);
    // A name: a spreadsheet must never take it as a formula.
    void set_name(std::string_view utf8);
    // The number's text is its digits unless shown is given.
    void set_number(std::int64_t value);
    void set_number(std::int64_t value, std::string_view shown);
    // The value, or null where there is none.
    void set_number(const std::optional<std::int64_t>& value);
    void set_real(double value);  // JSON alone shows it
    void set_real(double value, std::string_view shown);
    void set_boolean(bool value);
    // Nothing to show: "-" for people, an empty field in CSV and TSV, null in JSON.
    void set_null() { type = Type::null; }
    void set_numbers(const std::vector<int>& values, const char* separator);
};
using Cells = std::vector<Cell>;

// Which formats show a column.
enum Shows : std::uint8_t {
    for_people = 1,  // text and table
    delimited = 2,   // CSV and TSV
    in_json = 4,
    everywhere = for_people | delimited | in_json,
};

struct Column {
    const char* title;  // for people, CSV and TSV
    const char* key;    // JSON's member
    std::uint8_t shows = everywhere;
    bool right_aligned = false;  // for people
};

// A column and how a Row makes its cell.
template <class Row>
struct ColumnOf {
    Column head;
    std::function<void(Cell&, const Row&)> cell;
};

// The columns that one format shows, and each row's cells for them alone:
// a format's rows cost only what it shows.
template <class Row>
class Columns {
public:
    Columns(const std::vector<ColumnOf<Row>>& all, Format format) {
        const std::uint8_t shown = format == Format::Json                           ? in_json
                                   : format == Format::Csv || format == Format::Tsv ? delimited
                                                                                    : for_people;
        for (const ColumnOf<Row>& column : all) {
            if ((column.head.shows & shown) == 0) continue;
            chosen_.push_back(column);
            heads_.push_back(column.head);
        }
        cells_.resize(chosen_.size());
    }
    const std::vector<Column>& heads() const { return heads_; }
    // row's cells, valid until the next call.
    const Cells& cells(const Row& row) {
        for (std::size_t c = 0; c < chosen_.size(); ++c) chosen_[c].cell(cells_[c], row);
        return cells_;
    }

private:
    std::vector<ColumnOf<Row>> chosen_;
    std::vector<Column> heads_;
    Cells cells_;  // reused: their texts' room stays from row to row
};

// Writes a table's rows as they come. A printer for people aligns its
// columns to their widest cell, so it sees every row twice: each measured
// first, then each printed.
class TablePrinter {
public:
    virtual ~TablePrinter() = default;
    virtual bool measures() const { return false; }
    virtual void measure(const Cells&) {}
    virtual void row(const Cells& cells) = 0;
    // After the last row.
    virtual void end() {}
};

// The printer of format over heads, which the cells follow:
// - text and table, for people: a line of titles and a line a row, each
//   column as wide as its widest cell (as a terminal shows UTF-8), two
//   spaces apart; nothing at all without a row;
// - CSV (RFC 4180, lines ending in CR LF) and TSV (tabs, CRs and LFs written
//   as \t, \r and \n): the titles, then a line a row;
// - JSON: an array of objects, one a line.
// On a terminal (out.terminal) a text with a control character is shown
// quoted (shown_text), but in JSON, whose texts escape it; in CSV and TSV a
// name that begins as a formula does (=, +, -, @, a tab, a CR) has a quote
// before it, so that a spreadsheet keeps it text.
std::unique_ptr<TablePrinter> make_table_printer(Format format, Output& out, std::vector<Column> heads);

// count rows by their index, twice where printer measures, then the end.
void print_rows(TablePrinter& printer, std::size_t count,
                const std::function<const Cells&(std::size_t)>& row);

// Every row of rows in format, as the columns show them.
template <class Row>
void print_table(Output& out, Format format, Columns<Row>& columns, const std::vector<Row>& rows) {
    const std::unique_ptr<TablePrinter> printer = make_table_printer(format, out, columns.heads());
    print_rows(*printer, rows.size(), [&](std::size_t i) -> const Cells& { return columns.cells(rows[i]); });
}

// One CSV (ending in CR LF) or TSV (ending in LF) line of the cells' texts,
// or of the heads' titles without cells.
std::string delimited_line(Format format, const std::vector<Column>& heads, const Cells* cells);

class JsonWriter;
// One object of the cells, as the heads' keys.
void json_object(JsonWriter& json, const char* key, const std::vector<Column>& heads, const Cells& cells);
