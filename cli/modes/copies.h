// cli/modes/copies: identical copies of a run (a player's "lev05-best.rec",
// a backup, a folder copied whole) are one run to every figure of progress.
// Rec files are copies where they hold the same bytes; each counts once,
// dated by the earliest file time among them. The plain listing and
// stat.txt still list every file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/modes/held_rows.h"
#include "cli/modes/history.h"
#include "cli/modes/mode_sink.h"
#include "filesys/positional_file.h"

// In front of a mode: holds the runs until the last pass, then hands the
// mode each run once (copies dated by the earliest) and each copy as one.
class CopiesMerged final : public ModeSink {
public:
    // within_pass: only files of one pass (one pattern) can be copies of each other.
    CopiesMerged(std::unique_ptr<ModeSink> mode, const ModeOutputs& outputs, const TimeWindow& window,
                 bool within_pass)
        : mode_(std::move(mode)), outputs_(outputs), window_(window), within_pass_(within_pass) {}

    void add(const ListRow& row, std::uint32_t pass, bool in_window) override;
    std::optional<std::string> finish(const PassesDone& done) override;

private:
    // A file that may be a copy: its row, size and, once asked, its print.
    struct Candidate {
        std::int64_t size;
        ContentPrint print;
        std::uint32_t row;
    };
    // Among alike[from, to), files of one key and size: which are copies of
    // which, into original (by row).
    void mark_copies(std::vector<Candidate>& alike, std::size_t from, std::size_t to,
                     std::vector<std::uint32_t>& original) const;

    std::unique_ptr<ModeSink> mode_;
    const ModeOutputs& outputs_;
    TimeWindow window_;
    bool within_pass_;
    HeldRows rows_;
};

// What could be a copy of what: the same level, player count, finish and
// file size (where known). Equal keys are compared byte for byte.
bool may_be_copies(const HeldRow& a, const HeldRow& b);
