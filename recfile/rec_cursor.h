// recfile: a forward reader over a RecSource that cannot run off the end. It
// reads through a window that one positional read fills; the first failure
// is kept, after it every read gives 0 and the offset stays put, so that a
// parse is a straight line of reads and one check.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "recfile/rec_source.h"

class RecCursor {
public:
    static constexpr std::size_t window_size = 8192;
    // Bytes in the first read straight into an array; each further one doubles.
    static constexpr std::int64_t first_array_read = 65536;

    explicit RecCursor(RecSource& source) : source_(source) {}
    RecCursor(const RecCursor&) = delete;
    RecCursor& operator=(const RecCursor&) = delete;

    bool ok() const { return fault_ == RecFault::none; }
    // none, cannot_read (the source failed) or truncated (the bytes ended).
    RecFault fault() const { return fault_; }
    std::int64_t offset() const { return offset_; }
    // How far the reads so far have proven the source to reach.
    std::int64_t proven() const { return proven_; }
    // Where the source ends, once a read came back short; -1 before.
    std::int64_t known_end() const {
        return window_is_end_ ? window_at_ + static_cast<std::int64_t>(window_bytes_) : -1;
    }

    // The next n bytes (at most the window) come from one read, made now
    // unless the window holds them; fewer where the file ends, which only
    // the reads that need the missing bytes find out.
    void prefetch(std::size_t n) {
        n = std::min(n, window_size);
        if (!ok() || held() >= static_cast<std::int64_t>(n) || ends_in_window()) return;
        fill(n);
    }

    std::int32_t i32() {
        unsigned char b[4];
        if (!take(b, 4)) return 0;
        return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                         std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
    }

    // n bytes, at most the window, into out; zeros after a failure.
    void bytes(unsigned char* out, std::size_t n) {
        if (!take(out, n)) std::memset(out, 0, n);
    }

    // Moves on n bytes without reading them. Bytes past the window are
    // proven by the next read; where the file is known to end sooner, this
    // fails here.
    void skip(std::int64_t n) {
        if (!ok()) return;
        if (n < 0 || (ends_in_window() && n > held())) return fail(RecFault::truncated);
        offset_ += n;
    }

    // count values of T into out (nothing when count <= 0): those in the
    // window, then the rest straight from the source in reads that double,
    // the last with room for one more T whose bytes become the window, so
    // that what follows the array usually comes in the same read. out grows
    // only as far as the source proves to hold the bytes, so a hostile count
    // in a small file cannot allocate more than the file's own size.
    template <class T>
    void array(std::vector<T>& out, std::int64_t count) {
        static_assert(std::is_trivially_copyable_v<T>, "values are read in place");
        constexpr auto size = static_cast<std::int64_t>(sizeof(T));
        out.clear();
        if (!ok() || count <= 0) return;
        const std::int64_t in_window = std::min(count, held() / size);
        out.resize(static_cast<std::size_t>(in_window));
        take(out.data(), static_cast<std::size_t>(in_window * size));
        if (in_window == count) return;
        if (ends_in_window()) return fail(RecFault::truncated);

        std::int64_t done = in_window;
        std::int64_t step = std::max<std::int64_t>(1, first_array_read / size);
        for (;;) {
            const std::int64_t n = std::min(count - done, step);
            const bool last = done + n == count;
            out.resize(static_cast<std::size_t>(done + n + (last ? 1 : 0)));
            const std::int64_t want = (n + (last ? 1 : 0)) * size;
            const std::int64_t got =
                source_.read_some_at(offset_, out.data() + done, static_cast<std::size_t>(want));
            if (got < 0) return fail(RecFault::cannot_read);
            prove(offset_, got);
            if (got < n * size) return fail(RecFault::truncated);
            offset_ += n * size;
            done += n;
            if (last) {
                const auto spare = static_cast<std::size_t>(got - n * size);
                std::memcpy(window_, out.data() + done, spare);
                keep_window(spare, got < want);
                out.pop_back();
                return;
            }
            step *= 2;
        }
    }

private:
    // Bytes in the window from the offset on.
    std::int64_t held() const {
        const std::int64_t end = window_at_ + static_cast<std::int64_t>(window_bytes_);
        return offset_ >= window_at_ && offset_ <= end ? end - offset_ : 0;
    }
    // The source ends where the window does, and the offset is inside it.
    bool ends_in_window() const {
        return window_is_end_ && offset_ >= window_at_ &&
               offset_ <= window_at_ + static_cast<std::int64_t>(window_bytes_);
    }

    void fail(RecFault why) {
        if (ok()) fault_ = why;
    }

    void keep_window(std::size_t bytes, bool is_end) {
        window_at_ = offset_;
        window_bytes_ = bytes;
        window_is_end_ = is_end;
    }

    // One read of n bytes, or of the whole window when n is 0, at the offset.
    void fill(std::size_t n) {
        const std::size_t want = n == 0 ? window_size : n;
        const std::int64_t got = source_.read_some_at(offset_, window_, want);
        if (got < 0) {
            keep_window(0, false);
            return fail(RecFault::cannot_read);
        }
        prove(offset_, got);
        keep_window(static_cast<std::size_t>(got), static_cast<std::size_t>(got) < want);
    }

    // A read that gave bytes proves the source reaches their end; one that
    // gave none, past a skip, proves nothing.
    void prove(std::int64_t at, std::int64_t got) {
        if (got > 0) proven_ = std::max(proven_, at + got);
    }

    bool take(void* out, std::size_t n) {
        if (!ok()) return false;
        if (held() < static_cast<std::int64_t>(n) && !ends_in_window()) fill(0);
        if (!ok()) return false;
        if (held() < static_cast<std::int64_t>(n)) {
            fail(RecFault::truncated);
            return false;
        }
        if (n > 0) std::memcpy(out, window_ + (offset_ - window_at_), n);
        offset_ += static_cast<std::int64_t>(n);
        return true;
    }

    RecSource& source_;
    RecFault fault_ = RecFault::none;
    std::int64_t offset_ = 0;
    std::int64_t proven_ = 0;
    // The window holds window_bytes_ bytes of the source from window_at_.
    std::int64_t window_at_ = 0;
    std::size_t window_bytes_ = 0;
    bool window_is_end_ = false;  // it was read short: the source ends there
    unsigned char window_[window_size];
};
