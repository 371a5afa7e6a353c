#include "cli/modes/summary.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/local_time.h"
#include "cli/outputs/json_writer.h"
#include "filesys/file_names.h"
#include "listing/row_order.h"

std::optional<InternalTotal> internal_total(const std::vector<LevelStats>& groups, int players) {
    std::optional<std::int64_t> best[internal_level_count + 1];
    bool any = false;
    for (const LevelStats& level : groups) {
        if (level.internal == 0 || level.players != players) continue;
        any = true;
        if (level.best) best[level.internal] = level.best_time;
    }
    if (!any) return std::nullopt;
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

std::string total_time_text(std::int64_t value, bool three_digits) {
    const std::int64_t per_second = three_digits ? 1000 : 100;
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

// The two totals, single-player first, each with its player count.
struct Totals {
    struct Kind {
        int players;
        std::optional<InternalTotal> total;
    };
    Kind kinds[2];
};

Totals totals(const std::vector<LevelStats>& groups) {
    return {{{1, internal_total(groups, 1)}, {2, internal_total(groups, 2)}}};
}

// One level of the summary: its counts, and its best run with that run's path.
struct Line {
    const LevelStats* level;
    const ListRow* best;  // null without a finished run
    std::string path;     // as UTF-8
};

// row's modification time as JSON and CSV give it, in UTC; empty where unknown.
std::string utc_text(const ListRow& row) {
    if (!row.facts_known) return "";
    char text[utc_text_room];
    format_utc(row.modified, text);
    return text;
}

std::string missing_text(const std::vector<int>& missing, const char* separator) {
    std::string text;
    for (const int level : missing) text += (text.empty() ? "" : separator) + std::to_string(level);
    return text;
}

// For people: the levels as a table, then each total that applies, its
// missing levels wrapped to fit 80 columns.
void print_text(Output& out, const std::vector<Line>& lines, const Totals& totals, bool three_digits) {
    if (lines.empty()) return;
    std::vector<std::vector<std::string>> table = {
        {"lev file", "s/m", "runs", "finished", "best", "date", "rec file"}};
    for (const Line& line : lines) {
        const LevelStats& level = *line.level;
        const ListRow* best = line.best;
        table.push_back({name_to_utf8(level_text(level).text), players_text(level.players),
                         std::to_string(level.runs), std::to_string(level.finished),
                         best ? time_text(*best).text : "-",
                         best && best->facts_known ? local_day_text(best->modified) : "-",
                         best ? name_to_utf8(best->rec_file) : "-"});
    }
    out.put(aligned_columns(table, {false, false, true, true, false, false, false}).c_str());
    for (const Totals::Kind& kind : totals.kinds) {
        if (!kind.total) continue;
        const InternalTotal& total = *kind.total;
        out.put(("\ninternal levels 1 to " + std::to_string(internal_level_count) + ", " +
                 players_name(kind.players) + ": " + std::to_string(total.levels_finished) + " of " +
                 std::to_string(internal_level_count) + " finished, total " +
                 total_time_text(total.value, three_digits) + "\n")
                    .c_str());
        const std::string missing = total.missing.empty() ? "none" : missing_text(total.missing, " ");
        out.put(("missing: " + wrapped(missing, 9, 9, 80) + "\n").c_str());
    }
}

// CSV and TSV: the levels, an empty line, then the totals that apply.
void print_delimited(Output& out, Format format, const std::vector<Line>& lines, const Totals& totals,
                     bool three_digits) {
    out.put(delimited_line(format, {"lev file", "s/m", "runs", "finished", "best time", "best rec file",
                                    "best path", "best modified"})
                .c_str());
    for (const Line& line : lines) {
        const LevelStats& level = *line.level;
        const ListRow* best = line.best;
        out.put(delimited_line(format,
                               {name_to_utf8(level_text(level).text), players_text(level.players),
                                std::to_string(level.runs), std::to_string(level.finished),
                                best ? time_text(*best).text : "", best ? name_to_utf8(best->rec_file) : "",
                                line.path, best ? utc_text(*best) : ""})
                    .c_str());
    }
    out.put(delimited_line(format, {}).c_str());
    out.put(delimited_line(format, {"s/m", "internal levels finished", "of", "time", "missing"}).c_str());
    for (const Totals::Kind& kind : totals.kinds) {
        if (!kind.total) continue;
        out.put(delimited_line(
                    format,
                    {players_text(kind.players), std::to_string(kind.total->levels_finished),
                     std::to_string(internal_level_count), total_time_text(kind.total->value, three_digits),
                     missing_text(kind.total->missing, " ")})
                    .c_str());
    }
}

// One player count's total as a member of the summary: null where it has none.
void json_total(JsonWriter& json, const char* key, const std::optional<InternalTotal>& total,
                bool three_digits) {
    if (!total) return json.null(key);
    json.begin_object(key);
    json.number("levels_finished", std::int64_t{total->levels_finished});
    json.number("of", std::int64_t{internal_level_count});
    json.text("time", total_time_text(total->value, three_digits));
    json.begin_array("missing");
    for (const int level : total->missing) json.number(nullptr, std::int64_t{level});
    json.end_array();
    json.number(three_digits ? "time_ms" : "time_cs", total->value);
    json.end_object();
}

// One document, a member a line.
void print_json(Output& out, const std::vector<Line>& lines, const Totals& totals, bool three_digits) {
    std::string text;
    JsonWriter json(text, 2);
    json.begin_object();
    json.begin_array("levels");
    for (const Line& line : lines) {
        const LevelStats& level = *line.level;
        const ListRow* best = line.best;
        json.begin_object();
        json.text("lev_file", name_to_utf8(level_text(level).text));
        json.number("players", std::int64_t{level.players});
        json.number("runs", std::int64_t{level.runs});
        json.number("finished", std::int64_t{level.finished});
        if (best) {
            json.text("best_time", time_text(*best).text);
            json.text("best_rec_file", name_to_utf8(best->rec_file));
        } else {
            json.null("best_time");
            json.null("best_rec_file");
        }
        json.text("s_m", players_text(level.players));
        internal_level_field(json, level.internal);
        if (best)
            json.text("best_path", line.path);
        else
            json.null("best_path");
        time_fields(json, "best_", best);
        if (best && best->facts_known)
            json.text("best_modified", utc_text(*best));
        else
            json.null("best_modified");
        json.end_object();
    }
    json.end_array();
    json_total(json, "internal_total", totals.kinds[0].total, three_digits);
    json_total(json, "internal_total_two_player", totals.kinds[1].total, three_digits);
    json.end_object();
    out.put((text + "\n").c_str());
}

}  // namespace

void print_summary(Output& out, Format format, const BestRuns& bests,
                   const std::function<std::string(const BestRuns::Kept&)>& path_of, bool three_digits) {
    const std::vector<LevelStats>& groups = bests.tally().groups();
    std::vector<Line> lines;
    for (const std::size_t g : bests.tally().level_order()) {
        const BestRuns::Kept* best = bests.best(g);
        lines.push_back(
            {&groups[g], best ? &best->row : nullptr, best ? name_to_utf8(path_of(*best).c_str()) : ""});
    }
    const Totals all = totals(groups);
    switch (format) {
        case Format::Csv:
        case Format::Tsv: return print_delimited(out, format, lines, all, three_digits);
        case Format::Json: return print_json(out, lines, all, three_digits);
        case Format::Text:
        case Format::Table: break;
    }
    print_text(out, lines, all, three_digits);
}
