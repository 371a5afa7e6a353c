// listing: a pass's reads kept in flight through the file system's ring
// (filesys/io_ring.h), by the calling thread alone. A file takes several
// reads, each chosen by the bytes before it, so the reader runs again from
// the start over the bytes read so far until it asks for none that it lacks;
// a run costs little beside a read.
#pragma once

#include <memory>

#include "listing/read_ahead.h"

using RingPtr = std::unique_ptr<RingReads, RingReadsDeleter>;

// A ring that keeps up to in_flight entries of slots (a window of window
// slots) in flight, read with read and summary; null where the system has
// no ring or refuses one.
RingPtr start_ring(EntrySlot* slots, int window, int in_flight, ReadEntry read, const void* context,
                   RecSummary& summary);

// How many times, in this process, the reader asked the ring's replay for
// other reads than it had for the same bytes (each such file was read again
// with positional reads); for tests, which hold it at 0.
int ring_replay_divergences();

// Room for one more entry.
bool ring_has_room(const RingReads& ring);
// Entries in flight.
bool ring_busy(const RingReads& ring);
// Starts reading entry, which the calling thread claimed for the ring.
void ring_read(RingReads& ring, int entry);
// Waits for the ring to finish something and handles all it has finished
// (the slot's done is its entry + 1). Where the ring stops working (fails,
// makes no progress, or has no room it can make), its entries are read by
// the calling thread and it takes no more.
void ring_turn(RingReads& ring);
