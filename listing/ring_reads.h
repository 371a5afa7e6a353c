// listing: a pass's reads kept in flight through the file system's ring
// (filesys/io_ring.h), by the calling thread alone. A file takes several
// reads, each chosen by the bytes before it, so the reader runs again from
// the start over the bytes read so far until it asks for none that it lacks;
// a run costs little beside a read.
#pragma once

#include "listing/entry_read.h"

// The ring's reads in flight, a StartInFlight; null where the system has no
// ring or refuses one.
InFlightPtr start_ring(EntrySlot* slots, int window, int in_flight, const EntryRead& read,
                       RecSummary& summary);

// How many times, in this process, the reader asked the ring's replay for
// other reads than it had for the same bytes (each such file was read again
// with positional reads); for tests, which hold it at 0.
int ring_replay_divergences();
