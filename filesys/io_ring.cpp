#include "filesys/io_ring.h"

namespace {
IoRingFault ring_fault = nullptr;
}  // namespace

void set_io_ring_fault(IoRingFault fault) { ring_fault = fault; }

#if CLOCKR_HAVE_URING

#include <cerrno>

#include <fcntl.h>
#include <liburing.h>
#include <unistd.h>

namespace {

constexpr int batch = 64;  // completions taken at a time

std::uint64_t user_data(IoRequest request, std::uint32_t tag) {
    return static_cast<std::uint64_t>(request) << 32 | tag;
}
IoRequest request_of(std::uint64_t data) { return static_cast<IoRequest>(data >> 32); }

}  // namespace

struct IoRing::Kernel {
    io_uring ring{};
};

bool IoRing::open(unsigned requests) {
    close();
    unsigned entries = 8;
    while (entries < requests) entries *= 2;
    kernel_ = new Kernel;
    io_uring_params params{};
    // One thread submits, and completions wait until it asks for them.
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN;
    int r = io_uring_queue_init_params(entries, &kernel_->ring, &params);
    if (r == -EINVAL) {  // a kernel older than those flags
        params = io_uring_params{};
        r = io_uring_queue_init_params(entries, &kernel_->ring, &params);
    }
    if (r < 0) {
        delete kernel_;
        kernel_ = nullptr;
        return false;
    }
    io_uring_probe* probe = io_uring_get_probe_ring(&kernel_->ring);
    const bool supported = probe && io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                           io_uring_opcode_supported(probe, IORING_OP_READ) &&
                           io_uring_opcode_supported(probe, IORING_OP_CLOSE);
    if (probe) io_uring_free_probe(probe);
    if (!supported) close();
    return supported;
}

bool IoRing::close() {
    if (!kernel_) return true;
    bool drained = true;
    // What is prepared goes in too: closes among it would otherwise leave files open.
    if (prepared_ > 0) {
        int r;
        do r = io_uring_submit(&kernel_->ring);
        while (r == -EINTR);
        if (r > 0) in_kernel_ += r;
        if (r != prepared_) drained = false;
    }
    while (in_kernel_ > 0) {
        io_uring_cqe* cqe;
        int r;
        do r = io_uring_wait_cqe(&kernel_->ring, &cqe);
        while (r == -EINTR);
        if (r < 0) {
            drained = false;
            break;
        }
        // An open nobody took the answer of: its file is ours to close.
        if (request_of(io_uring_cqe_get_data64(cqe)) == IoRequest::Open && cqe->res >= 0) ::close(cqe->res);
        io_uring_cqe_seen(&kernel_->ring, cqe);
        --in_kernel_;
    }
    io_uring_queue_exit(&kernel_->ring);
    delete kernel_;
    kernel_ = nullptr;
    prepared_ = 0;
    in_kernel_ = 0;
    return drained;
}

namespace {

// A free entry of the submission queue; where it is full, what it holds is
// submitted to make room, once: a kernel that takes none leaves it full.
io_uring_sqe* free_sqe(io_uring& ring, int& prepared, int& in_kernel) {
    if (io_uring_sqe* e = io_uring_get_sqe(&ring)) return e;
    int r;
    do r = io_uring_submit(&ring);
    while (r == -EINTR);
    if (r <= 0) return nullptr;
    prepared -= r;
    in_kernel += r;
    return io_uring_get_sqe(&ring);
}

}  // namespace

bool IoRing::prepare_open(std::uint32_t tag, const char* path) {
    io_uring_sqe* e = kernel_ ? free_sqe(kernel_->ring, prepared_, in_kernel_) : nullptr;
    if (!e) return false;
    // O_NONBLOCK: opening a FIFO with no writer must not hang the pass.
    io_uring_prep_openat(e, AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    io_uring_sqe_set_data64(e, user_data(IoRequest::Open, tag));
    ++prepared_;
    return true;
}

bool IoRing::prepare_read(std::uint32_t tag, int file, void* buffer, std::size_t n, std::int64_t offset) {
    io_uring_sqe* e = kernel_ ? free_sqe(kernel_->ring, prepared_, in_kernel_) : nullptr;
    if (!e) return false;
    io_uring_prep_read(e, file, buffer, static_cast<unsigned>(n), static_cast<std::uint64_t>(offset));
    io_uring_sqe_set_data64(e, user_data(IoRequest::Read, tag));
    ++prepared_;
    return true;
}

bool IoRing::prepare_close(int file) {
    io_uring_sqe* e = kernel_ ? free_sqe(kernel_->ring, prepared_, in_kernel_) : nullptr;
    if (!e) return false;
    io_uring_prep_close(e, file);
    io_uring_sqe_set_data64(e, user_data(IoRequest::Close, 0));
    ++prepared_;
    return true;
}

int IoRing::complete(IoCompletion* out, int max) {
    if (!kernel_ || (prepared_ == 0 && in_kernel_ == 0)) return -1;  // would wait for ever
    int r = ring_fault ? ring_fault(IoRingStep::Submit) : 0;
    if (r == 0) {
        do r = io_uring_submit_and_wait(&kernel_->ring, 1);
        while (r == -EINTR);
    }
    if (r > 0) {
        prepared_ -= r;
        in_kernel_ += r;
    }
    // EAGAIN and EBUSY: the kernel lacks room for now; what has come frees some.
    if (r < 0 && r != -EAGAIN && r != -EBUSY) return -1;
    io_uring_cqe* cqes[batch];
    const unsigned n =
        io_uring_peek_batch_cqe(&kernel_->ring, cqes, static_cast<unsigned>(max < batch ? max : batch));
    if (r <= 0 && n == 0) return -1;  // nothing moved: waiting again would spin
    int given = 0;
    for (unsigned i = 0; i < n; ++i) {
        const std::uint64_t data = io_uring_cqe_get_data64(cqes[i]);
        const IoRequest request = request_of(data);
        std::int64_t result = cqes[i]->res;
        --in_kernel_;
        if (request == IoRequest::Close) continue;
        if (ring_fault) {
            const int fault = ring_fault(request == IoRequest::Open ? IoRingStep::Open : IoRingStep::Read);
            if (fault < 0) {
                if (request == IoRequest::Open && result >= 0) ::close(static_cast<int>(result));
                result = fault;
            } else if (fault > 0 && request == IoRequest::Read && result > fault) {
                result = fault;
            }
        }
        out[given++] = {request, static_cast<std::uint32_t>(data), result};
    }
    io_uring_cq_advance(&kernel_->ring, n);
    return given;
}

FileFacts IoRing::regular_facts(int file) { return facts_of_regular_file(file); }

FileFacts IoRing::facts_now(int file) { return facts_of_file(file); }

void IoRing::close_now(int file) { ::close(file); }

#else

// No ring here: the listing reads with threads.
struct IoRing::Kernel {};

bool IoRing::open(unsigned) { return false; }
bool IoRing::close() { return true; }
bool IoRing::prepare_open(std::uint32_t, const char*) { return false; }
bool IoRing::prepare_read(std::uint32_t, int, void*, std::size_t, std::int64_t) { return false; }
bool IoRing::prepare_close(int) { return false; }
int IoRing::complete(IoCompletion*, int) { return -1; }
FileFacts IoRing::regular_facts(int) { return {}; }
FileFacts IoRing::facts_now(int) { return {}; }
void IoRing::close_now(int) {}

#endif
