// Any bytes as a rec file: read fails with a reason whose text fits, or
// succeeds with texts that fit, the time with two digits or three; from a
// file it comes to the same. The bytes go to a memory file read through its
// /proc path, so the reader opens a real file without touching the disk.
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

// Buffers of exactly the promised sizes, on the heap, so that any write past
// them is an AddressSanitizer report. Made once: allocations cost a run more
// than the read does.
struct Texts {
    std::vector<char> level = std::vector<char>(level_text_capacity + 1);
    std::vector<char> why = std::vector<char>(read_text_capacity + 1);

    // Not NUL: a text left unwritten shows.
    Texts& unwritten() {
        for (std::vector<char>* text : {&level, &why}) std::fill(text->begin(), text->end(), '\x7f');
        return *this;
    }
};

// The run as the list shows it, in hundredths or thousandths.
void check_shown(const RecSummary& summary, const char* level, bool three_digits) {
    const std::int32_t time = summary.finished ? time_product(summary.finish_time, three_digits) : 0;
    check_texts(level, players_text(summary.player_count),
                time_text(summary.finished, time, three_digits).text, three_digits);
}

// A read from memory, with the checks every read passes.
RecRead read_memory(RecSummary& summary, const std::uint8_t* data, std::size_t size, Texts& t) {
    MemorySource memory(data, size);
    const RecRead r = summary.read(memory, t.level.data());
    read_text(r, t.why.data());
    require(terminated_within(t.why.data(), read_text_capacity) && t.why[0] != '\0', "reason text fits");
    if (r) {
        require(summary.player_count == 1 || summary.player_count == 2, "one or two players");
        check_shown(summary, t.level.data(), false);
        check_shown(summary, t.level.data(), true);
    }
    require(r.ok() || r.fault == RecFault::empty || r.fault == RecFault::too_short ||
                r.fault == RecFault::not_rec || r.fault == RecFault::truncated,
            "memory reads");
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Written over the last input, then cut to size: its pages are reused.
    const int fd = memory_file();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        require(n > 0, "memory file takes the bytes");
        done += static_cast<std::size_t>(n);
    }
    require(ftruncate(fd, static_cast<off_t>(size)) == 0, "memory file cut to size");
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

    // From memory, then from the file: the same. The file costs system calls,
    // so it is read once.
    static Texts m, t;
    RecSummary summary;
    summary.clear();
    const RecRead r = read_memory(summary, data, size, m.unwritten());
    const RecSummary from_memory = summary;
    summary.clear();
    RecFile file;
    file.open(path);
    const RecRead again = summary.read(file, t.unwritten().level.data());
    require(again.fault == r.fault && again.field == r.field && again.value == r.value,
            "a memory file reads as memory does");
    if (!r) return 0;
    require(m.level == t.level && summary.player_count == from_memory.player_count &&
                summary.finished == from_memory.finished &&
                std::memcmp(&summary.finish_time, &from_memory.finish_time, sizeof(double)) == 0,
            "a memory file gives the same run");
    return 0;
}
