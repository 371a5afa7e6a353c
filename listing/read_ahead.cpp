#include "listing/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "listing/ring_reads.h"

namespace {

// Reads in a row slower than slow_read_us that show the files are not in memory.
constexpr int slow_reads_to_start = 3;
// Slots per reader, so that one slow file does not stop the others.
constexpr int slots_per_reader = 8;
// Readers that join at once a pass that fills its window, while
// its files are in memory: one, on a second core, takes about 40% off the
// pass; more only contend (README, Benchmarks).
constexpr int warm_readers = 1;

} // namespace

ReadAhead::ReadAhead(PassReaders readers, ReadEntry read, const void* context)
    : readers_wanted_(readers),
      window_(std::max(slots_per_reader * (readers.threads > 0 ? readers.threads + 1 : 1), readers.ring_reads)),
      slots_(new EntrySlot[static_cast<std::size_t>(window_)]), read_(read), context_(context) {
    summary_.clear();
}

void ReadAhead::publish() {
    if (unpublished_ == 0) return;
    named_count_ += unpublished_;
    unpublished_ = 0;
    bool wake;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        named_.store(named_count_, std::memory_order_release);
        wake = sleeping_readers_ > 0;
    }
    if (wake) names_cv_.notify_all();
    if (pending() == window_ || readers_wanted_.slow_read_us == 0) start_readers(warm_readers);
    if (readers_wanted_.slow_read_us == 0 && !all_help_started()) start_help();
}

// What slow reads call for: the ring where the kernel gives one, else all the threads.
void ReadAhead::start_help() {
    if (readers_wanted_.ring_reads > 0) {
        ring_ = start_ring(slots_.get(), window_, readers_wanted_.ring_reads, read_, context_, summary_);
        if (ring_) return;
        readers_wanted_.ring_reads = 0;  // refused: threads from now on
    }
    start_readers(readers_wanted_.threads);
}

// The ring's free lanes take the next unclaimed entries.
void ReadAhead::feed_ring() {
    while (ring_has_room(*ring_)) {
        int next = claimed_.load(std::memory_order_relaxed);
        if (next >= named_count_) return;
        if (claimed_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) ring_read(*ring_, next);
    }
}

bool ReadAhead::all_help_started() const {
    return ring_ || (readers_wanted_.ring_reads == 0 && static_cast<int>(readers_.size()) >= readers_wanted_.threads);
}

// Fewer threads when the system refuses more only means fewer reads in flight.
void ReadAhead::start_readers(int count) {
    if (count > readers_wanted_.threads) count = readers_wanted_.threads;
    while (static_cast<int>(readers_.size()) < count) {
        try {
            readers_.emplace_back([this] { reader_loop(); });
        } catch (const std::system_error&) {
            readers_wanted_.threads = static_cast<int>(readers_.size());
            return;
        }
    }
}

// False when the pass ended before entry was named.
bool ReadAhead::wait_named(int entry) {
    if (named_.load(std::memory_order_acquire) > entry) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    ++sleeping_readers_;
    names_cv_.wait(lock, [&] { return closed_ || named_.load(std::memory_order_relaxed) > entry; });
    --sleeping_readers_;
    return named_.load(std::memory_order_relaxed) > entry;
}

void read_from_path(ReadEntry read, const void* context, RecSummary& summary, EntrySlot& slot) {
    RecFile file;
    file.open(slot.path);
    read(context, summary, file, slot);
}

void ReadAhead::read(RecSummary& summary, int entry) {
    EntrySlot& slot = slot_of(entry);
    read_from_path(read_, context_, summary, slot);
    // Sequentially consistent with caller_waiting_: either the calling thread
    // sees this entry done or this thread sees it waiting.
    slot.done.store(entry + 1);
    if (caller_waiting_.load()) {
        { const std::lock_guard<std::mutex> lock(mutex_); }  // it is inside wait() now
        done_cv_.notify_one();
    }
}

// A read by the calling thread, timed until the ring or every reader has started.
void ReadAhead::read_here(int entry) {
    if (all_help_started()) {
        read(summary_, entry);
        return;
    }
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    read(summary_, entry);
    const bool slow = clock::now() - start > std::chrono::microseconds(readers_wanted_.slow_read_us);
    slow_in_a_row_ = slow ? slow_in_a_row_ + 1 : 0;
    if (slow_in_a_row_ >= slow_reads_to_start) start_help();
}

void ReadAhead::reader_loop() {
    RecSummary summary;
    summary.clear();
    for (;;) {
        const int entry = claimed_.fetch_add(1, std::memory_order_relaxed);
        if (!wait_named(entry)) return;
        read(summary, entry);
    }
}

EntrySlot* ReadAhead::oldest() {
    if (taken_ == named_count_) return nullptr;
    EntrySlot& slot = slot_of(taken_);
    for (;;) {
        if (ring_) feed_ring();
        if (slot.done.load(std::memory_order_acquire) == taken_ + 1) return &slot;
        if (ring_ && ring_busy(*ring_)) {
            ring_turn(*ring_);
            continue;
        }
        // Rather than wait, read the next unclaimed entry here (the ring, where
        // there is one, has taken all it has room for).
        int next = claimed_.load(std::memory_order_relaxed);
        if (next < named_count_) {
            if (claimed_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) read_here(next);
            continue;
        }
        // Every named entry is with a reader: sleep until the oldest is read.
        std::unique_lock<std::mutex> lock(mutex_);
        caller_waiting_.store(true);
        done_cv_.wait(lock, [&] { return slot.done.load() == taken_ + 1; });
        caller_waiting_.store(false);
    }
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    names_cv_.notify_all();
    for (std::thread& t : readers_) t.join();
}
