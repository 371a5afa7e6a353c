// filesys: a ring of file requests (open, read, close) that the kernel works
// on while the caller goes on, each answered by a completion. io_uring on
// Linux; elsewhere there is no ring, and open() says so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filesys/positional_file.h"

enum class IoRequest : std::uint8_t { Open, Read, Close };

// A request's answer: an open's file, a read's byte count, or -errno.
struct IoCompletion {
    IoRequest request;
    std::uint32_t tag;  // the caller's, given with the request
    std::int64_t result;
};

// A test's seam: called before each submission and on each open's and read's
// completion; a negative return (-errno) stands for the kernel's answer, 0
// lets the real one through, and a positive one cuts a longer read to that
// many bytes, as a short read. Never consulted while close() drains the ring.
enum class IoRingStep { Submit, Open, Read };
using IoRingFault = int (*)(IoRingStep step);
void set_io_ring_fault(IoRingFault fault);

class IoRing {
public:
    IoRing() = default;
    IoRing(const IoRing&) = delete;
    IoRing& operator=(const IoRing&) = delete;
    ~IoRing() { close(); }

    // A ring with room for requests prepared at once; false where the system
    // has none, the kernel refuses one or lacks open, read or close in it.
    bool open(unsigned requests);
    // Waits for the requests the kernel holds and closes the files their
    // opens gave. False when the ring would not give them back: the kernel
    // may then still write into their buffers, which must be left to it.
    bool close();

    // Each false when the ring has no room and cannot make any; the request
    // is then not made. The path is read when the request is submitted.
    // Opens read-only, without blocking on special files.
    bool prepare_open(std::uint32_t tag, const char* path);
    bool prepare_read(std::uint32_t tag, int file, void* buffer, std::size_t n, std::int64_t offset);
    // Its completion is not given: nothing waits on a close.
    bool prepare_close(int file);

    // Submits what is prepared, waits for a completion at least, and gives up
    // to max of those that came. The number given (0 when only closes came),
    // or -1 when the ring has stopped: it failed, made no progress (nothing
    // submitted and nothing came), or holds nothing to wait for.
    int complete(IoCompletion* out, int max);

    // The time and size of a file the ring opened, where it is a regular
    // file; unknown for any other kind or where the system cannot tell.
    static FileFacts regular_facts(int file);
    // The time and size of a file the ring opened, as the system has them now.
    static FileFacts facts_now(int file);
    // Closes a file the ring opened, at once.
    static void close_now(int file);

private:
    struct Kernel;
    Kernel* kernel_ = nullptr;
    int prepared_ = 0;   // prepared, not yet submitted
    int in_kernel_ = 0;  // submitted, not yet complete
};
