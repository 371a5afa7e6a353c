// cli/listed_rows: the rows of all passes on their way to the printer and,
// with --txt, to stat.txt: as they come, or once the last pass has ended when
// --best or --history chooses among them or --sort reorders them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/held_rows.h"
#include "cli/history.h"
#include "cli/level_tally.h"
#include "cli/printers.h"
#include "listing/listing.h"
#include "listing/text_report.h"

// Where the rows' file times and sizes come from: the pass, which costs a
// status call a file on Linux (the date filters, --sort date, --history,
// --report, and the formats that show them); after it, for the few rows
// --best and --summary show; or nowhere, where nothing shows them.
enum class FactsFrom { nowhere, pass, rows_taken };
FactsFrom facts_from(const CommandLine& line);

class ListedRows final : public RowSink {
public:
    // report: stat.txt, or null without --txt.
    ListedRows(RowPrinter& printer, TextReport* report, const CommandLine& line, std::FILE* messages)
        : printer_(printer), report_(report), line_(line), messages_(messages) {}

    // Before each pass: its pattern, whose folder part the rows' paths begin with.
    void begin_pass(const char* pattern);
    void clear() override {}  // the passes add up to one list
    void add_row(int row_index, const ListRow& row) override;
    void filtered_out(const ListRow&) override { ++runs_read_; }
    // A folder that could not be listed always says so on messages; an
    // entry only with --verbose.
    void left_out(const LeftOut& what) override;
    // A folder that was not listed, and why.
    void folder_failed(const char* folder, const std::string& why);

    // After the last pass: --best's rows, the rows in --sort's order, and
    // --history's.
    void finish();

    // With --summary, after finish: the taken rows' groups, and a row's path as read.
    const LevelTally& summed() const { return summed_; }
    std::string summed_path(std::size_t index) const {
        return path_in(summed_.pass(index), summed_.rows()[index].rec_file);
    }
    // With --history and --report: every row of the players asked for, in
    // the window or not. And a row's path as read.
    const HeldRows& held() const { return held_; }
    std::string path(std::size_t held_index) const {
        return path_in(held_.pass(held_index), held_[held_index].rec_file);
    }
    // With --history, after finish: over held().
    const std::vector<LevelHistory>& history() const { return history_; }

    // Folders that could not be listed, and entries left out.
    int failed_folders() const { return failed_folders_; }
    int left_out_entries() const { return left_out_entries_; }
    // The runs read whole, those the level filter, --players, --since and --until kept, and the
    // rows taken to print or sum up (after --best; with --history the runs shown).
    int runs_read() const { return runs_read_; }
    int runs_kept() const { return runs_kept_; }
    int rows_taken() const { return rows_taken_; }

private:
    void take(const ListRow& row, std::uint32_t pass);
    const char* folder(std::uint32_t pass) const { return folders_[pass].c_str(); }
    std::string path_in(std::uint32_t pass, const char* rec_file) const { return folders_[pass] + rec_file; }

    RowPrinter& printer_;
    TextReport* report_;
    const CommandLine& line_;
    std::FILE* messages_;
    int failed_folders_ = 0;
    int left_out_entries_ = 0;
    int runs_read_ = 0, runs_kept_ = 0, rows_taken_ = 0;
    std::vector<std::string> folders_;  // each pass's, as read
    // --best's choice among the rows passed, --summary's groups of the rows
    // taken, and each taken row with its pass for --sort to reorder.
    LevelTally best_, summed_;
    HeldRows taken_;
    // The rows --history and --report go over whole, and --history's findings.
    HeldRows held_;
    std::vector<LevelHistory> history_;
};
