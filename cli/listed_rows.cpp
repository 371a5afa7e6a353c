/*
 * Passes rows on to the mode, counts them, and reports what could not be read. begin_pass must
 * come before a pass's rows, because add_row takes the last folder's index as the pass number.
 */
#include "cli/listed_rows.h"

#include <utility>

#include "cli/arguments/options.h"
#include "cli/modes/history.h"
#include "cli/outputs/shown_text.h"
#include "filesys/file_names.h"

void ListedRows::begin_pass(const char* pattern) {
    std::string folder(folder_length(pattern, Separators::SlashOrBackslash), '\0');
    pattern_folder(pattern, folder.data());
    outputs_.folders.push_back(std::move(folder));
}

void ListedRows::add_row(int, const ListRow& row) {
    ++runs_read_;
    // A players value of 0 in line_ lets all rows through; a row dropped here still counts as
    // read.
    if (line_.players != 0 && row.players != line_.players) return;
    const bool in_window = TimeWindow{line_.since, line_.until}.holds(row);
    if (in_window) ++runs_kept_;
    // Rows outside the window go to the mode too, marked by in_window.
    mode_.add(row, static_cast<std::uint32_t>(outputs_.folders.size() - 1), in_window);
}

void ListedRows::folder_failed(const char* folder, const std::string& why) {
    ++failed_folders_;
    say(messages_, std::string("the folder ") + (*folder ? folder : ".") + " could not be read: " + why);
}

void ListedRows::left_out(const LeftOut& what) {
    char why[read_text_capacity + 1];
    // Folders return early, so they count as failed folders and not also as left-out entries.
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
    say(messages_, std::string(what.folder) + what.name + ": " + why);
}
