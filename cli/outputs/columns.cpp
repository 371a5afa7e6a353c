/*
 * Turns typed cells into printed tables. The Cell setters keep a typed value and its display text
 * in step; make_table_printer picks a printer for the format, and print_rows drives it: an
 * optional measuring pass, then the rows, then end. JSON reads mostly the typed values through
 * json_object, while CSV, TSV and the aligned tables read the texts. Cells are refilled from row
 * to row, so what a setter leaves untouched is still there from the row before, and the type
 * decides what may be read.
 */
#include "cli/outputs/columns.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "cli/outputs/json_writer.h"
#include "cli/outputs/shown_text.h"

// Clears the name flag as well, since a reused cell may have held a name in the row before.
void Cell::set_text(std::string_view utf8) {
    type = Type::text;
    text.assign(utf8);
    name = false;
}

// The flag goes up after set_text, which lowers it.
void Cell::set_name(std::string_view utf8) {
    set_text(utf8);
    name = true;
}

void Cell::set_number(std::int64_t value) {
    type = Type::number;
    number = value;
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars has room for every
    // int64; it writes no terminator, hence the length from its end pointer.
    char digits[24];
    text.assign(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Text and value may differ here: people, CSV and TSV read shown, JSON the number.
void Cell::set_number(std::int64_t value, std::string_view shown) {
    type = Type::number;
    number = value;
    text.assign(shown);
}

void Cell::set_number(const std::optional<std::int64_t>& value) {
    if (value)
        set_number(*value);
    else
        set_null();
}

// The emptied text keeps a reused cell from showing its former one; CSV and TSV then get an empty
// field.
void Cell::set_real(double value) {
    type = Type::real;
    real = value;
    text.clear();
}

void Cell::set_real(double value, std::string_view shown) {
    type = Type::real;
    real = value;
    text.assign(shown);
}

// The value travels in number as 1 or 0, which json_object turns back into a boolean.
void Cell::set_boolean(bool value) {
    type = Type::boolean;
    number = value ? 1 : 0;
    text.assign(value ? "true" : "false");
}

// The separator goes in front of each value but the first, told by the text still being empty: 3
// and 5 with "," give "3,5". No values give an empty text, and an empty array in JSON.
void Cell::set_numbers(const std::vector<int>& values, const char* separator) {
    type = Type::numbers;
    numbers.assign(values.begin(), values.end());
    text.clear();
    for (const int value : values) text += (text.empty() ? "" : separator) + std::to_string(value);
}

namespace {

// Columns a terminal gives a code point: none for a combining mark, two for
// the wide East Asian characters and emoji, one for the rest.
int columns_of(char32_t c) {
    if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F)) return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The width of valid UTF-8 text as a terminal shows it, not its bytes.
std::size_t shown_width(std::string_view utf8) {
    // Pure ASCII needs no decoding: a byte is a column.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return utf8.size();
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone tells the length, which relies on the text being valid UTF-8.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. E4 B8 AD gives 4, then 0x138, then 0x4E2D, which is wide and adds 2.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // The second bound stops a sequence cut off at the end from reading past the text.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        width += static_cast<std::size_t>(columns_of(c));
        i += length;
    }
    return width;
}

// A cell's text as people are shown it: null as "-", and on a terminal a
// text with controls quoted (into room).
std::string_view people_text(const Output& out, const Cell& cell, std::string& room) {
    // Tested before the text is looked at, as set_null leaves the old text in place.
    if (cell.type == Cell::Type::null) return "-";
    if (!out.terminal || cell.type != Cell::Type::text || !has_controls(cell.text)) return cell.text;
    // The returned view points into room, so it holds until the next call with the same room;
    // otherwise it points into the cell.
    room = shell_quoted(cell.text);
    return room;
}

// For people: the widths are measured over the titles and every row; the
// lines go out a block at a time.
class PeoplePrinter final : public TablePrinter {
public:
    // The parameter has been moved from by the time the body runs, so the body reads heads_.
    // Widths start at the titles' and only grow from there.
    PeoplePrinter(Output& out, std::vector<Column> heads) : out_(out), heads_(std::move(heads)) {
        widths_.resize(heads_.size());
        for (std::size_t c = 0; c < heads_.size(); ++c) widths_[c] = shown_width(heads_[c].title);
    }

    bool measures() const override { return true; }
    // Measures the same people_text that row prints, quoting included, so that the widths fit what
    // is put out.
    void measure(const Cells& cells) override {
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths_[c] = std::max(widths_[c], shown_width(people_text(out_, cells[c], room_)));
    }

    void row(const Cells& cells) override {
        // Titles wait for the first row, which is how a table without rows prints nothing.
        if (!any_) {
            for (std::size_t c = 0; c < heads_.size(); ++c) put_cell(c, heads_[c].title);
            any_ = true;
        }
        for (std::size_t c = 0; c < cells.size(); ++c) put_cell(c, people_text(out_, cells[c], room_));
        // Passes the text on once 64 KiB have gathered, so a long table is not held whole; end
        // puts out the remainder.
        if (block_.size() >= 65536) {
            out_.put(block_);
            block_.clear();
        }
    }

    void end() override { out_.put(block_); }

private:
    void put_cell(std::size_t c, std::string_view text) {
        // Unsigned, so the text must not be wider than its column: a row that was never measured
        // could wrap this to a huge padding.
        const std::size_t pad = widths_[c] - shown_width(text);
        const bool last = c + 1 == heads_.size();
        if (heads_[c].right_aligned) block_.append(pad, ' ');
        block_ += text;
        // The last column gets no padding after it, so left-aligned lines carry no trailing
        // spaces. In a column 5 wide, "ab" becomes "ab" and three spaces, then the two-space gap;
        // right-aligned, the three spaces come first.
        if (last) {
            block_ += '\n';
            return;
        }
        if (!heads_[c].right_aligned) block_.append(pad, ' ');
        block_ += "  ";
    }

    Output& out_;
    std::vector<Column> heads_;
    std::vector<std::size_t> widths_;
    std::string block_;
    std::string room_;  // a quoted cell's
    bool any_ = false;
};

// RFC 4180: s as it is, or quoted when it holds a comma, a quote or a line break.
void put_csv_field(std::string& line, std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += s;
        return;
    }
    line += '"';
    for (const char c : s) {
        // A quote inside a quoted field is doubled: a"b is written as "a""b".
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// s with each tab, CR and LF written as \t, \r and \n, so that it stays one field.
void put_tsv_field(std::string& line, std::string_view s) {
    for (const char c : s) {
        switch (c) {
            case '\t': line += "\\t"; break;
            case '\r': line += "\\r"; break;
            case '\n': line += "\\n"; break;
            default: line += c;
        }
    }
}

// CSV and TSV rows, each put out as it comes, with no measuring pass.
class DelimitedPrinter final : public TablePrinter {
public:
    DelimitedPrinter(Format format, Output& out, std::vector<Column> heads)
        : format_(format), out_(out), heads_(std::move(heads)) {
        // Null cells ask for the titles. They go out on construction, so a table without rows
        // still has its title line.
        out_.put(delimited_line(format_, heads_, nullptr));
    }
    void row(const Cells& cells) override {
        if (!out_.terminal) return out_.put(delimited_line(format_, heads_, &cells));
        // The caller's cells are const, so the quoting is done on a copy. It comes before
        // delimited_line, whose formula check and field quoting then see the quoted text.
        shown_ = cells;
        for (Cell& cell : shown_)
            if (cell.type == Cell::Type::text && has_controls(cell.text)) cell.text = shell_quoted(cell.text);
        out_.put(delimited_line(format_, heads_, &shown_));
    }

private:
    Format format_;
    Output& out_;
    std::vector<Column> heads_;
    Cells shown_;  // a row's cells as a terminal is shown them
};

// One object a line, so that the array can be printed row by row.
class JsonPrinter final : public TablePrinter {
public:
    JsonPrinter(Output& out, std::vector<Column> heads) : out_(out), heads_(std::move(heads)) {}

    void row(const Cells& cells) override {
        // The separator leads each object instead of following it, so no row needs to know whether
        // it is the last. Two rows give "[", a line for each object with a comma after the first,
        // and "]" from end.
        line_.assign(any_ ? ",\n  " : "[\n  ");
        JsonWriter json(line_);
        json_object(json, nullptr, heads_, cells);
        out_.put(line_);
        any_ = true;
    }
    // Without a row the opening bracket was never written, so both brackets come from here.
    void end() override { out_.put(any_ ? "\n]\n" : "[]\n"); }

private:
    Output& out_;
    std::vector<Column> heads_;
    std::string line_;  // reused: its room stays from row to row
    bool any_ = false;
};

}  // namespace

// Cells are matched to heads by index without a check, so there must be at least as many cells as
// heads.
std::string delimited_line(Format format, const std::vector<Column>& heads, const Cells* cells) {
    const bool csv = format == Format::Csv;
    std::string line;
    for (std::size_t c = 0; c < heads.size(); ++c) {
        if (c > 0) line += csv ? ',' : '\t';
        std::string_view text = heads[c].title;
        // Declared outside the branch because text may point into it until the field is written
        // below.
        std::string guarded;
        if (cells) {
            const Cell& cell = (*cells)[c];
            // A null's text may be left from an earlier row, so it is replaced by an empty field.
            text = cell.type == Cell::Type::null ? std::string_view() : std::string_view(cell.text);
            // A spreadsheet takes a name so begun as a formula: a quote before
            // it keeps it text (OWASP's advice on CSV injection).
            if (cell.type == Cell::Type::text && cell.name && !text.empty() &&
                std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
                // The name =1+1 becomes '=1+1. A number such as -5 is no name and keeps its minus
                // sign as the first character.
                guarded = "'" + std::string(text);
                text = guarded;
            }
        }
        if (csv)
            put_csv_field(line, text);
        else
            put_tsv_field(line, text);
    }
    return line + (csv ? "\r\n" : "\n");
}

// Works from the typed values, so a number given a shown text still comes out as a plain number.
// Cells follow heads by index, as in delimited_line.
void json_object(JsonWriter& json, const char* key, const std::vector<Column>& heads, const Cells& cells) {
    json.begin_object(key);
    for (std::size_t c = 0; c < heads.size(); ++c) {
        const Cell& cell = cells[c];
        const char* name = heads[c].key;
        switch (cell.type) {
            case Cell::Type::text: json.text(name, cell.text); break;
            case Cell::Type::number: json.number(name, cell.number); break;
            case Cell::Type::real: json.number(name, cell.real); break;
            case Cell::Type::boolean: json.boolean(name, cell.number != 0); break;
            case Cell::Type::null: json.null(name); break;
            case Cell::Type::numbers:
                json.begin_array(name);
                // Array elements have no key, hence the null.
                for (const std::int64_t n : cell.numbers) json.number(nullptr, n);
                json.end_array();
                break;
        }
    }
    json.end_object();
}

// The printer keeps a reference to out, which must outlive it. For CSV and TSV, making the printer
// already writes the titles.
std::unique_ptr<TablePrinter> make_table_printer(Format format, Output& out, std::vector<Column> heads) {
    switch (format) {
        case Format::Csv:
        case Format::Tsv: return std::make_unique<DelimitedPrinter>(format, out, std::move(heads));
        case Format::Json: return std::make_unique<JsonPrinter>(out, std::move(heads));
        case Format::Text:
        case Format::Table: break;
    }
    return std::make_unique<PeoplePrinter>(out, std::move(heads));
}

// For a printer that measures, row is called twice for an index and has to give the same cells
// both times, or the widths no longer fit. Each result is used up before the next call, so row may
// return one buffer that it refills.
void print_rows(TablePrinter& printer, std::size_t count,
                const std::function<const Cells&(std::size_t)>& row) {
    if (printer.measures())
        for (std::size_t i = 0; i < count; ++i) printer.measure(row(i));
    for (std::size_t i = 0; i < count; ++i) printer.row(row(i));
    printer.end();
}
