// listing: what a pass shares with the readers that keep its reads in
// flight, so that they depend on this and not on each other: the slot an
// entry travels in, the pass's read of one entry (EntryRead), and the reads
// kept in flight beside the calling thread (InFlightReads: the ring,
// ring_reads.h), which the window of reader threads (read_ahead.h) drives.
#pragma once

#include <atomic>
#include <memory>

#include "listing/list_row.h"

// How a pass keeps reads in flight. While its reads are quick (files in
// memory) the calling thread reads alone, or with one reader thread in a pass
// of a few hundred files or more. Once a few of its reads in a row have
// taken longer than slow_read_us, it keeps up to ring_reads files in flight
// through io_uring (Linux); where that is missing or refused, or ring_reads
// is 0, up to threads reader threads join it instead. slow_read_us at_once
// starts them at once; threads 0 and ring_reads 0 read one file at a time.
struct PassReaders {
    int threads;
    int slow_read_us;
    int ring_reads = 0;

    // The slow_read_us that times no read: the help starts with the pass.
    static constexpr int at_once = 0;
    bool help_at_once() const { return slow_read_us == at_once; }
};
// Chosen by measurement (docs/benchmarks.md).
constexpr PassReaders default_pass_readers{32, 100, 128};

// One matched entry on its way through a pass.
struct EntrySlot {
    char path[path_capacity + 1];  // named by the calling thread, with row.rec_file
    ListRow row;                   // the rest by a reader
    RecRead read;                  // how the read went, with the reason where it failed
    bool kept = false;             // read whole and kept by the filter
    std::atomic<int> done{0};      // the entry's index + 1 once read
};

// The pass's work on one entry, done by whichever reader claimed it, on
// that reader's thread.
class EntryRead {
public:
    // Reads the entry named in slot from file (opened from slot.path) with
    // summary, which belongs to the thread that calls it.
    virtual void read(RecSummary& summary, RecSource& file, EntrySlot& slot) const = 0;

protected:
    ~EntryRead() = default;
};

// read over the slot's file opened by path, with positional reads; where it
// cannot be opened, so do the reads fail, and the reader says why.
inline void read_from_path(const EntryRead& read, RecSummary& summary, EntrySlot& slot) {
    RecFile file;
    file.open(slot.path);
    read.read(summary, file, slot);
}

// Reads that the calling thread keeps in flight over the window's slots
// beside its own, handing each entry's slot back with its done set.
class InFlightReads {
public:
    // Room for one more entry.
    virtual bool has_room() const = 0;
    // Entries in flight.
    virtual bool busy() const = 0;
    // Starts reading entry, which the calling thread claimed for it.
    virtual void start(int entry) = 0;
    // Waits for something to finish and handles all that has (the slot's
    // done is its entry + 1). Where the reads stop working, their entries
    // are read by the calling thread and no more are taken.
    virtual void turn() = 0;
    // Waits for what the system still holds and frees what it can.
    virtual void close() = 0;

protected:
    ~InFlightReads() = default;
};

struct CloseInFlight {
    void operator()(InFlightReads* reads) const { reads->close(); }
};
using InFlightPtr = std::unique_ptr<InFlightReads, CloseInFlight>;

// Starts reads that keep up to in_flight entries of slots (a window of
// window slots) in flight, read with read and summary; null where the system
// has no such reads or refuses them.
using StartInFlight = InFlightPtr (*)(EntrySlot* slots, int window, int in_flight, const EntryRead& read,
                                      RecSummary& summary);
