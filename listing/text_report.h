// stat.txt: the kept rows of a report pass, one padded line each.
#pragma once

#include <cstddef>

#include "filesys/replacement_file.h"
#include "listing/listing.h"

// Longest line without its end: two texts padded to 14, s/m, three spaces, time.
constexpr int report_line_capacity =
    path_capacity + level_text_capacity + s_m_text_capacity + 3 + time_text_capacity;

// The line for row, without its line end, into line (report_line_capacity + 1 bytes).
void format_report_line(char* line, const ListRow& row);

// Room for describe_failure's text, terminator included.
constexpr int report_message_room = replace_path_room + 256;

// For a report pass whose pattern's folder (as read, "" for the current one)
// could not be listed, which leaves stat.txt alone: "stat.txt was left as it
// was." and the folder with the system's reason.
void describe_unlisted_folder(char* text, std::size_t size, const char* folder, SystemError why);

// Writes stat.txt in the current folder whole or not at all, as a
// ReplacementFile: the lines end in CR LF on every system.
class TextReport {
public:
    void open();
    void write_row(const ListRow& row);
    void close();
    // Instead of close: stat.txt stays as it was (rewritten in place, as far
    // as it was written).
    void discard() { file_.discard(); }

    // After close: true when stat.txt holds exactly the rows written.
    bool succeeded() const { return succeeded_; }

    // After a failed close: "stat.txt could not be written." followed by what
    // failed, in which folder and why, in the system's words.
    void describe_failure(char* text, std::size_t size) const;

private:
    ReplacementFile file_;
    bool succeeded_ = false;
};
