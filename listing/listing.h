// listing: one pass over the files a pattern matches — enumerate, read,
// recognise internal levels, filter, and hand each kept row to a sink.
#pragma once

#include <cstdint>

#include "listing/entry_read.h"
#include "listing/list_row.h"
#include "recfile/rec_summary.h"

enum class FilterMode : int { AllLevs = 0, Internals = 1, Externals = 2, Internal = 3, External = 4 };

constexpr int external_name_capacity = 19;

struct ListOptions {
    char pattern[path_capacity + 1] = "rec/*.rec";
    FilterMode filter = FilterMode::AllLevs;
    std::int8_t internal_number = 0;
    char external_name[external_name_capacity + 1] = {};
    bool three_digits = false;
    bool file_facts = false;  // each row's file modification time and size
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
    // Each file read whole that the level filter does not keep, so that a
    // front end can tell an empty folder from a filter that kept nothing.
    virtual void filtered_out(const ListRow& row) { (void)row; }
    // Each entry or folder left out, in enumeration order; the dialog leaves
    // them out without a word.
    virtual void left_out(const LeftOut& what) { (void)what; }

protected:
    ~RowSink() = default;
};

// Sends each call to first, then to second: the dialog's list and stat.txt.
class SinkPair final : public RowSink {
public:
    SinkPair(RowSink& first, RowSink& second) : first_(first), second_(second) {}
    void clear() override {
        first_.clear();
        second_.clear();
    }
    void add_row(int row_index, const ListRow& row) override {
        first_.add_row(row_index, row);
        second_.add_row(row_index, row);
    }
    void filtered_out(const ListRow& row) override {
        first_.filtered_out(row);
        second_.filtered_out(row);
    }
    void left_out(const LeftOut& what) override {
        first_.left_out(what);
        second_.left_out(what);
    }

private:
    RowSink& first_;
    RowSink& second_;
};

// Runs one pass. The sink is called on the calling thread only, in
// enumeration order.
void run_listing_pass(const ListOptions& options, RowSink& sink, PassReaders readers = default_pass_readers);

// The internal level (1 to internal_level_count) a level file's name as
// recorded names (QWQUU001.LEV to QWQUU055.LEV), or 0 for an external level.
int internal_level(const char* lev_file);
