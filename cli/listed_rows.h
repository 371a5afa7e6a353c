// cli/listed_rows: the runs of all passes on their way to the mode: those of
// the players asked for, each with whether --since and --until keep it; and
// what the passes left out, said on the messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/arguments/command_line.h"
#include "cli/modes/modes.h"
#include "listing/listing.h"

class ListedRows final : public RowSink {
public:
    // outputs: whose folders the passes' folders are added to.
    ListedRows(ModeSink& mode, ModeOutputs& outputs, const CommandLine& line, std::FILE* messages)
        : mode_(mode), outputs_(outputs), line_(line), messages_(messages) {}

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

    // Folders that could not be listed, and entries left out.
    int failed_folders() const { return failed_folders_; }
    int left_out_entries() const { return left_out_entries_; }
    // The runs read whole, and those the level filter, --players, --since and --until kept.
    int runs_read() const { return runs_read_; }
    int runs_kept() const { return runs_kept_; }

private:
    ModeSink& mode_;
    ModeOutputs& outputs_;
    const CommandLine& line_;
    std::FILE* messages_;
    int failed_folders_ = 0;
    int left_out_entries_ = 0;
    int runs_read_ = 0, runs_kept_ = 0;
};
