#include "listing/listing.h"

#include <cstdio>
#include <cstring>

#include "filesys/file_names.h"
#include "filesys/find_files.h"
#include "listing/read_ahead.h"
#include "listing/ring_reads.h"

namespace {

bool keeps(const ListOptions& options, LevelClass level, const char* lev_file) {
    switch (options.filter) {
        case FilterMode::AllLevs: return true;
        case FilterMode::Internals: return level.internal;
        case FilterMode::Externals: return !level.internal;
        case FilterMode::Internal: return level.internal && level.number == options.internal_number;
        case FilterMode::External:
            return !level.internal && std::strcmp(lev_file, options.external_name) == 0;
    }
    return false;
}

void set_facts(ListRow& row, const FileFacts& facts) {
    row.modified = facts.modified;
    row.size = facts.size;
    row.facts_known = facts.known;
}

// A byte as a two's-complement signed value, whatever char's signedness.
int signed_byte(char c) { return (static_cast<unsigned char>(c) ^ 0x80) - 0x80; }

}  // namespace

LevelClass classify_level(char* level_text) {
    if (std::strncmp(level_text, "QWQUU0", 6) != 0) return {false, 0};
    // The 7th and 8th characters as signed bytes, not checked for digits:
    // the range test alone decides, as in the game.
    const int c7 = signed_byte(level_text[6]);
    const int c8 = c7 == 0 ? 0 : signed_byte(level_text[7]);
    const int n = (c7 - 48) * 10 + (c8 - 48);
    if (n < 1 || n > internal_level_count) return {false, 0};
    std::snprintf(level_text, level_text_capacity + 1, "internal %d", n);
    return {true, n};
}

namespace {

// A reader's work on one entry: read it, recognise its level, apply the filter.
class FilteredRead final : public EntryRead {
public:
    explicit FilteredRead(const ListOptions& options) : options_(options) {}

    void read(RecSummary& summary, RecSource& file, EntrySlot& slot) const override {
        ListRow& row = slot.row;
        slot.read = summary.read(file, row.time, row.lev_file, row.s_m, options_.three_digits,
                                 options_.file_facts ? FactsWanted::yes : FactsWanted::no);
        slot.kept = slot.read && keeps(options_, classify_level(row.lev_file), row.lev_file);
        row.finished = summary.finished;
        row.finish_time = summary.finish_time;
        // As the read found them after its reads: no call more.
        if (options_.file_facts) set_facts(row, slot.read ? summary.facts : FileFacts{});
    }

private:
    const ListOptions& options_;
};

}  // namespace

void run_listing_pass(const ListOptions& options, RowSink& sink, PassReaders readers) {
    sink.clear();
    char prefix[path_capacity + 1];  // the pattern's directory part, as read
    const std::size_t prefix_length = pattern_folder(options.pattern, prefix);
    prefix[prefix_length] = '\0';  // for what is left out

    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(options.pattern, &found);
    bool more = find != INVALID_HANDLE_VALUE;
    if (!more) {
        if (const SystemError failure = find_failure(options.pattern); failure.code != 0)
            sink.left_out(
                {LeftOutKind::folder, prefix, "", {RecFault::cannot_open, NotRec::version, 0, failure}});
    }

    const FilteredRead read(options);
    ReadAhead ahead(readers, read, start_ring);
    int row_index = 0;
    for (;;) {
        // Names go out in batches of half a window, so readers wake once a batch.
        if (more && (ahead.free_slots() * 2 >= ahead.window() || ahead.pending() == 0)) {
            while (more && ahead.free_slots() > 0) {
                const std::size_t name_length = std::strlen(found.cFileName);
                if (prefix_length + name_length <= path_capacity) {
                    EntrySlot& slot = ahead.next_free();
                    std::memcpy(slot.path, prefix, prefix_length);
                    std::memcpy(slot.path + prefix_length, found.cFileName, name_length + 1);
                    std::memcpy(slot.row.rec_file, found.cFileName, name_length + 1);
                } else {
                    sink.left_out({LeftOutKind::too_long, prefix, found.cFileName, {}});
                }
                more = FindNextFileA(find, &found);
            }
            ahead.publish();
        }
        const EntrySlot* slot = ahead.oldest();
        if (!slot) break;
        if (slot->kept) {
            sink.add_row(row_index, slot->row);
            ++row_index;
        } else if (slot->read) {
            sink.filtered_out(slot->row);
        } else {
            sink.left_out({LeftOutKind::unread, prefix, slot->row.rec_file, slot->read});
        }
        ahead.take_oldest();
    }
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}
