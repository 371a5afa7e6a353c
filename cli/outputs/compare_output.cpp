/*
 * Prints a comparison as two tables, the levels and then the totals, which share one row type and
 * one column builder. print_comparison first turns the groups and totals into rows with the side
 * ahead worked out, then builds the two column sets. JSON puts both tables into a single document,
 * while the other formats print them one after the other. The columns point into the comparison
 * and a local list of keys, so both must outlive them.
 */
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
    // Points into the comparison's groups, which the row does not own.
    const LevelStats* level;  // null for totals
    int players;
    int levels;  // the totals': over how many
    // One entry a side, in the order of comparison.sides; empty where the side has no time.
    std::vector<std::optional<std::int64_t>> times;
    Ahead ahead;
};

// Totals are formatted from the full 64 bits, a level's time after narrowing to 32; an empty value
// becomes a null cell.
void time_cell(Cell& cell, const std::optional<std::int64_t>& value, bool three_digits, bool total) {
    if (!value)
        cell.set_null();
    else if (total)
        cell.set_text(total_time_text(*value, three_digits));
    else
        cell.set_text(time_text(true, static_cast<std::int32_t>(*value), three_digits).text);
}

// The columns of the levels (totals false) or of the totals; each side's
// are made from its index. keys: the sides' typed keys, which the columns
// point into.
std::vector<ColumnOf<Compared>> compared_columns(const Comparison& comparison,
                                                 const std::vector<std::string>& keys, bool three_digits,
                                                 bool totals) {
    // The order of the add calls is the order of the columns in the output.
    std::vector<ColumnOf<Compared>> columns;
    const auto add = [&columns](Column head, std::function<void(Cell&, const Compared&)> cell) {
        columns.push_back({head, std::move(cell)});
    };
    // The level columns dereference c.level, which is null in a totals row, so they may be added
    // only in the other branch.
    if (totals) {
        add({players_title, "s_m"},
            [](Cell& cell, const Compared& c) { cell.set_text(players_text(c.players)); });
        add({"levels all finished", "levels"},
            [](Cell& cell, const Compared& c) { cell.set_number(c.levels); });
    } else {
        add({lev_file_title, "lev_file"},
            [](Cell& cell, const Compared& c) { cell.set_name(name_to_utf8(level_text(*c.level).text)); });
        // JSON gets the player count as a number here and as text under s_m; the other formats
        // show the text alone.
        add({"players", "players", in_json},
            [](Cell& cell, const Compared& c) { cell.set_number(c.players); });
        add({players_title, "s_m"},
            [](Cell& cell, const Compared& c) { cell.set_text(players_text(c.players)); });
        add({"internal level", "internal_level", in_json},
            [](Cell& cell, const Compared& c) { internal_level_cell(cell, c.level->internal); });
    }
    for (std::size_t side = 0; side < comparison.sides.size(); ++side) {
        // The head keeps bare pointers into the side's string, used both as title and as JSON key.
        // The cell function captures side by value, since the loop variable is gone when it runs.
        add({comparison.sides[side].c_str(), comparison.sides[side].c_str()},
            [side, three_digits, totals](Cell& cell, const Compared& c) {
                time_cell(cell, c.times[side], three_digits, totals);
            });
        // JSON's second member for the side, with the bare number: a side named a has its time
        // text under "a" and the number under "a_ms" with three digits, or "a_cs" without.
        add({comparison.sides[side].c_str(), keys[side].c_str(), in_json},
            [side](Cell& cell, const Compared& c) { cell.set_number(c.times[side]); });
    }
    // Holds the comparison by reference. Where no side is ahead the cell is null; otherwise the
    // label is set as a name, so CSV and TSV guard it against being read as a formula.
    add({"ahead", "ahead"}, [&comparison](Cell& cell, const Compared& c) {
        if (c.ahead.side)
            cell.set_name(comparison.sides[*c.ahead.side]);
        else
            cell.set_null();
    });
    // Passed as a total even in a level's row, so the lead is formatted from its 64-bit value.
    add({"by", "lead"},
        [three_digits](Cell& cell, const Compared& c) { time_cell(cell, c.ahead.lead, three_digits, true); });
    add({"by", three_digits ? "lead_ms" : "lead_cs", in_json},
        [](Cell& cell, const Compared& c) { cell.set_number(c.ahead.lead); });
    return columns;
}

}  // namespace

void print_comparison(Output& out, Format format, const Comparison& comparison, bool three_digits) {
    std::vector<Compared> levels, totals;
    const std::vector<LevelStats>& groups = comparison.levels.groups();
    // g indexes groups and bests alike, so both must keep the same order.
    for (const std::size_t g : comparison.levels.level_order()) {
        std::vector<std::optional<std::int64_t>> times(comparison.bests[g].begin(),
                                                       comparison.bests[g].end());
        // Has to come before the next statement, which moves times away.
        const Ahead ahead = ahead_of(times);
        // The 1 only fills the field: the level columns do not show it.
        levels.push_back({&groups[g], groups[g].players, 1, std::move(times), ahead});
    }
    for (const ComparedTotal& total : compared_totals(comparison))
        totals.push_back({nullptr, total.players, total.levels, total.totals, ahead_of(total.totals)});
    // Filled completely before any columns are built: they keep pointers into these strings, and a
    // later push_back could move them.
    std::vector<std::string> keys;  // each side's typed values' key
    for (const std::string& side : comparison.sides) keys.push_back(side + (three_digits ? "_ms" : "_cs"));
    Columns<Compared> level_columns(compared_columns(comparison, keys, three_digits, false), format);
    Columns<Compared> total_columns(compared_columns(comparison, keys, three_digits, true), format);
    // The table printer for JSON writes an array of its own, so two of them would not make one
    // document; the objects are written here instead, through the same columns.
    if (format == Format::Json) {
        std::string text;
        JsonWriter json(text, 2);
        json.begin_object();
        json.begin_array("sides");
        for (const std::string& side : comparison.sides) json.text(nullptr, name_to_utf8(side.c_str()));
        json.end_array();
        json.begin_array("levels");
        for (const Compared& c : levels)
            json_object(json, nullptr, level_columns.heads(), level_columns.cells(c));
        json.end_array();
        json.begin_array("totals");
        for (const Compared& c : totals)
            json_object(json, nullptr, total_columns.heads(), total_columns.cells(c));
        json.end_array();
        json.end_object();
        // The document is gathered in memory and put out in one piece.
        return out.put(text + "\n");
    }
    print_table(out, format, level_columns, levels);
    const bool delimited_format = format == Format::Csv || format == Format::Tsv;
    // People see neither the blank line nor a second table when there are no totals. CSV and TSV
    // go on, so the empty line and the totals' titles are there even without a total.
    if (!delimited_format && totals.empty()) return;
    // The separating line ends as the format's other lines do.
    out.put(format == Format::Csv ? "\r\n" : "\n");
    print_table(out, format, total_columns, totals);
}
