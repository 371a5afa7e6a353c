// cli/modes/mode_sink: what a mode is to the passes: a sink of runs, and what
// it writes to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/outputs/output.h"
#include "listing/list_row.h"
#include "listing/row_order.h"
#include "listing/text_report.h"

// What every mode writes to: the output, stat.txt with the rows it takes,
// and each pass's folder, which the rows' names are in.
struct ModeOutputs {
    ModeOutputs(Output& out, TextReport* report, bool count_levels)
        : out(out), report(report), count_levels(count_levels) {}

    Output& out;
    TextReport* report;  // stat.txt, or null without --txt
    std::vector<std::string> folders;
    int rows_taken = 0;
    // With count_levels, the levels of the rows taken (whatever their
    // player count), for a terminal's word on what was written.
    bool count_levels = false;
    std::unordered_set<std::string> levels_taken;

    // The one way to stat.txt: a row printed, summed up or shown as an
    // improvement; the page's runs too.
    void take(const ListRow& row) {
        if (report) report->add_row(rows_taken, row);
        ++rows_taken;
        if (count_levels) {
            RowKeys level = row_keys(row);
            level.players = 1;
            level_key(level, key_room);
            levels_taken.insert(key_room);
        }
    }
    std::string path(std::uint32_t pass, const char* rec_file) const { return folders[pass] + rec_file; }
    std::string key_room;  // take()'s, reused
};

// What the page says of the passes, once they are over.
struct PassesDone {
    bool complete;         // every folder was listed
    std::string listed;    // the patterns, as one text
    std::string selected;  // the options that leave runs out
};

class ModeSink {
public:
    virtual ~ModeSink() = default;
    // Each run of the players asked for, from pass; in_window where --since
    // and --until keep it. Only --history and the page look at the others.
    virtual void add(const ListRow& row, std::uint32_t pass, bool in_window) = 0;
    // A copy of a run given to add (the same bytes in another file): no
    // figure counts it again; a mode whose stat.txt lists every file it is
    // over takes it there.
    virtual void add_copy(const ListRow&, std::uint32_t, bool) {}
    // After the last pass: what the mode prints or writes. The page's
    // failure, if it could not be written.
    virtual std::optional<std::string> finish(const PassesDone& done) = 0;
};
