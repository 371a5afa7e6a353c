/*
 * Works out and prints the summary of listed rows: a line per level group, then the total over the
 * internal levels. print_summary derives the groups and the InternalTotal from the same rows and
 * hands both to the printer for the format. A group refers to its rows by index, so the rows must
 * stay as level_groups saw them, and path_of has to use the same indexes. The total is a whole
 * number whose unit depends on three_digits, so one summary must use one setting throughout.
 */
#include "cli/summary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

#include "filesys/file_names.h"
#include "listing/row_order.h"

// Keeps the lowest value per level while reading the rows, then walks the levels upwards to add up
// the bests, which is why missing comes out sorted. A row counts only with an internal level, a
// time that gives a value and "s" as its player text. With bests of 1431 and 2005 on two levels,
// value is 3436, levels_finished is 2 and the other levels are in missing.
InternalTotal internal_total(const std::vector<ListRow>& rows, bool three_digits) {
    // Indexed by level number, so slot 0 stays unused and a number above internal_level_count
    // would write past the end. An empty optional cannot be mistaken for a time, as a 0 could.
    std::optional<std::int64_t> best[internal_level_count + 1];
    for (const ListRow& row : rows) {
        const std::optional<int> level = internal_level_number(row.lev_file);
        const std::optional<std::int64_t> value = time_text_value(row.time, three_digits);
        if (!level || !value || std::strcmp(row.s_m, "s") != 0) continue;
        std::optional<std::int64_t>& b = best[*level];
        if (!b || *value < *b) b = value;
    }
    InternalTotal total;
    for (int level = 1; level <= internal_level_count; ++level) {
        if (best[level]) {
            ++total.levels_finished;
            total.value += *best[level];
        } else {
            total.missing.push_back(level);
        }
    }
    return total;
}

// With three_digits, 1234567 splits into 1234 seconds and 567 thousandths and gives "20:34.567";
// minutes are not carried into hours.
std::string total_time_text(std::int64_t value, bool three_digits) {
    const std::int64_t per_second = three_digits ? 1000 : 100;
    // Negated as unsigned, since the lowest std::int64_t has no positive counterpart and negating
    // it as signed would overflow.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::uint64_t seconds = magnitude / static_cast<std::uint64_t>(per_second);
    char text[64];
    std::snprintf(text, sizeof text, three_digits ? "%s%llu:%02llu.%03llu" : "%s%llu:%02llu.%02llu",
                  value < 0 ? "-" : "", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60),
                  static_cast<unsigned long long>(magnitude % static_cast<std::uint64_t>(per_second)));
    return text;
}

namespace {

// Empty when no level is missing: print_text writes "none" in its place, print_csv leaves the
// field empty.
std::string missing_text(const std::vector<int>& missing, const char* separator) {
    std::string text;
    for (const int level : missing) text += (text.empty() ? "" : separator) + std::to_string(level);
    return text;
}

void print_text(Output& out, const std::vector<ListRow>& rows, const std::vector<LevelGroup>& groups,
                const InternalTotal& total, bool three_digits) {
    char line[512];
    std::snprintf(line, sizeof line, "%-15s %-3s %6s %8s  %-12s %s\n", "lev file", "s/m", "runs", "finished",
                  "best", "rec file");
    out.put(line);
    for (const LevelGroup& g : groups) {
        const ListRow& first = rows[g.first];
        const ListRow* best = g.best ? &rows[*g.best] : nullptr;
        // The widths have to match those of the heading above, or the columns no longer line up.
        std::snprintf(line, sizeof line, "%-15s %-3s %6d %8d  %-12s %s\n", first.lev_file, first.s_m, g.runs,
                      g.finished, best ? best->time : "-", best ? best->rec_file : "-");
        out.put(line);
    }
    std::snprintf(line, sizeof line,
                  "\ninternal levels 1 to %d, single-player: %d of %d finished, total %s\n",
                  internal_level_count, total.levels_finished, internal_level_count,
                  total_time_text(total.value, three_digits).c_str());
    out.put(line);
    out.put(("missing: " + (total.missing.empty() ? std::string("none") : missing_text(total.missing, " ")) +
             "\n")
                .c_str());
}

void print_csv(Output& out, const std::vector<ListRow>& rows, const std::vector<LevelGroup>& groups,
               const InternalTotal& total, const std::function<std::string(std::size_t)>& path_of,
               bool three_digits) {
    out.put("lev file,s/m,runs,finished,best time,best rec file,best path\r\n");
    for (const LevelGroup& g : groups) {
        const ListRow& first = rows[g.first];
        std::string line = csv_field(first.lev_file) + ',' + first.s_m + ',' + std::to_string(g.runs) + ',' +
                           std::to_string(g.finished) + ',';
        // Both branches fill three columns: the comma before them is already written, so two more
        // make three empty fields and the row keeps its seven.
        if (g.best)
            line += csv_field(rows[*g.best].time) + ',' + csv_field(rows[*g.best].rec_file) + ',' +
                    csv_field(path_of(*g.best).c_str());
        else
            line += ",,";
        out.put((line + "\r\n").c_str());
    }
    // The total as a second table after an empty line.
    out.put("\r\ninternal levels finished,of,time,missing\r\n");
    out.put((std::to_string(total.levels_finished) + ',' + std::to_string(internal_level_count) + ',' +
             total_time_text(total.value, three_digits) + ',' + missing_text(total.missing, " ") + "\r\n")
                .c_str());
}

void print_json(Output& out, const std::vector<ListRow>& rows, const std::vector<LevelGroup>& groups,
                const InternalTotal& total, const std::function<std::string(std::size_t)>& path_of,
                bool three_digits) {
    using nlohmann::ordered_json;
    ordered_json levels = ordered_json::array();
    for (const LevelGroup& g : groups) {
        const ListRow& first = rows[g.first];
        const ListRow* best = g.best ? &rows[*g.best] : nullptr;
        const std::optional<int> level = internal_level_number(first.lev_file);
        // Names go through name_to_utf8 because dump throws on a string that is not valid UTF-8.
        // Any player text other than "m" counts as one player.
        ordered_json object = {{"lev_file", name_to_utf8(first.lev_file)},
                               {"players", std::strcmp(first.s_m, "m") == 0 ? 2 : 1},
                               {"runs", g.runs},
                               {"finished", g.finished}};
        // Without a best, each best_ key is still written, as null, so all the level objects have
        // the same keys.
        object["best_time"] = best ? ordered_json(best->time) : nullptr;
        object["best_rec_file"] = best ? ordered_json(name_to_utf8(best->rec_file)) : nullptr;
        object["s_m"] = first.s_m;
        object["internal_level"] = level ? ordered_json(*level) : nullptr;
        object["best_path"] = best ? ordered_json(name_to_utf8(path_of(*g.best).c_str())) : nullptr;
        // JSON has no infinity or NaN, so such a time is given as null.
        object["best_time_units"] =
            best && std::isfinite(best->finish_time) ? ordered_json(best->finish_time) : nullptr;
        // Both units are given whatever three_digits says, while the total below has only the one
        // it was summed in.
        object["best_time_ms"] = best ? ordered_json(time_product(best->finish_time, true)) : nullptr;
        object["best_time_cs"] = best ? ordered_json(time_product(best->finish_time, false)) : nullptr;
        levels.push_back(std::move(object));
    }
    // The last key names the unit of its value: time_ms with three_digits, time_cs without.
    ordered_json internal = {{"levels_finished", total.levels_finished},
                             {"of", internal_level_count},
                             {"time", total_time_text(total.value, three_digits)},
                             {"missing", total.missing},
                             {three_digits ? "time_ms" : "time_cs", total.value}};
    const ordered_json summary = {{"levels", std::move(levels)}, {"internal_total", std::move(internal)}};
    out.put((summary.dump(2) + "\n").c_str());
}

}  // namespace

void print_summary(Output& out, Format format, const std::vector<ListRow>& rows,
                   const std::function<std::string(std::size_t)>& path_of, bool three_digits) {
    const std::vector<LevelGroup> groups = level_groups(rows, three_digits);
    const InternalTotal total = internal_total(rows, three_digits);
    switch (format) {
        case Format::Csv: return print_csv(out, rows, groups, total, path_of, three_digits);
        case Format::Json: return print_json(out, rows, groups, total, path_of, three_digits);
        default: return print_text(out, rows, groups, total, three_digits);
    }
}
