// A RowSink that keeps what it was given, for checking a pass.
#pragma once

#include <string>
#include <vector>

#include <cstdio>

#include "listing/listing.h"
#include "listing/text_report.h"

struct RecordedRow {
    int index;
    std::string rec_file, lev_file, s_m, time;
    bool operator==(const RecordedRow&) const = default;
};

class RecordingSink final : public RowSink {
public:
    void clear() override {
        rows.clear();
        listed.clear();
        ++clears;
    }
    void add_row(int row_index, const ListRow& row) override {
        rows.push_back(
            {row_index, row.rec_file, level_text(row).text, players_text(row.players), time_text(row).text});
        listed.push_back(row);
        facts.push_back(row.facts_known
                            ? std::to_string(row.size) + " bytes at " + std::to_string(row.modified)
                            : std::string("-"));
    }
    // "PATH: why", as the command line's --verbose words it.
    void left_out(const LeftOut& what) override {
        char why[read_text_capacity + 1];
        read_text(what.read, why);
        if (what.kind == LeftOutKind::too_long) std::snprintf(why, sizeof why, "too long");
        left.push_back(std::string(what.kind == LeftOutKind::folder ? "folder " : "") + what.folder +
                       what.name + ": " + why);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const RecordedRow& r : rows) out.push_back(r.rec_file);
        return out;
    }

    std::vector<RecordedRow> rows;  // as shown
    std::vector<ListRow> listed;    // as given
    std::vector<std::string> left;
    std::vector<std::string> facts;  // each row's size and time, with ListOptions::file_facts
    int clears = 0;
};

// The stat.txt lines of rows, each ending in CR LF.
inline std::string report_lines(const std::vector<ListRow>& rows) {
    std::string out;
    for (const ListRow& row : rows) {
        char line[report_line_capacity + 1];
        format_report_line(line, row);
        out += std::string(line) + "\r\n";
    }
    return out;
}

// A pass into sink and into report, which it then finishes, as the dialog's
// TXT output runs one; true when stat.txt was written.
inline bool report_pass(const ListOptions& options, RowSink& sink, TextReport& report,
                        PassReaders readers = default_pass_readers) {
    SinkPair both(sink, report);
    run_listing_pass(options, both, readers);
    report.finish();
    return report.succeeded();
}

// Runs a pass over pattern into sink, with the report when asked; true when
// the report was written (or not asked for).
inline bool run_pass(RowSink& sink, bool report, const char* pattern = "rec/*.rec") {
    ListOptions options;
    std::snprintf(options.pattern, sizeof options.pattern, "%s", pattern);
    if (!report) {
        run_listing_pass(options, sink);
        return true;
    }
    TextReport text_report;
    return report_pass(options, sink, text_report);
}
