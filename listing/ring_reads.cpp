#include "listing/ring_reads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "filesys/io_ring.h"

namespace {

constexpr std::size_t max_read = 0x40000000;  // per request, as the positional reads
// A lane keeps the buffers of the two reads every file takes (its header, and
// what follows the frames: 8 KiB) from one file to the next, and frees the
// rest, so that the ring's memory does not grow with the files it has read.
constexpr std::size_t kept_reads = 2;
constexpr std::size_t kept_buffer = 8192;

// The reads of one file so far, handed to the reader again in the order it
// asked for them. The reader promises the same reads in the same order for
// the same bytes (RecSummary::read); a run that breaks the promise is seen
// here, counted, and its file read again with positional reads.
class Replay final : public RecSource {
public:
    struct Read {
        std::int64_t offset = 0;
        std::size_t size = 0;
        std::int64_t got = 0;  // -1 when the read failed
        SystemError failure;   // why it failed
        std::vector<unsigned char> bytes;
    };

    void rewind() {
        next_ = 0;
        missing_ = false;
        diverged_ = false;
        failure_ = opened_ ? SystemError{} : open_failure_;
    }
    // The ring could not open the file: every read fails, for that reason.
    void open_failed(SystemError why) {
        opened_ = false;
        open_failure_ = why;
    }
    // The open file the reads come from, asked for its facts after them
    // where the reader needs them, and its facts when it was opened.
    void attach(int file, FileFacts opened) {
        file_ = file;
        facts_when_opened_ = opened;
    }
    void clear() {
        file_ = -1;
        facts_when_opened_ = {};
        opened_ = true;
        open_failure_ = {};
        for (std::size_t i = 0; i < reads_.size(); ++i) {
            std::vector<unsigned char>& bytes = reads_[i].bytes;
            if (i >= kept_reads || bytes.capacity() > kept_buffer) bytes = std::vector<unsigned char>();
        }
        count_ = 0;
        rewind();
    }
    // The last run asked for a read that is not here yet: wanted().
    bool missing() const { return missing_; }
    // The last run asked for another read than it had before, or one after a
    // read that failed.
    bool diverged() const { return diverged_; }
    Read& wanted() { return reads_[count_]; }
    void arrived() { ++count_; }

    bool opened() const override { return opened_; }
    SystemError failure() const override { return failure_; }

    std::int64_t read_some_at(std::int64_t offset, void* buffer, std::size_t n) override {
        if (!opened_) return -1;
        const Read* r = take(offset, n);
        if (!r) return -1;
        if (r->got < 0) failure_ = r->failure;
        if (r->got > 0) std::memcpy(buffer, r->bytes.data(), static_cast<std::size_t>(r->got));
        return r->got;
    }
    FileFacts facts_now() override { return IoRing::facts_now(file_); }
    FileFacts facts_when_opened() override { return facts_when_opened_; }

private:
    const Read* take(std::int64_t offset, std::size_t n) {
        if (next_ < count_) {
            const Read& r = reads_[next_++];
            if (r.offset == offset && r.size == n) return &r;
            diverged_ = true;
            return nullptr;
        }
        if (count_ > 0 && reads_[count_ - 1].got < 0) {
            diverged_ = true;
            return nullptr;
        }
        if (offset < 0) return nullptr;  // fails as a positional read does
        if (reads_.size() == count_) reads_.emplace_back();
        Read& w = reads_[count_];
        w.offset = offset;
        w.size = n;
        w.got = 0;
        w.failure = {};
        // Zero-filled rather than left undefined: the kernel's writes are
        // invisible to memory checkers.
        w.bytes.assign(n, 0);
        missing_ = true;
        return nullptr;
    }

    std::vector<Read> reads_;
    std::size_t count_ = 0;  // reads done
    std::size_t next_ = 0;   // the next to hand to the reader
    bool missing_ = false;
    bool diverged_ = false;
    SystemError failure_;  // of the last read handed to the reader
    bool opened_ = true;
    SystemError open_failure_;
    int file_ = -1;
    FileFacts facts_when_opened_;
};

std::atomic<int> replay_divergences{0};

enum class Stage { free, opening, reading };

// One entry in flight.
struct Lane {
    Stage stage = Stage::free;
    int entry = 0;
    int fd = -1;
    Replay replay;
};

class RingReads final : public InFlightReads {
public:
    IoRing io;
    EntrySlot* slots;
    int window;
    const EntryRead& read_entry;
    RecSummary& summary;
    std::vector<Lane> lanes;
    std::vector<int> free_lanes;
    bool stopped = false;  // the ring stopped working: the calling thread reads on

    RingReads(EntrySlot* s, int w, int in_flight, const EntryRead& r, RecSummary& sum)
        : slots(s), window(w), read_entry(r), summary(sum), lanes(static_cast<std::size_t>(in_flight)) {
        for (int i = in_flight - 1; i >= 0; --i) free_lanes.push_back(i);
    }

    EntrySlot& slot_of(int entry) const { return slots[entry % window]; }
    Lane& lane_of(int lane_index) { return lanes[static_cast<std::size_t>(lane_index)]; }

    bool has_room() const override { return !stopped && !free_lanes.empty(); }
    bool busy() const override { return !stopped && free_lanes.size() < lanes.size(); }

    void start(int entry) override {
        const int lane_index = free_lanes.back();
        free_lanes.pop_back();
        Lane& lane = lane_of(lane_index);
        lane.stage = Stage::opening;
        lane.entry = entry;
        if (!io.prepare_open(static_cast<std::uint32_t>(lane_index), slot_of(entry).path)) stop();
    }

    void finish(int lane_index) {
        Lane& lane = lane_of(lane_index);
        EntrySlot& slot = slot_of(lane.entry);
        if (lane.fd >= 0 && !io.prepare_close(lane.fd)) IoRing::close_now(lane.fd);
        lane.fd = -1;
        lane.stage = Stage::free;
        lane.replay.clear();
        free_lanes.push_back(lane_index);
        slot.done.store(lane.entry + 1, std::memory_order_release);
    }

    void ask(int lane_index, Replay::Read& w) {
        const std::size_t n = std::min(w.size - static_cast<std::size_t>(w.got), max_read);
        if (!io.prepare_read(static_cast<std::uint32_t>(lane_index), lane_of(lane_index).fd,
                             w.bytes.data() + w.got, n, w.offset + w.got))
            stop();
    }

    // The reader over the bytes so far: done, or one more read to ask for.
    void run_reader(int lane_index) {
        Lane& lane = lane_of(lane_index);
        lane.replay.rewind();
        EntrySlot& slot = slot_of(lane.entry);
        read_entry.read(summary, lane.replay, slot);
        if (lane.replay.diverged()) {
            replay_divergences.fetch_add(1, std::memory_order_relaxed);
            return read_here_and_finish(lane_index);
        }
        if (!lane.replay.missing()) return finish(lane_index);
        lane.stage = Stage::reading;
        ask(lane_index, lane.replay.wanted());
    }

    // Where the file system cannot open or read a non-blocking file without
    // waiting, the ring says so rather than wait: positional reads wait.
    static bool would_wait(std::int64_t result) { return result == -EAGAIN || result == -EINTR; }

    void complete(const IoCompletion& c) {
        const int lane_index = static_cast<int>(c.tag);
        Lane& lane = lane_of(lane_index);
        // Stopped in this batch, by a request the ring had no room for: the
        // lane's entry is read already and the answer is no one's.
        if (stopped || lane.stage == Stage::free) {
            if (c.request == IoRequest::Open && c.result >= 0) IoRing::close_now(static_cast<int>(c.result));
            return;
        }
        if (lane.stage == Stage::opening) {
            if (would_wait(c.result)) return read_here_and_finish(lane_index);
            // The reader says why, as over a file that positional reads could not open.
            if (c.result < 0) {
                lane.replay.open_failed({static_cast<std::uint32_t>(-c.result)});
                return run_reader(lane_index);
            }
            lane.fd = static_cast<int>(c.result);
            // Only regular files go through the ring: there a FIFO's read
            // would take its data or wait for a writer, where a positional
            // read fails at once. Others are read as one at a time would.
            // (A statx through the ring costs more than this call.) Its
            // time and size serve the reader where the reads agree with them.
            const FileFacts opened = IoRing::regular_facts(lane.fd);
            if (!opened.known) return read_here_and_finish(lane_index);
            lane.replay.attach(lane.fd, opened);
            return run_reader(lane_index);
        }
        if (would_wait(c.result)) return read_here_and_finish(lane_index);
        Replay::Read& w = lane.replay.wanted();
        if (c.result < 0) {
            w.got = -1;
            w.failure = {static_cast<std::uint32_t>(-c.result)};
        } else if (c.result > 0) {
            w.got += c.result;
            // A short read before the end of the file: read the rest, as a
            // positional read does.
            if (static_cast<std::size_t>(w.got) < w.size) return ask(lane_index, w);
        }
        lane.replay.arrived();
        run_reader(lane_index);
    }

    // Waits for the ring to answer something and handles all it answered.
    void turn() override {
        if (stopped) return;
        IoCompletion done[64];
        const int n = io.complete(done, 64);
        if (n < 0) return stop();
        for (int i = 0; i < n; ++i) complete(done[i]);
    }

    // The entry read by the calling thread with positional reads.
    void read_here(int entry) { read_from_path(read_entry, summary, slot_of(entry)); }
    void read_here_and_finish(int lane_index) {
        read_here(lane_of(lane_index).entry);
        finish(lane_index);
    }

    // The ring has stopped: the calling thread reads what it held, and it
    // takes no more. Requests still in the kernel keep their lanes' buffers
    // and files until the ring is closed, which waits for them and closes
    // what their opens gave.
    void stop() {
        stopped = true;
        for (Lane& lane : lanes) {
            if (lane.stage == Stage::free) continue;
            read_here(lane.entry);
            slot_of(lane.entry).done.store(lane.entry + 1, std::memory_order_release);
            lane.stage = Stage::free;
        }
    }

    // Requests the ring would not give back may still write into the lanes'
    // buffers: those are left to them.
    void close() override {
        const bool drained = io.close();
        for (Lane& lane : lanes)
            if (lane.fd >= 0) IoRing::close_now(lane.fd);
        if (drained) delete this;
    }
};

}  // namespace

InFlightPtr start_ring(EntrySlot* slots, int window, int in_flight, const EntryRead& read,
                       RecSummary& summary) {
    auto* ring = new RingReads(slots, window, in_flight, read, summary);
    InFlightPtr owned(ring);
    // Room for a request of each lane and a close of each.
    if (!ring->io.open(2u * static_cast<unsigned>(in_flight))) return nullptr;
    return owned;
}

int ring_replay_divergences() { return replay_divergences.load(std::memory_order_relaxed); }
