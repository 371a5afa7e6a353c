#include "cli/modes/history.h"

#include <algorithm>
#include <cstring>

#include "cli/local_time.h"
#include "cli/modes/summary.h"
#include "cli/outputs/json_writer.h"
#include "filesys/file_names.h"

std::vector<LevelHistory> personal_best_history(const HeldRows& rows, const TimeWindow& shown) {
    // Each finished run whose time is known, with its group: its file's time
    // beside the index, not read from rows all over the heap at every
    // comparison; the index settles equal times, as a stable sort would.
    struct Run {
        std::int64_t modified;
        std::uint32_t row, group;
    };
    LevelTally tally;
    std::vector<Run> runs;
    runs.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeldRow row = rows[i];
        const std::size_t group = tally.add(row, i).group;
        if (row.facts_known && row.finished)
            runs.push_back({row.modified, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(group)});
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.row < b.row;
    });
    const std::vector<LevelStats>& groups = tally.groups();

    std::vector<LevelHistory> history(groups.size());
    std::vector<std::optional<std::int64_t>> best(groups.size());
    for (const Run& run : runs) {
        const HeldRow row = rows[run.row];
        std::optional<std::int64_t>& b = best[run.group];
        if (b && row.time >= *b) continue;
        if (shown.holds(row)) history[run.group].improvements.push_back({run.row, b});
        b = row.time;
    }
    std::vector<LevelHistory> kept;
    for (const std::size_t g : tally.level_order()) {
        if (history[g].improvements.empty()) continue;
        history[g].level = groups[g];
        kept.push_back(std::move(history[g]));
    }
    return kept;
}

namespace {

// One run of the history with the texts every format shows.
struct Shown {
    const ListRow* row;
    std::string path;                                 // as UTF-8
    std::string modified;                             // in UTC
    std::optional<std::int64_t> previous_best, gain;  // none for the level's first run
    std::string previous_best_text, gain_text;        // empty for the first
};

// Calls print for each run of history in order.
void for_each_run(const HeldRows& rows, const std::vector<LevelHistory>& history,
                  const std::function<std::string(std::size_t)>& path_of, bool three_digits,
                  const std::function<void(const Shown&)>& print) {
    ListRow row;  // the few runs shown, each as the printers take a row
    for (const LevelHistory& level : history) {
        for (const Improvement& i : level.improvements) {
            rows.get(i.row, row);
            Shown run{&row, name_to_utf8(path_of(i.row).c_str()), "", i.previous_best, {}, "", ""};
            char modified[utc_text_room];
            format_utc(run.row->modified, modified);
            run.modified = modified;
            if (i.previous_best) {
                run.gain = *i.previous_best - run.row->time;
                run.previous_best_text = total_time_text(*i.previous_best, three_digits);
                run.gain_text = total_time_text(*run.gain, three_digits);
            }
            print(run);
        }
    }
}

void print_text(Output& out, const HeldRows& rows, const std::vector<LevelHistory>& history,
                const std::function<std::string(std::size_t)>& path_of, bool three_digits) {
    std::vector<std::vector<std::string>> table = {{"lev file", "s/m", "date", "time", "gain", "rec file"}};
    for_each_run(rows, history, path_of, three_digits, [&](const Shown& run) {
        const ListRow& row = *run.row;
        table.push_back({name_to_utf8(level_text(row).text), players_text(row.players),
                         local_date_text(row.modified), time_text(row).text, run.gain ? run.gain_text : "-",
                         name_to_utf8(row.rec_file)});
    });
    if (table.size() > 1) out.put(aligned_columns(table, {false, false, false, false, false, false}).c_str());
}

void print_delimited(Output& out, Format format, const HeldRows& rows,
                     const std::vector<LevelHistory>& history,
                     const std::function<std::string(std::size_t)>& path_of, bool three_digits) {
    out.put(delimited_line(format, {"lev file", "players", "rec file", "path", "modified", "time",
                                    "previous best", "gain"})
                .c_str());
    for_each_run(rows, history, path_of, three_digits, [&](const Shown& run) {
        const ListRow& row = *run.row;
        out.put(delimited_line(format, {name_to_utf8(level_text(row).text), row.players == 2 ? "2" : "1",
                                        name_to_utf8(row.rec_file), run.path, run.modified,
                                        time_text(row).text, run.previous_best_text, run.gain_text})
                    .c_str());
    });
}

// One object a line, as the rows' JSON.
void print_json(Output& out, const HeldRows& rows, const std::vector<LevelHistory>& history,
                const std::function<std::string(std::size_t)>& path_of, bool three_digits) {
    const std::string units = three_digits ? "_ms" : "_cs";
    std::string line;  // reused
    bool any = false;
    for_each_run(rows, history, path_of, three_digits, [&](const Shown& run) {
        const ListRow& row = *run.row;
        line.assign(any ? ",\n  " : "[\n  ");
        JsonWriter json(line);
        json.begin_object();
        json.text("lev_file", name_to_utf8(level_text(row).text));
        json.number("players", std::int64_t{row.players});
        json.text("rec_file", name_to_utf8(row.rec_file));
        json.text("path", run.path);
        json.text("modified", run.modified);
        json.text("time", time_text(row).text);
        if (run.previous_best) {
            json.text("previous_best", run.previous_best_text);
            json.text("gain", run.gain_text);
        } else {
            json.null("previous_best");
            json.null("gain");
        }
        json.text("s_m", players_text(row.players));
        internal_level_field(json, row.internal);
        time_fields(json, "", &row);
        json.number_or_null(("previous_best" + units).c_str(), run.previous_best);
        json.number_or_null(("gain" + units).c_str(), run.gain);
        json.end_object();
        out.put(line.c_str());
        any = true;
    });
    out.put(any ? "\n]\n" : "[]\n");
}

}  // namespace

void print_history(Output& out, Format format, const HeldRows& rows, const std::vector<LevelHistory>& history,
                   const std::function<std::string(std::size_t)>& path_of, bool three_digits) {
    switch (format) {
        case Format::Csv:
        case Format::Tsv: return print_delimited(out, format, rows, history, path_of, three_digits);
        case Format::Json: return print_json(out, rows, history, path_of, three_digits);
        case Format::Text:
        case Format::Table: break;
    }
    print_text(out, rows, history, path_of, three_digits);
}
