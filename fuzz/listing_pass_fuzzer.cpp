// A whole listing pass with the report on, over a folder made from the input
// (see folder_input.h): rows whose texts fit, indexes 0, 1, 2, ..., and a
// stat.txt holding exactly their lines, with nothing else left behind; and
// the same again with reader threads or the ring, which may be made to fail
// mid-pass and to refuse reads for now. The entries left out, with their
// reasons (what -v prints), are the same both ways, and the command line's
// summary of the rows adds up.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/modes/level_tally.h"
#include "cli/modes/summary.h"
#include "filesys/io_ring.h"
#include "fuzz/folder_input.h"
#include "fuzz/text_checks.h"
#include "fuzz/work_folder.h"
#include "listing/listing.h"
#include "listing/row_order.h"
#include "listing/text_report.h"

namespace fs = std::filesystem;

namespace {

class CheckingSink final : public RowSink {
public:
    void clear() override {
        rows = 0;
        lines.clear();
        kept.clear();
        left.clear();
    }
    void left_out(const LeftOut& what) override {
        require(what.kind == LeftOutKind::unread, "only entries are left out: the folder is there");
        require(!what.read.ok(), "an entry left out has a reason");
        char why[read_text_capacity + 1];
        read_text(what.read, why);
        left += std::string(what.folder) + what.name + ": " + why + "\n";
    }
    void add_row(int row_index, const ListRow& row) override {
        require(row_index == rows, "row indexes count up from 0");
        ++rows;
        require(terminated_within(row.rec_file, path_capacity), "rec file text fits");
        require(terminated_within(row.lev_file, level_text_capacity), "level name fits");
        require(row.three_digits == three_digits, "times in the unit asked for");
        require(row.players == 1 || row.players == 2, "one or two players");
        require(row.internal >= 0 && row.internal <= internal_level_count, "an internal level or none");
        check_texts(row);
        char line[report_line_capacity + 1];
        format_report_line(line, row);
        lines += line;
        lines += "\r\n";
        kept.push_back(row);
    }

    bool three_digits = false;
    int rows = 0;
    std::string lines;
    std::vector<ListRow> kept;
    std::string left;
};

// --summary's numbers: every row in one group, the best the earliest
// finished row of its group with the lowest time, each group's first row its
// first, and the internal totals over the internal levels.
void check_summary(const std::vector<ListRow>& rows, bool three_digits) {
    LevelTally tally;
    std::vector<std::size_t> group_of;
    for (std::size_t i = 0; i < rows.size(); ++i) group_of.push_back(tally.add(rows[i], i).group);
    const std::vector<LevelStats>& groups = tally.groups();
    require(tally.level_order().size() == groups.size(), "every group in the level order");
    // Each group counted again from its rows, the slow way.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const LevelStats& level = groups[g];
        int runs = 0, finished = 0;
        std::optional<std::size_t> best, first;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ListRow& row = rows[i];
            const bool same_level = row.players == level.players && row.internal == level.internal &&
                                    (row.internal != 0 || level.lev_file == row.lev_file);
            require(same_level == (group_of[i] == g), "a row is in its level's group alone");
            if (!same_level) continue;
            if (!first) first = i;
            ++runs;
            if (!row.finished) continue;
            ++finished;
            if (!best || row.time < rows[*best].time) best = i;
        }
        require(level.runs == runs && level.finished == finished, "a group counts its runs");
        require(first && level.first == *first, "a group's first run is its first");
        require(level.best == best, "a group's best is its earliest lowest time");
        require(!best || level.best_time == rows[*best].time, "a group's best time is its best run's");
    }
    for (const int players : {1, 2}) {
        bool internal_run = false;
        for (const ListRow& row : rows)
            internal_run = internal_run || (row.internal != 0 && row.players == players);
        const std::optional<InternalTotal> total = internal_total(groups, players);
        require(total.has_value() == internal_run, "a total where an internal run of its kind is");
        if (!total) continue;
        require(total->levels_finished + static_cast<int>(total->missing.size()) == internal_level_count,
                "every internal level finished or missing");
        require(!total_time_text(total->value, three_digits).empty(), "the total has a text");
    }
}

void make_entry(std::size_t index, const FolderEntry& entry) {
    const std::string path = "rec/" + entry_name(index, entry.selector);
    switch (entry_kind(entry.selector)) {
        case EntryKind::File: {
            std::ofstream out(path, std::ios::binary);
            out.write(entry.content.data(), static_cast<std::streamsize>(entry.content.size()));
            break;
        }
        case EntryKind::LinkToFirst: symlink(entry_name(0, 0).c_str(), path.c_str()); break;
        case EntryKind::LinkLoop: symlink(entry_name(index, entry.selector).c_str(), path.c_str()); break;
        case EntryKind::Directory: mkdir(path.c_str(), 0700); break;
        case EntryKind::Fifo: mkfifo(path.c_str(), 0600); break;
    }
}

// The ring's trouble, chosen by the input: every nth read refused for now,
// and the submission after the nth failing, which stops the ring.
int refused_every = 0;
int fails_after = 0;
int reads = 0, submits = 0;
int ring_trouble(IoRingStep step) {
    if (step == IoRingStep::Read && refused_every > 0 && ++reads % refused_every == 0) return -EAGAIN;
    if (step == IoRingStep::Submit && fails_after > 0 && ++submits == fails_after) return -EIO;
    return 0;
}

std::string contents(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    enter_work_folder();
    std::error_code ignored;
    fs::remove_all("rec", ignored);
    fs::remove("stat.txt", ignored);
    fs::create_directory("rec");
    const std::vector<FolderEntry> entries = split_entries(data + 2, size - 2);
    for (std::size_t i = 0; i < entries.size(); ++i) make_entry(i, entries[i]);

    ListOptions options;
    options.filter = static_cast<FilterMode>((data[0] & 0x07) % 5);
    options.three_digits = (data[0] & 0x08) != 0;
    options.internal_number = static_cast<std::int8_t>(data[1]);
    std::snprintf(options.external_name, sizeof options.external_name, "%s", "Foo.lev");

    // One read at a time, then 1 to 8 reader threads or reads in the ring
    // started at once: the same rows and the same stat.txt.
    std::string lines[2], left[2];
    const int helpers = 1 << (data[0] >> 4 & 3);
    const PassReaders readers[2] = {{0, 0},
                                    data[0] & 0x40 ? PassReaders{0, 0, helpers} : PassReaders{helpers, 0}};
    refused_every = data[1] & 0x07;
    fails_after = data[1] >> 3 & 0x1f;
    reads = submits = 0;
    for (int run = 0; run < 2; ++run) {
        CheckingSink sink;
        sink.three_digits = options.three_digits;
        TextReport report;
        SinkPair both(sink, report);
        if (run == 1 && (data[0] & 0x80)) set_io_ring_fault(ring_trouble);
        run_listing_pass(options, both, readers[run]);
        set_io_ring_fault(nullptr);
        report.finish();

        require(report.succeeded(), "stat.txt written");
        require(contents("stat.txt") == sink.lines, "stat.txt holds the rows' lines");
        for (const auto& e : fs::directory_iterator("."))
            require(e.path().filename() == "rec" || e.path().filename() == "stat.txt",
                    "nothing but stat.txt written");
        lines[run] = sink.lines;
        left[run] = sink.left;
        if (run == 0) check_summary(sink.kept, options.three_digits);
    }
    require(lines[0] == lines[1], "reads in flight list what one read at a time lists");
    require(left[0] == left[1],
            "reads in flight leave out what one read at a time does, for the same reasons");
    return 0;
}
