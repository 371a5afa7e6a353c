#include "listing/listing.h"

#include <cstring>

#include "filesys/file_names.h"
#include "filesys/folder_listing.h"
#include "listing/read_ahead.h"
#include "listing/ring_reads.h"

namespace {

bool keeps(const ListOptions& options, const ListRow& row) {
    switch (options.filter) {
        case FilterMode::AllLevs: return true;
        case FilterMode::Internals: return row.internal != 0;
        case FilterMode::Externals: return row.internal == 0;
        case FilterMode::Internal: return row.internal != 0 && row.internal == options.internal_number;
        case FilterMode::External:
            return row.internal == 0 && std::strcmp(row.lev_file, options.external_name) == 0;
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

int internal_level(const char* lev_file) {
    if (std::strncmp(lev_file, "QWQUU0", 6) != 0) return 0;
    // The 7th and 8th characters as signed bytes, not checked for digits:
    // the range test alone decides, as in the game.
    const int c7 = signed_byte(lev_file[6]);
    const int c8 = c7 == 0 ? 0 : signed_byte(lev_file[7]);
    const int n = (c7 - 48) * 10 + (c8 - 48);
    return n >= 1 && n <= internal_level_count ? n : 0;
}

namespace {

// A reader's work on one entry: read it, recognise its level, apply the filter.
class FilteredRead final : public EntryRead {
public:
    explicit FilteredRead(const ListOptions& options) : options_(options) {}

    void read(RecSummary& summary, RecSource& file, EntrySlot& slot) const override {
        ListRow& row = slot.row;
        slot.read =
            summary.read(file, row.lev_file, options_.file_facts ? FactsWanted::yes : FactsWanted::no);
        row.internal = static_cast<std::int8_t>(slot.read ? internal_level(row.lev_file) : 0);
        row.players = static_cast<std::int8_t>(summary.player_count);
        row.finished = summary.finished;
        row.three_digits = options_.three_digits;
        row.time = summary.finished ? time_product(summary.finish_time, options_.three_digits) : 0;
        row.finish_time = summary.finish_time;
        slot.kept = slot.read && keeps(options_, row);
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

    FolderListing names(options.pattern);
    if (!names.name() && names.failure().code != 0)
        sink.left_out(
            {LeftOutKind::folder, prefix, "", {RecFault::cannot_open, NotRec::version, 0, names.failure()}});

    const FilteredRead read(options);
    ReadAhead ahead(readers, read, start_ring);
    int row_index = 0;
    for (;;) {
        // Names go out in batches of half a window, so readers wake once a batch.
        if (names.name() && (ahead.free_slots() * 2 >= ahead.window() || ahead.pending() == 0)) {
            for (const char* name; (name = names.name()) && ahead.free_slots() > 0; names.next()) {
                const std::size_t name_length = std::strlen(name);
                if (prefix_length + name_length <= path_capacity) {
                    EntrySlot& slot = ahead.next_free();
                    std::memcpy(slot.path, prefix, prefix_length);
                    std::memcpy(slot.path + prefix_length, name, name_length + 1);
                    std::memcpy(slot.row.rec_file, name, name_length + 1);
                } else {
                    sink.left_out({LeftOutKind::too_long, prefix, name, {}});
                }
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
}
