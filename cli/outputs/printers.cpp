/*
 * Turns listing rows into text, CSV, TSV, JSON or an aligned table, and holds the text helpers
 * that these share. make_printer picks the printer; the caller then calls begin, print for each
 * row and end, in that order. Text, delimited and JSON rows go out as they come, while the table
 * holds its rows until end, because its column widths depend on all of them. Writes go through
 * Output, which remembers the first error, so a printer carries on after a failed write and the
 * caller finds out from flush.
 */
#include "cli/outputs/printers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <date/date.h>

#include "cli/local_time.h"
#include "cli/modes/held_rows.h"
#include "cli/outputs/json_writer.h"
#include "filesys/file_names.h"
#include "listing/row_order.h"
#include "listing/text_report.h"

void Output::put(const char* text) {
    // Only the first failure is kept, as later ones tend to be its consequences. An errno of 0
    // becomes EIO, because 0 in error stands for success.
    if (std::fputs(text, file) == EOF && error == 0) error = errno != 0 ? errno : EIO;
}

void Output::put(char c) {
    if (std::fputc(c, file) == EOF && error == 0) error = errno != 0 ? errno : EIO;
}

bool Output::flush() {
    // Buffered bytes may reach the file only here, so a full disk can first show at this point.
    // Call it after the last put and before relying on error.
    if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (std::ferror(file) && error == 0) error = EIO;
    return error == 0;
}

// A quote inside a quoted field is doubled: say "hi" becomes "say ""hi""", with the outer pair
// added around the whole.
std::string csv_field(const char* s) {
    if (!std::strpbrk(s, ",\"\r\n")) return s;
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"') out += '"';
        out += *s;
    }
    return out + '"';
}

std::string tsv_field(const char* s) {
    std::string out;
    for (; *s; ++s) {
        switch (*s) {
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += *s;
        }
    }
    return out;
}

// Separators go between fields and none after the last, so an empty field still holds its place.
// Each field is passed on as a C string and so ends at its first null character.
std::string delimited_line(Format format, const std::vector<std::string>& fields) {
    const bool csv = format == Format::Csv;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += csv ? ',' : '\t';
        line += csv ? csv_field(fields[i].c_str()) : tsv_field(fields[i].c_str());
    }
    return line + (csv ? "\r\n" : "\n");
}

std::string wrapped(const std::string& text, std::size_t used, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = used;
    bool line_empty = true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t length = end - start;
        // Both the joining space and the word must fit: at column 15 of width 20, a word of 4 ends
        // at 20 and stays, while one of 5 moves down. The line_empty test keeps an overlong word
        // from breaking again and again on a fresh line.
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
        // Steps over one space only. A second space in a row is then a word of length 0, so both
        // stay when they fall within a line.
        start = end + 1;
    }
    return out;
}

// text must have room for utc_text_room bytes, which are all written whatever the time.
void format_utc(std::int64_t seconds, char* text) {
    // Years outside 0 to 9999 do not fit the text's shape: such a time shows
    // as the nearest that does.
    constexpr date::sys_seconds first{date::sys_days{date::year{0} / 1 / 1}};
    constexpr date::sys_seconds last{date::sys_days{date::year{10000} / 1 / 1} - std::chrono::seconds{1}};
    const date::sys_seconds t = std::clamp(date::sys_seconds{std::chrono::seconds{seconds}}, first, last);
    // Floor keeps times before 1970 right: -1 second gives the day 1969-12-31 and 23:59:59, where
    // truncation would give day 0 and a negative remainder.
    const auto day = date::floor<date::days>(t);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<std::chrono::seconds> time{t - day};
    char wide[64];
    std::snprintf(wide, sizeof wide, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    // With the year clamped to four digits the text is exactly 20 characters, so the null lands
    // right after the Z.
    std::memcpy(text, wide, utc_text_room - 1);
    text[utc_text_room - 1] = '\0';
}

namespace {

// Prints each row at once, so it needs neither begin nor end, and it has no use for the folder.
class TextPrinter final : public RowPrinter {
public:
    explicit TextPrinter(Output& out) : out_(out) {}

    void print(const ListRow& row, const char*) override {
        char line[report_line_capacity + 1];
        format_report_line(line, row);
        out_.put(line);
        out_.put('\n');
    }

private:
    Output& out_;
};

// CSV and TSV: the four columns, then the file's; names as UTF-8, so that a
// spreadsheet shows them as JSON does.
class DelimitedPrinter final : public RowPrinter {
public:
    DelimitedPrinter(Format format, Output& out) : format_(format), out_(out) {}

    void begin() override {
        // Printed from begin, so a listing without rows still has its header. The order here must
        // match the fields in print.
        out_.put(delimited_line(format_, {"rec file", "lev file", "s/m", "time", "path", "modified", "size"})
                     .c_str());
    }

    void print(const ListRow& row, const char* folder) override {
        char modified[utc_text_room] = "";
        if (row.facts_known) format_utc(row.modified, modified);
        // Seven fields whether or not the file's facts are known, so the columns stay under their
        // titles. The folder is joined to the name before the conversion, with nothing put between
        // them.
        out_.put(delimited_line(format_, {name_to_utf8(row.rec_file), name_to_utf8(level_text(row).text),
                                          players_text(row.players), time_text(row).text,
                                          name_to_utf8((std::string(folder) + row.rec_file).c_str()),
                                          modified, row.facts_known ? std::to_string(row.size) : ""})
                     .c_str());
    }

private:
    Format format_;
    Output& out_;
};

// The four texts as shown, then the same facts typed, then the file's.
void json_row(std::string& out, const ListRow& row, const char* folder) {
    // The writer's default indent of 0 keeps the object on one line, and the order of the calls
    // below is the order of its members.
    JsonWriter object(out);
    object.begin_object();
    object.text("rec_file", name_to_utf8(row.rec_file));
    object.text("lev_file", name_to_utf8(level_text(row).text));
    object.text("s_m", players_text(row.players));
    object.text("time", time_text(row).text);
    // The braces make an int64 without narrowing, which selects the integer overload of number
    // over the double one.
    object.number("players", std::int64_t{row.players});
    internal_level_field(object, row.internal);
    object.boolean("finished", row.finished);
    time_fields(object, "", &row);
    object.text("path", name_to_utf8((std::string(folder) + row.rec_file).c_str()));
    // Both members are written either way, null without the facts, so a reader need not test
    // whether the keys exist.
    if (row.facts_known) {
        char modified[utc_text_room];
        format_utc(row.modified, modified);
        object.text("modified", modified);
        object.number("size", row.size);
    } else {
        object.null("modified");
        object.null("size");
    }
    object.end_object();
}

// One object a line, so that the array can be printed row by row.
class JsonPrinter final : public RowPrinter {
public:
    explicit JsonPrinter(Output& out) : out_(out) {}

    void print(const ListRow& row, const char* folder) override {
        // The separator goes before a row, since no row knows whether it is the last. The first
        // row opens the array instead, and assign drops the previous row's text.
        line_.assign(any_ ? ",\n  " : "[\n  ");
        json_row(line_, row, folder);
        out_.put(line_.c_str());
        any_ = true;
    }

    // any_ tells whether a row has already opened the array; without one, both brackets are
    // written here.
    void end() override { out_.put(any_ ? "\n]\n" : "[]\n"); }

private:
    Output& out_;
    std::string line_;  // reused: its room stays from row to row
    bool any_ = false;
};

// Columns a terminal gives a code point: none for a combining mark, two for
// the wide East Asian characters and emoji, one for the rest.
int columns_of(char32_t c) {
    // The combining diacritical marks, then the zero-width space, the joiners and the direction
    // marks.
    if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F)) return 0;
    // U+303F is left out because it is a narrow character in the middle of a wide range.
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The width of valid UTF-8 text as a terminal shows it, not its bytes.
std::size_t shown_width(std::string_view utf8) {
    // In pure ASCII a byte is a column, so the common case needs no decoding.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return utf8.size();
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload: for three bytes 0x7F >> 3 is 0x0F. So E4 B8 AD
        // gives 4, then 0x138, then 0x4E2D, which is two columns wide.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // The second test stops at the end of the text if its last sequence is cut short.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        width += static_cast<std::size_t>(columns_of(c));
        i += length;
    }
    return width;
}

// For people: the texts as UTF-8, each column as wide as its widest value,
// so that a long name never runs into the next column; --best's by level.
// The date is the file's, in local time, to the minute. The rows are held
// compactly and their cells made twice, to measure and to print: a table of
// a million runs is held in the room of its runs, not of its cells.
class TablePrinter final : public RowPrinter {
public:
    TablePrinter(Output& out, bool level_first) : out_(out), level_first_(level_first) {}

    void print(const ListRow& row, const char*) override {
        // The header counts toward the widths, once, before the first row is held.
        if (rows_.size() == 0) measure(header());
        rows_.add(row, 0);
        // Measured from the held copy, not from row, so that the widths come from the same data
        // that end prints.
        measure(cells(rows_[rows_.size() - 1]));
    }

    void end() override {
        if (rows_.size() == 0) return;
        std::string block;
        put_line(block, header());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            put_line(block, cells(rows_[i]));
            // Goes out in blocks of about 64 KiB, which saves calls without holding the whole
            // table as text. The test follows a whole line, so a block can run over by part of
            // one.
            if (block.size() >= 65536) {
                out_.put(block.c_str());
                block.clear();
            }
        }
        out_.put(block.c_str());
    }

private:
    static constexpr std::size_t columns = 5;
    using Cells = std::array<std::string, columns>;

    // The one place that decides the column order. The header and the rows both pass through it,
    // so titles and values cannot drift apart.
    Cells in_order(std::string rec, std::string lev, std::string s_m, std::string time,
                   std::string date) const {
        if (level_first_)
            return {std::move(lev), std::move(s_m), std::move(time), std::move(date), std::move(rec)};
        return {std::move(rec), std::move(lev), std::move(s_m), std::move(time), std::move(date)};
    }
    Cells header() const { return in_order("rec file", "lev file", "s/m", "time", "date"); }
    Cells cells(const HeldRow& row) const {
        return in_order(name_to_utf8(row.rec_file), name_to_utf8(level_text(row).text),
                        players_text(row.players), time_text(row).text,
                        row.facts_known ? local_date_text(row.modified) : "-");
    }
    void measure(const Cells& cells) {
        for (std::size_t c = 0; c < columns; ++c) widths_[c] = std::max(widths_[c], shown_width(cells[c]));
    }
    void put_line(std::string& text, const Cells& cells) const {
        for (std::size_t c = 0; c < columns; ++c) {
            text += cells[c];
            // The last column is not padded, so lines carry no trailing spaces.
            if (c + 1 == columns) break;
            // The sizes are unsigned: a cell wider than its measured column would wrap to a huge
            // count. Each line printed must therefore have been measured first, with the same
            // cells.
            text.append(widths_[c] - shown_width(cells[c]), ' ');
            text += "  ";
        }
        text += '\n';
    }

    Output& out_;
    bool level_first_;
    HeldRows rows_;
    std::size_t widths_[columns] = {};
};

}  // namespace

void AlignedTable::add_cell(std::string_view utf8) {
    // The column follows from the number of cells so far: with 3 columns, the cell added after 4
    // others goes to column 1. Cells must come row by row with none left out, and the table needs
    // at least one column.
    const std::size_t column = ends_.size() % right_.size();
    texts_ += utf8;
    ends_.push_back(texts_.size());
    cell_widths_.push_back(shown_width(utf8));
    // Grows during the first row only; from then on each column has its width.
    if (widths_.size() <= column) widths_.resize(column + 1);
    widths_[column] = std::max(widths_[column], cell_widths_.back());
}

void AlignedTable::line(std::size_t r, std::string& text) const {
    const std::size_t columns = right_.size();
    for (std::size_t c = 0; c < columns; ++c) {
        const std::size_t cell = r * columns + c;
        // A cell begins where the one before it ended, even across rows, so only the ends are
        // stored.
        const std::size_t start = cell == 0 ? 0 : ends_[cell - 1];
        const std::size_t pad = widths_[c] - cell_widths_[cell];
        // Right-aligned cells are padded in front, also in the last column. The padding behind a
        // left-aligned cell comes after the break, so the last one gets no trailing spaces.
        if (right_[c]) text.append(pad, ' ');
        text.append(texts_, start, ends_[cell] - start);
        if (c + 1 == columns) break;
        if (!right_[c]) text.append(pad, ' ');
        text += "  ";
    }
    text += '\n';
}

void AlignedTable::write(Output& out) const {
    std::string block;
    // The division leaves out an unfinished row: 7 cells in 3 columns print as 2 rows.
    const std::size_t rows = ends_.size() / right_.size();
    for (std::size_t r = 0; r < rows; ++r) {
        line(r, block);
        // The last row sends whatever is left, however short the block.
        if (block.size() >= 65536 || r + 1 == rows) {
            out.put(block.c_str());
            block.clear();
        }
    }
}

std::string AlignedTable::lines() const {
    std::string text;
    const std::size_t rows = ends_.size() / right_.size();
    for (std::size_t r = 0; r < rows; ++r) line(r, text);
    return text;
}

// Each row needs at least as many cells as right_aligned has entries; further cells are ignored.
std::string aligned_columns(const std::vector<std::vector<std::string>>& rows,
                            const std::vector<bool>& right_aligned) {
    AlignedTable table(right_aligned);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < right_aligned.size(); ++c) table.add_cell(row[c]);
    return table.lines();
}

std::unique_ptr<RowPrinter> make_printer(Format format, Output& out, bool level_first) {
    switch (format) {
        case Format::Csv:
        case Format::Tsv: return std::make_unique<DelimitedPrinter>(format, out);
        case Format::Json: return std::make_unique<JsonPrinter>(out);
        case Format::Table: return std::make_unique<TablePrinter>(out, level_first);
        // Text leaves the switch for the return below, which also serves a value outside the enum.
        // The printer keeps a reference to out, so out must outlive it.
        case Format::Text: break;
    }
    return std::make_unique<TextPrinter>(out);
}
