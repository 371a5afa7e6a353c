// cli/outputs/printers: the listing's output formats, a printer each, that write the
// rows to a stream as they are given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/listing.h"

enum class Format : int { Text, Csv, Json, Table, Tsv };

// Where a printer writes: a stream, and why its first write failed (errno; 0
// while none has).
struct Output {
    std::FILE* file;
    int error = 0;

    void put(const char* text);
    void put(char c);
    // Flushes; true when every write so far succeeded.
    bool flush();
};

class RowPrinter {
public:
    virtual ~RowPrinter() = default;
    virtual void begin() {}
    // folder: the pattern's folder part, as read, that row's file was found in.
    virtual void print(const ListRow& row, const char* folder) = 0;
    virtual void end() {}
};

// text: each row as its stat.txt line ending in LF; csv: a header and RFC 4180
// lines; tsv: a header and the fields separated by tabs; json: one array of
// objects, the texts and the same facts typed. csv, tsv and json also give
// each file's path, modification time and size, as the read found them
// (ListOptions::file_facts), and the names as UTF-8. table: a header and the
// four columns and the file's local date aligned to their widest value,
// printed at the end, the level first when level_first (--best); nothing at
// all without a row.
std::unique_ptr<RowPrinter> make_printer(Format format, Output& out, bool level_first);

// RFC 4180: s as it is, or quoted when it holds a comma, a quote or a line break.
std::string csv_field(const char* s);

// s with each tab, CR and LF written as \t, \r and \n, so that it stays one field.
std::string tsv_field(const char* s);

// One line of Csv (RFC 4180, ending in CR LF) or Tsv (ending in LF) fields.
std::string delimited_line(Format format, const std::vector<std::string>& fields);

// A table for people: each column as wide as its widest cell (counted in
// the columns a terminal gives the UTF-8 text), two spaces apart, the columns
// in right_aligned to the right; each line ending in LF. Built a cell at a
// time, row after row, into one buffer, each cell measured once: a table of
// a year of runs is a hundred thousand rows.
class AlignedTable {
public:
    explicit AlignedTable(std::vector<bool> right_aligned) : right_(std::move(right_aligned)) {}
    void add_cell(std::string_view utf8);
    bool empty() const { return ends_.empty(); }
    // The lines, to out a block at a time, or as one text.
    void write(Output& out) const;
    std::string lines() const;

private:
    // Appends row r's line to text.
    void line(std::size_t r, std::string& text) const;

    std::vector<bool> right_;
    std::string texts_;                     // the cells one after the other
    std::vector<std::size_t> ends_;         // where each cell ends in texts_
    std::vector<std::size_t> cell_widths_;  // each cell's
    std::vector<std::size_t> widths_;       // each column's
};

// The lines of rows as an AlignedTable gives them.
std::string aligned_columns(const std::vector<std::vector<std::string>>& rows,
                            const std::vector<bool>& right_aligned);

// The words of text, each on the line it fits on within width columns, the
// lines after the first indented; the first begins at column used. A word
// longer than a line stands on a line of its own. No LF at the end.
std::string wrapped(const std::string& text, std::size_t used, std::size_t indent, std::size_t width);

// "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970-01-01 UTC, into text (21 bytes).
constexpr int utc_text_room = 21;
void format_utc(std::int64_t seconds, char* text);
