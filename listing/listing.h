// listing: one pass over the files a pattern matches — enumerate, read,
// recognise internal levels, filter, and hand each kept row to a sink and,
// on request, to the stat.txt report.
#pragma once

#include <cstdint>

#include "recfile/rec_summary.h"

enum class FilterMode : int { AllLevs = 0, Internals = 1, Externals = 2, Internal = 3, External = 4 };

constexpr int external_name_capacity = 19;

struct ListOptions {
    char pattern[path_capacity + 1] = "rec/*.rec";
    FilterMode filter = FilterMode::AllLevs;
    std::int8_t internal_number = 0;
    char external_name[external_name_capacity + 1] = {};
    bool three_digits = false;
    bool report = false;
    bool file_facts = false;  // each row's file modification time and size
};

// The four texts of a kept file, in column order, and the finish event's
// time that the time text was made from (for typed output).
struct ListRow {
    char rec_file[path_capacity + 1];
    char lev_file[level_text_capacity + 1];
    char s_m[s_m_text_capacity + 1];
    char time[time_text_capacity + 1];
    bool finished = false;
    double finish_time = 0;  // in rec time units; 0 when not finished
    // With ListOptions::file_facts: seconds since 1970-01-01 UTC, and bytes.
    std::int64_t modified = 0;
    std::int64_t size = 0;
    bool facts_known = false;
};

// What a pass left out, apart from the rows its filter does not keep.
enum class LeftOutKind : int {
    folder,    // the pattern's folder could not be listed: read.system says why
    too_long,  // the folder and the name together are longer than path_capacity
    unread,    // the entry is no rec file read whole: read says why
};

struct LeftOut {
    LeftOutKind kind;
    const char* folder;     // the pattern's folder part as read ("" for the current folder)
    const char* name = "";  // the entry's name; "" for a folder
    RecRead read;
};

// Where a pass sends its rows. add_row copies the texts: the pass reuses them.
class RowSink {
public:
    virtual void clear() = 0;
    virtual void add_row(int row_index, const ListRow& row) = 0;
    // Each entry or folder left out, in enumeration order; the dialog leaves
    // them out without a word.
    virtual void left_out(const LeftOut& what) { (void)what; }

protected:
    ~RowSink() = default;
};

class TextReport;

// Runs one pass. report is used only when options.report is set and the
// pattern's folder could be listed: one that cannot be (the sink's left_out
// says why) leaves stat.txt as it was. The sink and the report are called on
// the calling thread only, in enumeration order.
void run_listing_pass(const ListOptions& options, RowSink& sink, TextReport& report);

// How a pass keeps reads in flight. While its reads are quick (files in
// memory) the calling thread reads alone, or with one reader thread in a pass
// of a few hundred files or more. Once a few of its reads in a row have
// taken longer than slow_read_us, it keeps up to ring_reads files in flight
// through io_uring (Linux); where that is missing or refused, or ring_reads
// is 0, up to threads reader threads join it instead. slow_read_us 0 starts
// them at once; threads 0 and ring_reads 0 read one file at a time.
struct PassReaders {
    int threads;
    int slow_read_us;
    int ring_reads = 0;
};
// Chosen by measurement (README, Benchmarks).
constexpr PassReaders default_pass_readers{32, 100, 128};

void run_listing_pass(const ListOptions& options, RowSink& sink, TextReport& report, PassReaders readers);

struct LevelClass {
    bool internal;
    int number;
};

// Recognises the game's internal levels (QWQUU001.LEV to QWQUU055.LEV) and
// rewrites their text to "internal N" in place.
LevelClass classify_level(char* level_text);
