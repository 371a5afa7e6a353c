#include "cli/listed_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cli/options.h"
#include "filesys/file_names.h"
#include "filesys/positional_file.h"
#include "listing/row_order.h"

FactsFrom facts_from(const CommandLine& line) {
    if (line.since || line.until || line.history || line.report) return FactsFrom::pass;
    const bool shown = line.format.value_or(Format::Text) != Format::Text || line.sort == SortBy::Date;
    if (line.best || line.summary) return line.summary || shown ? FactsFrom::rows_taken : FactsFrom::nowhere;
    return shown ? FactsFrom::pass : FactsFrom::nowhere;
}

void ListedRows::begin_pass(const char* pattern) {
    std::string folder(folder_length(pattern, Separators::SlashOrBackslash), '\0');
    pattern_folder(pattern, folder.data());
    folders_.push_back(std::move(folder));
}

void ListedRows::add_row(int, const ListRow& row) {
    ++runs_read_;
    if (line_.players != 0 && row.players != line_.players) return;
    const auto pass = static_cast<std::uint32_t>(folders_.size() - 1);
    // --history and the page measure the window's improvements against every earlier run.
    if (line_.history || line_.report) held_.add(row, pass);
    if (!TimeWindow{line_.since, line_.until}.holds(row)) return;
    ++runs_kept_;
    if (line_.best)
        best_.add(row, pass);
    else if (!line_.history)  // its rows are taken once its history is known
        take(row, pass);
}

// The one way to stat.txt: the rows in pass order, or --best's in the level
// order; --sort reorders only what is printed.
void ListedRows::take(const ListRow& row, std::uint32_t pass) {
    if (report_) report_->add_row(rows_taken_, row);
    ++rows_taken_;
    if (line_.summary)
        summed_.add(row, pass);
    else if (line_.sort)
        taken_.add(row, pass);
    else if (!line_.report)  // the page is made from held()
        printer_.print(row, folder(pass));
}

void ListedRows::finish() {
    if (line_.history) {
        history_ = personal_best_history(held_, {line_.since, line_.until});
        ListRow row;
        for (const LevelHistory& level : history_) {
            for (const Improvement& i : level.improvements) {
                held_.get(i.row, row);
                if (report_) report_->add_row(rows_taken_, row);
                ++rows_taken_;
            }
        }
        return;
    }
    if (facts_from(line_) == FactsFrom::rows_taken) {
        // Asked now of the few rows shown, not of every file by the pass;
        // before --best's rows are taken, as the summary's are copies of them.
        LevelTally& shown = line_.best ? best_ : summed_;
        shown.for_each_best([this](ListRow& row, std::uint32_t pass) {
            PositionalFile file;
            const FileFacts facts =
                file.open(path_in(pass, row.rec_file).c_str()) ? file.facts_now() : FileFacts{};
            row.modified = facts.modified;
            row.size = facts.size;
            row.facts_known = facts.known;
        });
    }
    if (line_.best) {
        for (const LevelGroup& group : best_.groups())
            if (group.best) take(best_.rows()[*group.best], best_.pass(*group.best));
    }
    if (line_.sort && !line_.summary && !line_.report) {
        const std::vector<std::size_t> order =
            *line_.sort == SortBy::Date
                ? taken_.by_date(line_.reverse)
                : taken_.by_column(static_cast<SortColumn>(*line_.sort), line_.reverse);
        ListRow row;
        for (const std::size_t i : order) {
            taken_.get(i, row);
            printer_.print(row, folder(taken_.pass(i)));
        }
    }
}

void ListedRows::folder_failed(const char* folder, const std::string& why) {
    ++failed_folders_;
    std::fprintf(messages_, "%s: the folder %s could not be read: %s\n", program_name, *folder ? folder : ".",
                 why.c_str());
}

void ListedRows::left_out(const LeftOut& what) {
    char why[read_text_capacity + 1];
    if (what.kind == LeftOutKind::folder) {
        system_error_text(what.read.system, why, read_text_capacity);
        folder_failed(what.folder, why);
        return;
    }
    ++left_out_entries_;
    if (!line_.verbose) return;
    if (what.kind == LeftOutKind::too_long)
        std::snprintf(why, sizeof why, "the path is longer than %d characters", path_capacity);
    else
        read_text(what.read, why);
    std::fprintf(messages_, "%s: %s%s: %s\n", program_name, what.folder, what.name, why);
}
