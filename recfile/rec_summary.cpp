#include "recfile/rec_summary.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "recfile/rec_cursor.h"

static_assert(std::endian::native == std::endian::little, "events are read in place");

namespace {

constexpr std::size_t header_size = 36;  // up to the frame data
constexpr std::int64_t frame_bytes_per_frame = 2 * 4 + 7 * 2 + 5 * 1;
// The read behind the frame data: a record's count, events and end marker, and
// the next record's header, in one system call for up to 509 events.
constexpr std::size_t tail_read_size = RecCursor::window_size;

std::int64_t frame_bytes(std::int32_t frame_count) {
    return frame_count > 0 ? frame_bytes_per_frame * frame_count : 0;
}

// The level name as text: up to its NUL, at most 15 characters when it has none.
void copy_level_text(char* level_text, const unsigned char* name) {
    std::size_t n = 0;
    while (n < level_text_capacity && name[n] != 0) ++n;
    std::memcpy(level_text, name, n);
    level_text[n] = '\0';
}

RecRead not_rec(NotRec field, std::int32_t value) { return {RecFault::not_rec, field, value, {}}; }

RecRead failed(RecFault fault) { return {fault, NotRec::version, 0, {}}; }

// A file that could not be opened or read, with the system's reason.
RecRead file_failed(const RecSource& file) {
    const SystemError why = file.failure();
    switch (file_failure(file.opened(), why)) {
        case FileFailure::cannot_open: return {RecFault::cannot_open, NotRec::version, 0, why};
        case FileFailure::folder: return {RecFault::folder, NotRec::version, 0, why};
        case FileFailure::cannot_read: break;
    }
    return {RecFault::cannot_read, NotRec::version, 0, why};
}

// One record: its header, frames skipped, its events and end marker. Writes
// the level's name once the header proves a rec file.
RecRead read_record(RecCursor& in, std::vector<RecEvent>& events, std::int32_t& multi, char* level_text) {
    in.prefetch(header_size);
    const std::int32_t frame_count = in.i32();
    const std::int32_t version = in.i32();
    multi = in.i32();
    in.skip(8);
    unsigned char level_name[16];
    in.bytes(level_name, sizeof level_name);
    if (!in.ok()) return failed(in.fault());
    if (version != rec_version) return not_rec(NotRec::version, version);
    if (multi != 0 && multi != 1) return not_rec(NotRec::multi, multi);
    copy_level_text(level_text, level_name);

    in.skip(frame_bytes(frame_count));
    in.prefetch(tail_read_size);
    const std::int32_t count = in.i32();
    if (count < 0) return not_rec(NotRec::event_count, count);
    in.array(events, count);
    in.i32();  // end marker
    return failed(in.fault());
}

// What is asked of the file system after reads that gave a rec file whole.
// They add up where the last read came back short exactly where the records
// end: the file then had that size, and nothing needs asking unless its time
// and size are wanted. A file truncated in place while it is read can hand
// over zeros for the bytes it lost in a full-length read; a later read then
// finds the end short of the records or apart from their end, and the size
// now tells. (A cut inside the last read itself that leaves the records
// ending where the old file did is not seen: no read comes after it.)
FileFacts facts_after_reads(RecSource& file, const RecCursor& in, FactsWanted wanted) {
    const bool adds_up = in.known_end() == in.offset();
    if (wanted == FactsWanted::no) return adds_up ? FileFacts{} : file.facts_now();
    // Taken when the file was opened, they serve where they agree with the reads.
    const FileFacts opened = file.facts_when_opened();
    if (adds_up && opened.known && opened.size == in.offset()) return opened;
    return file.facts_now();
}

}  // namespace

void read_text(const RecRead& result, char* text) {
    constexpr std::size_t room = read_text_capacity + 1;
    char reason[read_text_capacity + 1] = "";
    if (result.system.code != 0) {
        std::strcpy(reason, ": ");
        system_error_text(result.system, reason + 2, read_text_capacity - 2);
    }
    switch (result.fault) {
        case RecFault::none: std::snprintf(text, room, "read"); return;
        case RecFault::cannot_open: std::snprintf(text, room, "could not be opened%s", reason); return;
        case RecFault::folder: std::snprintf(text, room, "a folder"); return;
        case RecFault::cannot_read: std::snprintf(text, room, "could not be read%s", reason); return;
        case RecFault::empty: std::snprintf(text, room, "empty"); return;
        case RecFault::too_short: std::snprintf(text, room, "too short to be a rec file"); return;
        case RecFault::truncated: std::snprintf(text, room, "cut short"); return;
        case RecFault::changed: std::snprintf(text, room, "cut short while it was read"); return;
        case RecFault::not_rec: break;
    }
    const long value = result.value;
    switch (result.field) {
        case NotRec::version:
            std::snprintf(text, room, "not a rec file: version %ld, not %d", value, rec_version);
            return;
        case NotRec::multi:
            std::snprintf(text, room, "not a rec file: player flag %ld, not 0 or 1", value);
            return;
        case NotRec::event_count:
            std::snprintf(text, room, "not a rec file: event count %ld, below 0", value);
            return;
    }
}

void RecSummary::clear() {
    player_count = 0;
    finished = false;
    finish_time = 0;
    facts = {};
}

RecRead RecSummary::read(RecSource& file, char* level_text, FactsWanted facts_wanted) {
    // Released when the call returns: a pass must not hold the largest file's events.
    std::vector<RecEvent> events[2];
    RecCursor in(file);
    std::int32_t multi = 0;
    // A file that cannot hold one header is no rec file cut short: its first
    // read, the header's, says so without another.
    in.prefetch(header_size);
    const std::int64_t end = in.known_end();
    if (end == 0) return failed(RecFault::empty);
    if (end > 0 && end < static_cast<std::int64_t>(header_size)) return failed(RecFault::too_short);
    RecRead result = read_record(in, events[0], multi, level_text);
    // The first record's multi says whether a second follows; the second's
    // decides the player count, as the game reads it.
    if (result && multi == 1) result = read_record(in, events[1], multi, level_text);
    if (result.fault == RecFault::cannot_read) return file_failed(file);
    // Records that end early in a file now shorter than earlier reads found
    // it: cut while it was read, not written short.
    if (result.fault == RecFault::truncated) {
        const FileFacts now = file.facts_now();
        if (now.known && now.size < in.proven()) return failed(RecFault::changed);
    }
    if (!result) return result;
    const FileFacts now = facts_after_reads(file, in, facts_wanted);
    if (now.known && now.size < in.offset()) return failed(RecFault::changed);
    facts = facts_wanted == FactsWanted::yes ? now : FileFacts{};

    player_count = multi + 1;
    const std::span<const RecEvent> player2 = player_count == 2 ? events[1] : std::span<const RecEvent>();
    const RecEvent* finish = finish_event(events[0], player2);
    finished = finish != nullptr;
    finish_time = finish ? finish->time : 0;
    return result;
}
