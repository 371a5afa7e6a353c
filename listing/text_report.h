// stat.txt: the rows it is given, one padded line each, as a row sink.
#pragma once

#include <cstddef>

#include "filesys/replacement_file.h"
#include "listing/listing.h"

// Longest line without its end: two texts padded to 14, s/m, three spaces, time.
constexpr int report_line_capacity = path_capacity + level_text_capacity + 1 + 3 + time_text_capacity;

// The line for row, without its line end, into line (report_line_capacity + 1 bytes).
void format_report_line(char* line, const ListRow& row);
// The same line with its two names as given (the rec file's and the level's
// text), into line with room bytes; the length it needs, as snprintf says.
int format_report_line(char* line, std::size_t room, const char* rec_file, const char* lev_text,
                       const ListRow& row);

// Room for describe_failure's text, terminator included.
constexpr int report_message_room = replace_path_room + 256;

// Writes stat.txt in the current folder whole or not at all, as a
// ReplacementFile: the lines end in CR LF on every system. The rows of every
// pass it is given add up until finish; stat.txt is opened at the first row.
class TextReport final : public RowSink {
public:
    void clear() override {}
    void add_row(int row_index, const ListRow& row) override;
    // A pattern's folder that could not be listed (mistyped, say): finish
    // leaves stat.txt as it was rather than replace a good one with none.
    void left_out(const LeftOut& what) override;

    // After the last pass: stat.txt holds exactly the rows given, or, after a
    // folder that could not be listed, stays as it was.
    void finish();
    // Instead of finish: stat.txt stays as it was (rewritten in place, as far
    // as it was written).
    void discard() { file_.discard(); }

    // After finish: true when stat.txt holds exactly the rows given.
    bool succeeded() const { return succeeded_; }

    // After a failed finish: "stat.txt could not be written." followed by
    // what failed, in which folder and why, in the system's words; or, after
    // a folder that could not be listed, "stat.txt was left as it was." and
    // the folder (as read, "" for the current one) with the system's reason.
    void describe_failure(char* text, std::size_t size) const;

private:
    void open_once();

    ReplacementFile file_;
    bool opened_ = false;
    bool succeeded_ = false;
    bool folder_failed_ = false;
    char folder_[path_capacity + 1] = "";
    SystemError folder_error_;
};
