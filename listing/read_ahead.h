// listing: the pass's reads in flight. A bounded window of entry slots: the
// calling thread names entries into free slots in enumeration order, reader
// threads, the reads in flight it is given (the ring) and the calling thread
// while it waits claim and read them, and the calling thread takes them back
// in order.
// Memory is the window's, however many entries the pass has.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "listing/entry_read.h"

// What to have running beside the calling thread.
struct HelpToStart {
    int threads = 0;  // reader threads, at least
    bool ring = false;
};

// When help joins the calling thread, apart from how it reads: told of the
// calling thread's timed reads and of each batch of names, it says what to
// start. Three slow reads in a row start all the help (the ring, or threads
// where there is none); a full window starts one warm reader; help_at_once
// starts everything at once.
class HelpPolicy {
public:
    explicit HelpPolicy(PassReaders wanted) : wanted_(wanted) {}

    // Whether the calling thread's reads are to be timed: help may yet start.
    bool timing() const {
        return !ring_asked_ && (wanted_.ring_reads > 0 || threads_asked_ < wanted_.threads);
    }
    // After a batch of names, the window full or not.
    HelpToStart named(bool window_full);
    // After a timed read of the calling thread.
    HelpToStart read_took(std::int64_t nanoseconds);
    // The system has no ring or refused it: threads from now on.
    HelpToStart ring_refused();
    // The system started only running of the threads asked for: fewer from now on.
    void threads_refused(int running);

private:
    HelpToStart all_help();
    HelpToStart threads(int count);

    PassReaders wanted_;
    int slow_in_a_row_ = 0;
    int threads_asked_ = 0;
    bool ring_asked_ = false;
};

// A test's seam: called before each reader thread starts; true stands for
// the system refusing to start it.
using ReaderStartFault = bool (*)();
void set_reader_start_fault(ReaderStartFault fault);

// Nanoseconds from some fixed point; tests give their own.
using PassClock = std::int64_t (*)();
std::int64_t steady_nanoseconds();

// Three counters order an entry's way, each only growing: the calling thread
// names entries into free slots, every claimant (the calling thread, the ring
// it feeds, the reader threads) claims the next named one by try_claim, and
// the calling thread takes them back in order once read.
class ReadAhead {
public:
    // start_in_flight starts the reads in flight that the policy calls for
    // (the ring); where it is null, threads take their place.
    ReadAhead(PassReaders readers, const EntryRead& read, StartInFlight start_in_flight,
              PassClock clock = steady_nanoseconds);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();  // stops the readers and joins them

    int window() const { return window_; }
    // Named entries not yet taken.
    int pending() const { return named_.load(std::memory_order_relaxed) - taken_; }
    int free_slots() const { return window_ - pending() - naming_; }
    // The slot for the next entry; valid only while free_slots() > 0. Its
    // entry is not claimed before publish().
    EntrySlot& next_free() { return slot_of(named_.load(std::memory_order_relaxed) + naming_++); }
    // Names the entries given since the last call, for any claimant.
    void publish();

    // The oldest entry not yet taken, once read (the calling thread reads
    // entries itself or drives the ring while it waits); nullptr when every
    // named entry is taken.
    EntrySlot* oldest();
    // Frees the oldest entry's slot for a new name.
    void take_oldest() { ++taken_; }

    // The reader threads running, for tests.
    int readers_running() const { return static_cast<int>(readers_.size()); }

private:
    EntrySlot& slot_of(int entry) { return slots_[entry % window_]; }
    bool try_claim(int& entry);
    bool unclaimed() const;
    void read(RecSummary& summary, int entry);
    void read_here(int entry);
    void start(HelpToStart help);
    void feed_ring();
    void reader_loop();

    HelpPolicy policy_;
    PassClock clock_;
    int window_;
    std::unique_ptr<EntrySlot[]> slots_;
    const EntryRead& read_;
    StartInFlight start_in_flight_;
    RecSummary summary_;  // the calling thread's
    int ring_reads_;
    // The ring, once the policy calls for it; reader threads may run beside it.
    InFlightPtr ring_;

    std::atomic<int> named_{0};  // written by the calling thread only
    std::atomic<int> claimed_{0};
    int naming_ = 0;  // slots named since the last publish(), calling thread only
    int taken_ = 0;   // calling thread only
    std::vector<std::thread> readers_;

    // Sleeping, for readers with nothing unclaimed and the calling thread with
    // nothing read. A mutex and condition variables, not atomic waits: those
    // of the Windows toolchain's library can miss a wake-up.
    std::mutex mutex_;
    std::condition_variable names_cv_;  // readers wait for names
    std::condition_variable done_cv_;   // the calling thread waits for a read
    int sleeping_readers_ = 0;          // under mutex_
    bool closed_ = false;               // under mutex_
    std::atomic<bool> caller_waiting_{false};
};
