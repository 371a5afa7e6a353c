// recfile: the rec file format as far as the listing needs it (level, player
// count, events) and the finish time with its text. Reads files, never writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "filesys/positional_file.h"
#include "recfile/rec_source.h"

// One 16-byte event, laid out in memory exactly as in the file.
struct RecEvent {
    double time;
    std::int16_t info;
    std::int16_t kind;
    std::int16_t extra_lo;
    std::int16_t extra_hi;
};
static_assert(sizeof(RecEvent) == 16, "events are read in place");

constexpr int rec_version = 131;
constexpr int path_capacity = 259;  // pattern and joined path, without the NUL
constexpr int level_text_capacity = 15;
constexpr int time_text_capacity = 19;

// The field that makes a file no rec file.
enum class NotRec { version, multi, event_count };

// What a read of a rec file came to: ok, or why not.
struct RecRead {
    RecFault fault = RecFault::none;
    NotRec field = NotRec::version;  // with not_rec
    std::int32_t value = 0;          // with not_rec: the field's value
    SystemError system;              // with cannot_open, folder and cannot_read; 0 when unknown

    bool ok() const { return fault == RecFault::none; }
    explicit operator bool() const { return ok(); }
};

constexpr int read_text_capacity = 127;

// The result as a short English text for users, such as "empty" or
// "not a rec file: version 130, not 131", into text with room for
// read_text_capacity characters and the NUL.
void read_text(const RecRead& result, char* text);

// Whether a read is to give the file's time and size (RecSummary::facts).
// Without them it asks the file system nothing but its reads, unless they
// leave in doubt that the file kept still while it was read.
enum class FactsWanted : bool { no, yes };

struct RecSummary {
    // Of the last file read whole: its players, and the finish event's time,
    // kept for typed output (0 when the run did not finish).
    std::int32_t player_count = 0;
    bool finished = false;
    double finish_time = 0;
    // With FactsWanted::yes, its time and size as they were after the reads
    // (or as the file was opened, where they agree with the reads), where the
    // source tells; unknown otherwise.
    FileFacts facts;

    void clear();

    // Reads the rec file from file and writes the level file's name as
    // recorded into level_text (room for level_text_capacity characters and
    // the NUL), with its reason where it could not be opened or read. Ok only
    // when every record was read whole and is version 131; then the name and
    // the fields above belong to this file. For the same bytes it asks for
    // the same reads in the same order, and none after one that failed: the
    // ring's replay (listing/ring_reads.h) depends on that, and counts each
    // time it does not hold.
    RecRead read(RecSource& file, char* level_text, FactsWanted facts_wanted = FactsWanted::no);
};

// The finish event of a run, or null: player1's and player2's events in file
// order; player2 is empty for a one-player file.
const RecEvent* finish_event(std::span<const RecEvent> player1, std::span<const RecEvent> player2);

struct SplitTime {
    std::int32_t minutes;
    std::int32_t seconds;
    std::int32_t fraction;
};

// t in hundredths (thousandths with three_digits), truncated toward zero,
// its low 32 bits as a signed number: what the time text is made from.
std::int32_t time_product(double time, bool three_digits);

// A time_product in minutes, seconds and hundredths (thousandths with
// three_digits), each part with the product's sign.
SplitTime split_product(std::int32_t product, bool three_digits);

// The finish time t in minutes, seconds and hundredths (thousandths with
// three_digits), truncated the way the game's own tools show it.
SplitTime split_time(double time, bool three_digits);

// "%ld:%02ld.%02ld" (".%03ld" with three digits) into text, which has room
// for time_text_capacity characters and the NUL.
void format_time(char* text, SplitTime t, bool three_digits);
