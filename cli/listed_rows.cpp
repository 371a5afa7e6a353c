#include "cli/listed_rows.h"

#include <cerrno>
#include <cstring>

#include "cli/options.h"
#include "listing/row_order.h"

void ListedRows::add_row(int, const ListRow& row) {
    if (line_.players != 0 && row.s_m[0] != (line_.players == 1 ? 's' : 'm')) return;
    if (line_.best)
        passed_.push_back(row);
    else
        take(row);
}

// The one way to stat.txt: the rows in pass order, or --best's in the level
// order; --sort reorders only what is printed.
void ListedRows::take(const ListRow& row) {
    if (report_) report_->write_row(row);
    if (line_.sort)
        taken_.push_back(row);
    else
        printer_.print(row);
}

void ListedRows::finish() {
    if (line_.best) {
        for (const std::size_t i : best_per_level(passed_, line_.list.three_digits)) take(passed_[i]);
        passed_.clear();
    }
    if (line_.sort) {
        for (const std::size_t i : sorted_rows(taken_, *line_.sort, line_.reverse, line_.list.three_digits))
            printer_.print(taken_[i]);
        taken_.clear();
    }
}

void ListedRows::left_out(const LeftOut& what) {
    char why[read_text_capacity + 1];
    if (what.kind == LeftOutKind::folder) {
        ++failed_folders_;
        system_error_text(what.read.system, why, read_text_capacity);
        std::fprintf(messages_, "%s: the folder %s could not be read: %s\n", program_name,
                     *what.folder ? what.folder : ".", why);
        return;
    }
    ++left_out_entries_;
    if (!line_.verbose) return;
    if (what.kind == LeftOutKind::too_long)
        std::snprintf(why, sizeof why, "the path is longer than %d characters", path_capacity);
#ifndef _WIN32
    else if (what.read.system.code == EISDIR)  // opened, as Linux opens folders, then not read
        std::snprintf(why, sizeof why, "a folder");
#endif
    else
        read_text(what.read, why);
    std::fprintf(messages_, "%s: %s%s: %s\n", program_name, what.folder, what.name, why);
}
