#include "listing/ring_reads.h"

#if CLOCKR_HAVE_URING

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t max_read = 0x40000000;  // per request, as the positional reads
// A lane keeps the buffers of the two reads every file takes (its header, and
// what follows the frames: 8 KiB) from one file to the next, and frees the
// rest, so that the ring's memory does not grow with the files it has read.
constexpr std::size_t kept_reads = 2;
constexpr std::size_t kept_buffer = 8192;
constexpr std::uint64_t close_tag = ~std::uint64_t{0};

// The reads of one file so far, handed to the reader again in the order it
// asked for them. The reader asks for the same reads in the same order for
// the same bytes; one that differs fails, which leaves the file out.
class Replay final : public RecSource {
public:
    struct Read {
        std::int64_t offset = 0;
        std::size_t size = 0;
        std::int64_t got = 0;  // -1 when the read failed
        std::vector<unsigned char> bytes;
    };

    void rewind() {
        next_ = 0;
        missing_ = false;
    }
    void clear() {
        for (std::size_t i = 0; i < reads_.size(); ++i) {
            std::vector<unsigned char>& bytes = reads_[i].bytes;
            if (i >= kept_reads || bytes.capacity() > kept_buffer) bytes = std::vector<unsigned char>();
        }
        count_ = 0;
        rewind();
    }
    // The last run asked for a read that is not here yet: wanted().
    bool missing() const { return missing_; }
    Read& wanted() { return reads_[count_]; }
    void arrived() { ++count_; }

    bool read_at(std::int64_t offset, void* buffer, std::size_t n) override {
        const Read* r = take(offset, n);
        if (!r || r->got != static_cast<std::int64_t>(n)) return false;
        if (n > 0) std::memcpy(buffer, r->bytes.data(), n);
        return true;
    }
    std::int64_t read_some_at(std::int64_t offset, void* buffer, std::size_t n) override {
        const Read* r = take(offset, n);
        if (!r) return -1;
        if (r->got > 0) std::memcpy(buffer, r->bytes.data(), static_cast<std::size_t>(r->got));
        return r->got;
    }

private:
    const Read* take(std::int64_t offset, std::size_t n) {
        if (next_ < count_) {
            const Read& r = reads_[next_++];
            return r.offset == offset && r.size == n ? &r : nullptr;
        }
        if (offset < 0) return nullptr;  // fails as a positional read does
        if (reads_.size() == count_) reads_.emplace_back();
        Read& w = reads_[count_];
        w.offset = offset;
        w.size = n;
        w.got = 0;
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
};

enum class Stage { free, opening, reading };

// One entry in flight.
struct Lane {
    Stage stage = Stage::free;
    int entry = 0;
    int fd = -1;
    Replay replay;
};

} // namespace

struct RingReads {
    io_uring ring{};
    EntrySlot* slots;
    int window;
    ReadEntry read;
    const void* context;
    RecSummary& summary;
    std::vector<Lane> lanes;
    std::vector<int> free_lanes;
    int in_kernel = 0;      // requests submitted or prepared, not yet complete
    bool broken = false;    // the ring stopped working: the calling thread reads on

    RingReads(EntrySlot* s, int w, int in_flight, ReadEntry r, const void* c, RecSummary& sum)
        : slots(s), window(w), read(r), context(c), summary(sum), lanes(static_cast<std::size_t>(in_flight)) {
        for (int i = in_flight - 1; i >= 0; --i) free_lanes.push_back(i);
    }

    EntrySlot& slot_of(int entry) { return slots[entry % window]; }

    io_uring_sqe* sqe(std::uint64_t tag) {
        io_uring_sqe* e = io_uring_get_sqe(&ring);
        while (!e) {
            io_uring_submit(&ring);  // the queue is full: hand it over and take another
            e = io_uring_get_sqe(&ring);
        }
        io_uring_sqe_set_data64(e, tag);
        ++in_kernel;
        return e;
    }

    void start(int entry) {
        const int lane_index = free_lanes.back();
        free_lanes.pop_back();
        Lane& lane = lanes[static_cast<std::size_t>(lane_index)];
        lane.stage = Stage::opening;
        lane.entry = entry;
        // O_NONBLOCK: opening a FIFO with no writer must not hang the pass.
        io_uring_prep_openat(sqe(static_cast<std::uint64_t>(lane_index)), AT_FDCWD, slot_of(entry).path,
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    }

    void finish(int lane_index, bool failed) {
        Lane& lane = lanes[static_cast<std::size_t>(lane_index)];
        EntrySlot& slot = slot_of(lane.entry);
        if (failed) slot.kept = false;
        if (lane.fd >= 0) io_uring_prep_close(sqe(close_tag), lane.fd);
        lane.fd = -1;
        lane.stage = Stage::free;
        lane.replay.clear();
        free_lanes.push_back(lane_index);
        slot.done.store(lane.entry + 1, std::memory_order_release);
    }

    void ask(int lane_index, Replay::Read& w) {
        const std::size_t n = std::min(w.size - static_cast<std::size_t>(w.got), max_read);
        io_uring_prep_read(sqe(static_cast<std::uint64_t>(lane_index)), lanes[static_cast<std::size_t>(lane_index)].fd,
                           w.bytes.data() + w.got, static_cast<unsigned>(n),
                           static_cast<std::uint64_t>(w.offset + w.got));
    }

    // The reader over the bytes so far: done, or one more read to ask for.
    void run_reader(int lane_index) {
        Lane& lane = lanes[static_cast<std::size_t>(lane_index)];
        lane.replay.rewind();
        read(context, summary, lane.replay, slot_of(lane.entry));
        if (!lane.replay.missing()) return finish(lane_index, false);
        lane.stage = Stage::reading;
        ask(lane_index, lane.replay.wanted());
    }

    void complete(std::uint64_t tag, int res) {
        --in_kernel;
        if (tag == close_tag) return;
        const int lane_index = static_cast<int>(tag);
        Lane& lane = lanes[static_cast<std::size_t>(lane_index)];
        switch (lane.stage) {
        case Stage::free: return;
        case Stage::opening: {
            if (res < 0) return finish(lane_index, true);
            lane.fd = res;
            // Only regular files go through the ring: there a FIFO's read
            // would take its data or wait for a writer, where a positional
            // read fails at once. Others are read as one at a time would.
            // (A statx through the ring costs more than this call.)
            struct stat status;
            if (::fstat(lane.fd, &status) == 0 && S_ISREG(status.st_mode)) return run_reader(lane_index);
            read_here(lane.entry);
            return finish(lane_index, false);
        }
        case Stage::reading: {
            // Where the file system cannot read a non-blocking file without
            // waiting, the ring says so rather than wait: positional reads wait.
            if (res == -EAGAIN || res == -EINTR) {
                read_here(lane.entry);
                return finish(lane_index, false);
            }
            Replay::Read& w = lane.replay.wanted();
            if (res < 0) {
                w.got = -1;
            } else if (res > 0) {
                w.got += res;
                // A short read before the end of the file: read the rest, as a
                // positional read does.
                if (static_cast<std::size_t>(w.got) < w.size) return ask(lane_index, w);
            }
            lane.replay.arrived();
            return run_reader(lane_index);
        }
        }
    }

    // Submits what is prepared, waits for one completion at least, handles all
    // that have come. False when the ring no longer works.
    bool turn() {
        if (in_kernel == 0) return false;  // would wait for ever
        int r;
        do r = io_uring_submit_and_wait(&ring, 1);
        while (r == -EINTR);
        io_uring_cqe* cqes[64];
        const unsigned n = io_uring_peek_batch_cqe(&ring, cqes, 64);
        if (r < 0 && r != -EAGAIN && r != -EBUSY && n == 0) return false;
        struct Done {
            std::uint64_t tag;
            int res;
        } done[64];
        for (unsigned i = 0; i < n; ++i) done[i] = {io_uring_cqe_get_data64(cqes[i]), cqes[i]->res};
        io_uring_cq_advance(&ring, n);
        for (unsigned i = 0; i < n; ++i) complete(done[i].tag, done[i].res);
        return true;
    }

    // The entry read by the calling thread with positional reads.
    void read_here(int entry) { read_from_path(read, context, summary, slot_of(entry)); }

    // The ring has stopped: the calling thread reads what it held. Requests
    // still in the kernel keep their lanes; no entry is given them again.
    void stop() {
        broken = true;
        for (Lane& lane : lanes) {
            if (lane.stage == Stage::free) continue;
            read_here(lane.entry);
            slot_of(lane.entry).done.store(lane.entry + 1, std::memory_order_release);
            lane.stage = Stage::free;
        }
    }
};

RingPtr start_ring(EntrySlot* slots, int window, int in_flight, ReadEntry read, const void* context,
                   RecSummary& summary) {
    RingPtr ring(new RingReads(slots, window, in_flight, read, context, summary));
    // Room for a request of each lane and a close of each.
    unsigned entries = 8;
    while (entries < 2u * static_cast<unsigned>(in_flight)) entries *= 2;
    io_uring_params params{};
    // One thread submits, and completions wait until it asks for them.
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN;
    int r = io_uring_queue_init_params(entries, &ring->ring, &params);
    if (r == -EINVAL) {  // a kernel older than those flags
        params = io_uring_params{};
        r = io_uring_queue_init_params(entries, &ring->ring, &params);
    }
    if (r < 0) {
        ring->ring.ring_fd = -1;
        return nullptr;
    }
    io_uring_probe* probe = io_uring_get_probe_ring(&ring->ring);
    const bool supported = probe && io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                           io_uring_opcode_supported(probe, IORING_OP_READ) &&
                           io_uring_opcode_supported(probe, IORING_OP_CLOSE);
    if (probe) io_uring_free_probe(probe);
    if (!supported) return nullptr;
    return ring;
}

bool ring_has_room(const RingReads& ring) { return !ring.broken && !ring.free_lanes.empty(); }

bool ring_busy(const RingReads& ring) { return !ring.broken && ring.free_lanes.size() < ring.lanes.size(); }

void ring_read(RingReads& ring, int entry) { ring.start(entry); }

void ring_turn(RingReads& ring) {
    if (!ring.broken && !ring.turn()) ring.stop();
}

void RingReadsDeleter::operator()(RingReads* ring) const {
    if (ring->ring.ring_fd >= 0) {
        // Requests still in the kernel write into the lanes: wait for them.
        while (ring->in_kernel > 0 && !ring->broken) ring->broken = !ring->turn();
        for (Lane& lane : ring->lanes)
            if (lane.fd >= 0) ::close(lane.fd);
        io_uring_queue_exit(&ring->ring);
        // A broken ring may still write into its lanes: they are left to it.
        if (ring->broken && ring->in_kernel > 0) return;
    }
    delete ring;
}

#else

struct RingReads {};

RingPtr start_ring(EntrySlot*, int, int, ReadEntry, const void*, RecSummary&) { return nullptr; }
bool ring_has_room(const RingReads&) { return false; }
bool ring_busy(const RingReads&) { return false; }
void ring_read(RingReads&, int) {}
void ring_turn(RingReads&) {}
void RingReadsDeleter::operator()(RingReads* ring) const { delete ring; }

#endif
