#include "listing/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// Reads in a row slower than slow_read_us that show the files are not in memory.
constexpr int slow_reads_to_start = 3;
// Slots per reader, so that one slow file does not stop the others.
constexpr int slots_per_reader = 8;
// Readers that join at once a pass that fills its window, while
// its files are in memory: one, on a second core, takes about 40% off the
// pass; more only contend (docs/benchmarks.md).
constexpr int warm_readers = 1;

HelpToStart both(HelpToStart a, HelpToStart b) { return {std::max(a.threads, b.threads), a.ring || b.ring}; }

ReaderStartFault reader_start_fault = nullptr;

}  // namespace

void set_reader_start_fault(ReaderStartFault fault) { reader_start_fault = fault; }

HelpToStart HelpPolicy::threads(int count) {
    count = std::min(count, wanted_.threads);
    threads_asked_ = std::max(threads_asked_, count);
    return {count, false};
}

// What slow reads call for: the ring where there is one, else all the threads.
HelpToStart HelpPolicy::all_help() {
    if (wanted_.ring_reads == 0) return threads(wanted_.threads);
    ring_asked_ = true;
    return {0, true};
}

HelpToStart HelpPolicy::named(bool window_full) {
    HelpToStart help;
    if (window_full || wanted_.help_at_once()) help = threads(warm_readers);
    if (wanted_.help_at_once() && timing()) help = both(help, all_help());
    return help;
}

HelpToStart HelpPolicy::read_took(std::int64_t nanoseconds) {
    if (!timing()) return {};
    const bool slow = nanoseconds > std::int64_t{wanted_.slow_read_us} * 1000;
    slow_in_a_row_ = slow ? slow_in_a_row_ + 1 : 0;
    return slow_in_a_row_ >= slow_reads_to_start ? all_help() : HelpToStart{};
}

HelpToStart HelpPolicy::ring_refused() {
    wanted_.ring_reads = 0;
    ring_asked_ = false;
    return all_help();
}

void HelpPolicy::threads_refused(int running) {
    wanted_.threads = running;
    threads_asked_ = std::min(threads_asked_, running);
}

std::int64_t steady_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ReadAhead::ReadAhead(PassReaders readers, const EntryRead& read, StartInFlight start_in_flight,
                     PassClock clock)
    : policy_(readers),
      clock_(clock),
      window_(
          std::max(slots_per_reader * (readers.threads > 0 ? readers.threads + 1 : 1), readers.ring_reads)),
      slots_(new EntrySlot[static_cast<std::size_t>(window_)]),
      read_(read),
      start_in_flight_(start_in_flight),
      ring_reads_(readers.ring_reads) {
    summary_.clear();
}

void ReadAhead::publish() {
    if (naming_ == 0) return;
    bool wake;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        named_.store(named_.load(std::memory_order_relaxed) + naming_, std::memory_order_release);
        wake = sleeping_readers_ > 0;
    }
    naming_ = 0;
    if (wake) names_cv_.notify_all();
    start(policy_.named(pending() == window_));
}

// The one claim: the next named entry nobody has claimed, for whoever asks.
bool ReadAhead::try_claim(int& entry) {
    int next = claimed_.load(std::memory_order_relaxed);
    // Acquire: the claimant reads the name written before publish().
    while (next < named_.load(std::memory_order_acquire)) {
        if (claimed_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
            entry = next;
            return true;
        }
    }
    return false;
}

bool ReadAhead::unclaimed() const {
    return claimed_.load(std::memory_order_relaxed) < named_.load(std::memory_order_relaxed);
}

// Fewer threads when the system refuses more only means fewer reads in flight.
void ReadAhead::start(HelpToStart help) {
    if (help.ring && !ring_) {
        if (start_in_flight_) ring_ = start_in_flight_(slots_.get(), window_, ring_reads_, read_, summary_);
        if (!ring_) help = both(help, policy_.ring_refused());
    }
    while (static_cast<int>(readers_.size()) < help.threads) {
        try {
            if (reader_start_fault && reader_start_fault())
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            readers_.emplace_back([this] { reader_loop(); });
        } catch (const std::system_error&) {
            policy_.threads_refused(static_cast<int>(readers_.size()));
            return;
        }
    }
}

// The ring's free lanes take the next unclaimed entries.
void ReadAhead::feed_ring() {
    int entry;
    while (ring_->has_room() && try_claim(entry)) ring_->start(entry);
}

void ReadAhead::read(RecSummary& summary, int entry) {
    EntrySlot& slot = slot_of(entry);
    read_from_path(read_, summary, slot);
    // Sequentially consistent with caller_waiting_: either the calling thread
    // sees this entry done or this thread sees it waiting.
    slot.done.store(entry + 1);
    if (caller_waiting_.load()) {
        { const std::lock_guard<std::mutex> lock(mutex_); }  // it is inside wait() now
        done_cv_.notify_one();
    }
}

// A read by the calling thread, timed while the policy may yet start help.
void ReadAhead::read_here(int entry) {
    if (!policy_.timing()) return read(summary_, entry);
    const std::int64_t begun = clock_();
    read(summary_, entry);
    start(policy_.read_took(clock_() - begun));
}

void ReadAhead::reader_loop() {
    RecSummary summary;
    summary.clear();
    for (;;) {
        int entry;
        if (try_claim(entry)) {
            read(summary, entry);
            continue;
        }
        // Names only grow under the mutex, so a wake-up for them is not missed.
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleeping_readers_;
        names_cv_.wait(lock, [&] { return closed_ || unclaimed(); });
        --sleeping_readers_;
        if (closed_) return;
    }
}

EntrySlot* ReadAhead::oldest() {
    if (pending() == 0) return nullptr;
    EntrySlot& slot = slot_of(taken_);
    for (;;) {
        if (ring_) feed_ring();
        if (slot.done.load(std::memory_order_acquire) == taken_ + 1) return &slot;
        if (ring_ && ring_->busy()) {
            ring_->turn();
            continue;
        }
        // Rather than wait, read the next unclaimed entry here (the ring, where
        // there is one, has taken all it has room for).
        int entry;
        if (try_claim(entry)) {
            read_here(entry);
            continue;
        }
        // Every named entry is claimed by a reader: sleep until the oldest is read.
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
