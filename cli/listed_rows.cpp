#include "cli/listed_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cli/options.h"
#include "filesys/file_names.h"
#include "listing/row_order.h"

void ListedRows::begin_pass(const char* pattern) {
    std::string folder(folder_length(pattern, Separators::SlashOrBackslash), '\0');
    pattern_folder(pattern, folder.data());
    folders_.push_back(std::move(folder));
}

void ListedRows::add_row(int, const ListRow& row) {
    ++runs_read_;
    if (line_.players != 0 && row.s_m[0] != (line_.players == 1 ? 's' : 'm')) return;
    // --history measures the window's improvements against every earlier run.
    const bool in_window = TimeWindow{line_.since, line_.until}.holds(row);
    if (!in_window && !line_.history) {
        // The page's history counts the runs before the window towards each best before it.
        if (line_.report && line_.since && row.facts_known && row.modified < *line_.since)
            earlier_.push_back(row);
        return;
    }
    if (in_window) ++runs_kept_;
    const auto pass = static_cast<std::uint32_t>(folders_.size() - 1);
    if (line_.history) {
        whole_.add(row, pass);
    } else if (line_.best) {
        best_.add(row, pass);
    } else {
        take(row, pass);
    }
}

// The one way to stat.txt: the rows in pass order, or --best's in the level
// order; --sort reorders only what is printed.
void ListedRows::take(const ListRow& row, std::uint32_t pass) {
    if (report_) report_->add_row(rows_taken_, row);
    ++rows_taken_;
    if (line_.report) {
        whole_.add(row, pass);
    } else if (line_.summary) {
        summed_.add(row, pass);
    } else if (line_.sort) {
        taken_.add(row, pass);
    } else {
        printer_.print(row, folder(pass));
    }
}

void ListedRows::finish() {
    if (line_.history || line_.report) {
        // Grown compactly, then copied out once into room of the right size.
        held_.resize(whole_.size());
        held_passes_.resize(whole_.size());
        for (std::size_t i = 0; i < whole_.size(); ++i) {
            whole_.get(i, held_[i]);
            held_passes_[i] = whole_.pass(i);
        }
        whole_ = HeldRows{};
    }
    if (line_.history) {
        history_ = personal_best_history(held_, line_.list.three_digits, {line_.since, line_.until});
        for (const LevelHistory& level : history_) {
            for (const Improvement& i : level.improvements) {
                if (report_) report_->add_row(rows_taken_, held_[i.row]);
                ++rows_taken_;
            }
        }
        return;
    }
    if (line_.best) {
        for (const LevelGroup& group : best_.groups())
            if (group.best) take(best_.rows()[*group.best], best_.pass(*group.best));
    }
    if (line_.sort && !line_.summary && !line_.report) {
        const std::vector<std::size_t> order = *line_.sort == SortBy::Date
                                                   ? taken_.by_date(line_.reverse)
                                                   : taken_.by_column(static_cast<SortColumn>(*line_.sort),
                                                                      line_.reverse, line_.list.three_digits);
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
