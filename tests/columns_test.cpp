#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/outputs/columns.h"
#include "cli/outputs/json_writer.h"
#include "cli/outputs/row_output.h"
#include "recfile/rec_summary.h"

namespace {

// A small table of every kind of cell: a name a field must quote or escape,
// a wide character, a right-aligned number, a null, a JSON-only boolean and
// a list of numbers.
struct Thing {
    const char* name;
    int count;
    bool known;
    std::vector<int> parts;
};

const std::vector<ColumnOf<Thing>> thing_columns = {
    {{"name", "name"}, [](Cell& cell, const Thing& t) { cell.set_text(t.name); }},
    {{"count", "count", everywhere, true}, [](Cell& cell, const Thing& t) { cell.set_number(t.count); }},
    {{"known", "known", in_json}, [](Cell& cell, const Thing& t) { cell.set_boolean(t.known); }},
    {{"parts", "parts", delimited | in_json},
     [](Cell& cell, const Thing& t) { cell.set_numbers(t.parts, " "); }},
    {{"note", "note"},
     [](Cell& cell, const Thing& t) {
         if (t.known)
             cell.set_text("seen");
         else
             cell.set_null();
     }},
};

const std::vector<Thing> things = {
    {"a,\"b\"\tc", 7, true, {1, 55}},
    {"\xe8\xb7\x91", 1234, false, {}},
};

std::string printed(Format format, const std::vector<Thing>& rows) {
    std::FILE* file = std::tmpfile();
    if (!file) return "no temporary file";
    Output out{file};
    Columns<Thing> columns(thing_columns, format);
    const std::unique_ptr<TablePrinter> printer = make_table_printer(format, out, columns.heads());
    print_rows(*printer, rows.size(), [&](std::size_t i) -> const Cells& { return columns.cells(rows[i]); });
    std::string text;
    if (!out.flush()) return "not written";
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

TEST(Columns, EachFormatShowsItsColumnsAndCells) {
    struct Case {
        Format format;
        const char* text;
    };
    const Case cases[] = {
        // For people: widths as a terminal shows them (the wide character
        // takes two), numbers to the right, null as "-", the last column unpadded.
        {Format::Table,
         "name     count  note\n"
         "a,\"b\"\tc      7  seen\n"
         "\xe8\xb7\x91        1234  -\n"},
        {Format::Csv,
         "name,count,parts,note\r\n"
         "\"a,\"\"b\"\"\tc\",7,1 55,seen\r\n"
         "\xe8\xb7\x91,1234,,\r\n"},
        {Format::Tsv,
         "name\tcount\tparts\tnote\n"
         "a,\"b\"\\tc\t7\t1 55\tseen\n"
         "\xe8\xb7\x91\t1234\t\t\n"},
        {Format::Json,
         "[\n"
         "  {\"name\":\"a,\\\"b\\\"\\tc\",\"count\":7,\"known\":true,\"parts\":[1,55],\"note\":\"seen\"},\n"
         "  {\"name\":\"\xe8\xb7\x91\",\"count\":1234,\"known\":false,\"parts\":[],\"note\":null}\n"
         "]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(printed(c.format, things), c.text);
    }
}

// Without a row, people are shown nothing at all; CSV and TSV still name
// their columns and JSON writes an empty array.
TEST(Columns, NoRowsIsNothingForPeopleAndAnEmptyTableElsewhere) {
    EXPECT_EQ(printed(Format::Table, {}), "");
    EXPECT_EQ(printed(Format::Text, {}), "");
    EXPECT_EQ(printed(Format::Csv, {}), "name,count,parts,note\r\n");
    EXPECT_EQ(printed(Format::Json, {}), "[]\n");
}

// A name that a spreadsheet would take as a formula is written with a quote
// before it in CSV and TSV, in quotes where CSV needs them; a number, even a
// negative one, the program's own texts (a negative time) and JSON's texts
// are as they are.
TEST(Columns, ANameThatBeginsAFormulaIsKeptText) {
    const std::vector<ColumnOf<Thing>> columns = {
        {{"name", "name"}, [](Cell& cell, const Thing& t) { cell.set_name(t.name); }},
        {{"count", "count"}, [](Cell& cell, const Thing& t) { cell.set_number(t.count); }},
        {{"gain", "gain"}, [](Cell& cell, const Thing&) { cell.set_text("-0:03.44"); }},
    };
    struct Case {
        const char* name;
        const char* csv;
        const char* tsv;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"http:evil\",\"x\").rec",
         "\"'=HYPERLINK(\"\"http:evil\"\",\"\"x\"\").rec\",-3,-0:03.44\r\n",
         "'=HYPERLINK(\"http:evil\",\"x\").rec\t-3\t-0:03.44\n"},
        {"+1.rec", "'+1.rec,-3,-0:03.44\r\n", "'+1.rec\t-3\t-0:03.44\n"},
        {"-2+3.rec", "'-2+3.rec,-3,-0:03.44\r\n", "'-2+3.rec\t-3\t-0:03.44\n"},
        {"@SUM(A1).rec", "'@SUM(A1).rec,-3,-0:03.44\r\n", "'@SUM(A1).rec\t-3\t-0:03.44\n"},
        {"\t=1.rec", "'\t=1.rec,-3,-0:03.44\r\n", "'\\t=1.rec\t-3\t-0:03.44\n"},
        {"\r=1.rec", "\"'\r=1.rec\",-3,-0:03.44\r\n", "'\\r=1.rec\t-3\t-0:03.44\n"},
        {"a=1.rec", "a=1.rec,-3,-0:03.44\r\n", "a=1.rec\t-3\t-0:03.44\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Thing thing{c.name, -3, true, {}};
        for (const Format format : {Format::Csv, Format::Tsv}) {
            Columns<Thing> chosen(columns, format);
            EXPECT_EQ(delimited_line(format, chosen.heads(), &chosen.cells(thing)),
                      format == Format::Csv ? c.csv : c.tsv);
        }
        Columns<Thing> json_columns(columns, Format::Json);
        std::string json;
        JsonWriter writer(json);
        json_object(writer, nullptr, json_columns.heads(), json_columns.cells(thing));
        EXPECT_EQ(nlohmann::json::parse(json)["name"], c.name);
    }
}

// The typed time cells of a finished run, of one whose time is no number,
// and of none.
TEST(Columns, TimeCellsAreNullWhereThereIsNoTime) {
    ListRow row;
    row.finished = true;
    row.finish_time = 26.208;
    const std::vector<Column> heads = {{"", "units"}, {"", "ms"}, {"", "cs"}};
    Cells cells(3);
    std::string written;
    JsonWriter json(written);
    json.begin_array();
    const auto put = [&](const ListRow* r) {
        time_units_cell(cells[0], r);
        time_product_cell(cells[1], r, true);
        time_product_cell(cells[2], r, false);
        json_object(json, nullptr, heads, cells);
    };
    put(&row);
    row.finish_time = std::numeric_limits<double>::infinity();
    put(&row);
    put(nullptr);
    json.end_array();
    EXPECT_EQ(written, "[{\"units\":26.208,\"ms\":59999,\"cs\":6000},{\"units\":null,\"ms\":" +
                           std::to_string(time_product(row.finish_time, true)) +
                           ",\"cs\":" + std::to_string(time_product(row.finish_time, false)) +
                           "},{\"units\":null,\"ms\":null,\"cs\":null}]");
}

}  // namespace
