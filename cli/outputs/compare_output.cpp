#include "cli/outputs/compare_output.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/modes/summary.h"
#include "cli/outputs/columns.h"
#include "cli/outputs/json_writer.h"
#include "cli/outputs/row_output.h"
#include "filesys/file_names.h"

namespace {

// One line of a comparison: a level's, or a player count's totals.
struct Compared {
    const LevelStats* level;  // null for totals
    int players;
    int levels;  // the totals': over how many
    std::vector<std::optional<std::int64_t>> times;
    Ahead ahead;
};

// The columns of a comparison: each side's are made from its index, so they
// are built here rather than listed as ColumnOf's.
struct ComparedColumns {
    std::vector<Column> heads;
    std::vector<std::function<void(Cell&, const Compared&)>> cells;
    std::vector<std::string> keys;  // the sides' typed keys, which heads point into

    void add(Column head, std::function<void(Cell&, const Compared&)> cell, std::uint8_t shown) {
        if ((head.shows & shown) == 0) return;
        heads.push_back(head);
        cells.push_back(std::move(cell));
    }
    const Cells& of(const Compared& line, Cells& room) const {
        room.resize(cells.size());
        for (std::size_t c = 0; c < cells.size(); ++c) cells[c](room[c], line);
        return room;
    }
};

std::uint8_t shown_in(Format format) {
    return format == Format::Json                           ? in_json
           : format == Format::Csv || format == Format::Tsv ? delimited
                                                            : for_people;
}

void time_cell(Cell& cell, const std::optional<std::int64_t>& value, bool three_digits, bool total) {
    if (!value)
        cell.set_null();
    else if (total)
        cell.set_text(total_time_text(*value, three_digits));
    else
        cell.set_text(time_text(true, static_cast<std::int32_t>(*value), three_digits).text);
}

// The columns of the levels (totals false) or of the totals, for format.
ComparedColumns compared_columns(const Comparison& comparison, Format format, bool three_digits,
                                 bool totals) {
    const std::uint8_t shown = shown_in(format);
    const char* const unit = three_digits ? "_ms" : "_cs";
    ComparedColumns columns;
    columns.keys.reserve(comparison.sides.size());
    for (const std::string& side : comparison.sides) columns.keys.push_back(side + unit);
    if (totals) {
        columns.add(
            {players_title, "s_m"},
            [](Cell& cell, const Compared& c) { cell.set_text(players_text(c.players)); }, shown);
        columns.add(
            {"levels all finished", "levels"},
            [](Cell& cell, const Compared& c) { cell.set_number(c.levels); }, shown);
    } else {
        columns.add(
            {lev_file_title, "lev_file"},
            [](Cell& cell, const Compared& c) { cell.set_name(name_to_utf8(level_text(*c.level).text)); },
            shown);
        columns.add(
            {"players", "players", in_json},
            [](Cell& cell, const Compared& c) { cell.set_number(c.players); }, shown);
        columns.add(
            {players_title, "s_m"},
            [](Cell& cell, const Compared& c) { cell.set_text(players_text(c.players)); }, shown);
        columns.add(
            {"internal level", "internal_level", in_json},
            [](Cell& cell, const Compared& c) { internal_level_cell(cell, c.level->internal); }, shown);
    }
    for (std::size_t side = 0; side < comparison.sides.size(); ++side) {
        columns.add(
            {comparison.sides[side].c_str(), comparison.sides[side].c_str()},
            [side, three_digits, totals](Cell& cell, const Compared& c) {
                time_cell(cell, c.times[side], three_digits, totals);
            },
            shown);
        columns.add(
            {comparison.sides[side].c_str(), columns.keys[side].c_str(), in_json},
            [side](Cell& cell, const Compared& c) {
                if (c.times[side])
                    cell.set_number(*c.times[side]);
                else
                    cell.set_null();
            },
            shown);
    }
    columns.add(
        {"ahead", "ahead"},
        [&comparison](Cell& cell, const Compared& c) {
            if (c.ahead.side)
                cell.set_name(comparison.sides[*c.ahead.side]);
            else
                cell.set_null();
        },
        shown);
    columns.add(
        {"by", "lead"},
        [three_digits](Cell& cell, const Compared& c) { time_cell(cell, c.ahead.lead, three_digits, true); },
        shown);
    columns.add(
        {"by", three_digits ? "lead_ms" : "lead_cs", in_json},
        [](Cell& cell, const Compared& c) {
            if (c.ahead.lead)
                cell.set_number(*c.ahead.lead);
            else
                cell.set_null();
        },
        shown);
    return columns;
}

}  // namespace

void print_comparison(Output& out, Format format, const Comparison& comparison, bool three_digits) {
    std::vector<Compared> levels, totals;
    const std::vector<LevelStats>& groups = comparison.levels.groups();
    for (const std::size_t g : comparison.levels.level_order()) {
        std::vector<std::optional<std::int64_t>> times(comparison.bests[g].begin(),
                                                       comparison.bests[g].end());
        const Ahead ahead = ahead_of(times);
        levels.push_back({&groups[g], groups[g].players, 1, std::move(times), ahead});
    }
    for (const ComparedTotal& total : compared_totals(comparison))
        totals.push_back({nullptr, total.players, total.levels, total.totals, ahead_of(total.totals)});
    const ComparedColumns level_columns = compared_columns(comparison, format, three_digits, false);
    const ComparedColumns total_columns = compared_columns(comparison, format, three_digits, true);
    Cells room;
    if (format == Format::Json) {
        std::string text;
        JsonWriter json(text, 2);
        json.begin_object();
        json.begin_array("sides");
        for (const std::string& side : comparison.sides) json.text(nullptr, name_to_utf8(side.c_str()));
        json.end_array();
        json.begin_array("levels");
        for (const Compared& c : levels)
            json_object(json, nullptr, level_columns.heads, level_columns.of(c, room));
        json.end_array();
        json.begin_array("totals");
        for (const Compared& c : totals)
            json_object(json, nullptr, total_columns.heads, total_columns.of(c, room));
        json.end_array();
        json.end_object();
        return out.put(text + "\n");
    }
    const auto print_table = [&out, format, &room](const ComparedColumns& columns,
                                                   const std::vector<Compared>& rows) {
        const std::unique_ptr<TablePrinter> printer = make_table_printer(format, out, columns.heads);
        print_rows(*printer, rows.size(),
                   [&](std::size_t i) -> const Cells& { return columns.of(rows[i], room); });
    };
    print_table(level_columns, levels);
    const bool delimited_format = format == Format::Csv || format == Format::Tsv;
    if (!delimited_format && totals.empty()) return;
    out.put(format == Format::Csv ? "\r\n" : "\n");
    print_table(total_columns, totals);
}
