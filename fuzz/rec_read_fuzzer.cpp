// Any bytes as a rec file: read fails with a reason whose text fits, or
// succeeds with texts that fit; from memory it comes to the same. The bytes
// go to a memory file read through its /proc path, so the reader opens a
// real file without touching the disk on every run.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/text_checks.h"
#include "recfile/rec_summary.h"

namespace {

int memory_file() {
    static const int fd = memfd_create("fuzz.rec", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create works");
    return fd;
}

// The same bytes from memory, as the ring hands them to the reader.
class MemorySource final : public RecSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::int64_t read_some_at(std::int64_t offset, void* buffer, std::size_t n) override {
        if (offset < 0) return -1;
        if (static_cast<std::uint64_t>(offset) >= size_) return 0;
        const std::size_t got = std::min(n, size_ - static_cast<std::size_t>(offset));
        std::memcpy(buffer, data_ + offset, got);
        return static_cast<std::int64_t>(got);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

struct Texts {
    // Buffers of exactly the promised sizes, on the heap, so that any write
    // past them is an AddressSanitizer report.
    std::vector<char> time = std::vector<char>(time_text_capacity + 1, '\x7f');
    std::vector<char> level = std::vector<char>(level_text_capacity + 1, '\x7f');
    std::vector<char> s_m = std::vector<char>(s_m_text_capacity + 1, '\x7f');
};

void read_once(const char* path, const std::uint8_t* data, std::size_t size, bool three_digits) {
    RecSummary summary;
    summary.clear();
    Texts t;
    const RecRead r = summary.read(path, t.time.data(), t.level.data(), t.s_m.data(), three_digits);
    std::vector<char> why(read_text_capacity + 1, '\x7f');
    read_text(r, why.data());
    require(terminated_within(why.data(), read_text_capacity) && why[0] != '\0', "reason text fits");
    if (r) check_texts(t.level.data(), t.s_m.data(), t.time.data(), three_digits);
    require(r.ok() || r.fault == RecFault::empty || r.fault == RecFault::too_short ||
                r.fault == RecFault::not_rec || r.fault == RecFault::truncated,
            "a memory file reads");

    MemorySource memory(data, size);
    Texts m;
    const RecRead again = summary.read(memory, m.time.data(), m.level.data(), m.s_m.data(), three_digits);
    require(again.fault == r.fault && again.field == r.field && again.value == r.value,
            "memory reads the same");
    if (r) require(m.time == t.time && m.level == t.level && m.s_m == t.s_m, "memory gives the same texts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memory_file();
    require(ftruncate(fd, 0) == 0, "memory file truncates");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        require(n > 0, "memory file takes the bytes");
        done += static_cast<std::size_t>(n);
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    read_once(path, data, size, false);
    read_once(path, data, size, true);
    return 0;
}
