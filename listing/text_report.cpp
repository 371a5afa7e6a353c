/*
 * Turns listing rows into padded text lines and writes them to stat.txt through a ReplacementFile.
 * Each add_row formats one line and appends it, opening the file if no row has done so yet, while
 * left_out only notes a folder that could not be listed. The decision falls in finish, which
 * discards after such a folder and commits otherwise, so succeeded_ and describe_failure have
 * their meaning only after it.
 */
#include "listing/text_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* report_name = "stat.txt";
constexpr int padded_width = 14;

}  // namespace

// For example "a.rec" and "internal 1" give "a.rec         internal 1    s   0:27.47".
int format_report_line(char* line, std::size_t room, const char* rec_file, const char* lev_text,
                       const ListRow& row) {
    // Each name padded to its column; a longer one pushes the rest along.
    return std::snprintf(line, room, "%-*s%-*s%s   %s", padded_width, rec_file, padded_width, lev_text,
                         players_text(row.players), time_text(row).text);
}

void format_report_line(char* line, const ListRow& row) {
    format_report_line(line, report_line_capacity + 1, row.rec_file, level_text(row).text, row);
}

void TextReport::open_once() {
    if (opened_) return;
    opened_ = true;
    file_.open(report_name);
}

void TextReport::add_row(int, const ListRow& row) {
    open_once();
    // Room for CR, LF and the NUL behind a line of full report_line_capacity.
    char line[report_line_capacity + 3];
    format_report_line(line, row);
    std::strcat(line, "\r\n");
    file_.write(line, std::strlen(line));
}

void TextReport::left_out(const LeftOut& what) {
    // The first failed folder and its reason are kept; later ones change nothing.
    if (what.kind != LeftOutKind::folder || folder_failed_) return;
    folder_failed_ = true;
    std::snprintf(folder_, sizeof folder_, "%s", what.folder);
    folder_error_ = what.read.system;
}

void TextReport::finish() {
    if (folder_failed_) {
        discard();
        succeeded_ = false;
        return;
    }
    // No rows: an empty stat.txt.
    open_once();
    succeeded_ = file_.commit();
}

void TextReport::describe_failure(char* text, std::size_t size) const {
    if (folder_failed_) {
        char reason[256];
        system_error_text(folder_error_, reason, sizeof reason - 1);
        std::snprintf(text, size, "stat.txt was left as it was. The folder %s could not be read: %s.",
                      *folder_ ? folder_ : ".", reason);
        return;
    }
    file_.describe_failure(text, size, report_name, "the report");
}
