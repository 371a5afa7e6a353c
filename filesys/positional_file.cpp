/*
 * Reads files at explicit offsets and turns system errors into a failure kind or a short text,
 * with one branch for Windows and one for POSIX. An opened PositionalFile holds the handle or
 * descriptor until close(), a new open() or its destructor, and a failed open or read leaves its
 * reason in error_. Reads go through read_some_at, which keeps no position between calls, so the
 * caller supplies each offset. The comparison, hash and size functions at the end are built on
 * that class alone and hold for both systems.
 */
#include "filesys/positional_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

// The most one system call is asked for, which 32-bit sizes also hold.
constexpr std::size_t max_piece = 0x40000000;

// Keeps a request within what a DWORD and a positive ssize_t can hold; the read loops ask again
// for the rest.
std::size_t piece(std::size_t n) { return n > max_piece ? max_piece : n; }

// Cuts the line break and the final period that system texts end with.
void trim_end(char* text) {
    // Works back from the end, so mixed endings go too: "Access is denied.\r\n" becomes "Access is
    // denied". A text of nothing but these characters becomes empty.
    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.'))
        --n;
    text[n] = '\0';
}

}  // namespace

// opened is tested first, since a folder is told apart only by the error of a failed read. On
// Windows error goes unread, hence maybe_unused.
FileFailure file_failure(bool opened, [[maybe_unused]] SystemError error) {
    if (!opened) return FileFailure::cannot_open;
#ifndef _WIN32
    if (error.code == EISDIR) return FileFailure::folder;
#endif
    return FileFailure::cannot_read;
}

#ifdef _WIN32

// An empty message marks a failed lookup in either branch and leads to the numbered text. text
// must have capacity + 1 bytes, as the NUL is not counted in capacity.
void system_error_text(SystemError error, char* text, std::size_t capacity, TextCoding coding) {
    char message[1024] = "";
    if (error.c_library) {
        if (strerror_s(message, sizeof message, static_cast<int>(error.code)) != 0) message[0] = '\0';
    } else {
        wchar_t wide[512];
        // Without IGNORE_INSERTS, a system text holding %1 would call for arguments that are not
        // given here. The -1 below converts the terminator too, so message ends properly.
        if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error.code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), wide, 512, nullptr) == 0 ||
            WideCharToMultiByte(coding == TextCoding::utf8 ? CP_UTF8 : CP_ACP, 0, wide, -1, message,
                                sizeof message, nullptr, nullptr) == 0)
            message[0] = '\0';
    }
    if (message[0] != '\0')
        std::snprintf(text, capacity + 1, "%s", message);
    else
        std::snprintf(text, capacity + 1, "system error %lu", static_cast<unsigned long>(error.code));
    trim_end(text);
}

bool PositionalFile::open(const char* path) {
    close();
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = {static_cast<std::uint32_t>(GetLastError())};
        return false;
    }
    // A device or a pipe would read without offsets, or wait.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        // h is not yet in handle_, so close() would not release it. The error is set by hand
        // because GetFileType has not failed here.
        CloseHandle(h);
        error_ = {ERROR_NOT_SUPPORTED};
        return false;
    }
    handle_ = h;
    error_ = {};
    return true;
}

void PositionalFile::close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

bool PositionalFile::is_open() const { return handle_ != nullptr; }

FileFacts PositionalFile::facts_now() const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle_ || !GetFileInformationByHandle(static_cast<HANDLE>(handle_), &info)) return {};
    const auto join = [](DWORD high, DWORD low) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    };
    // Worked example: 116444736000000000 ticks / 10000000 = 11644473600 s, less from_1601 gives 0,
    // which is 1970-01-01.
    constexpr std::int64_t from_1601 = 11644473600;  // FILETIME counts 100 ns from 1601-01-01
    return {
        join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) / 10000000 - from_1601,
        join(info.nFileSizeHigh, info.nFileSizeLow), true};
}

std::int64_t PositionalFile::read_some_at(std::int64_t offset, void* buffer, std::size_t n) {
    if (!handle_) return -1;
    if (offset < 0) {
        error_ = {ERROR_NEGATIVE_SEEK};
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::int64_t done = 0;
    for (;;) {
        // The offset travels in this structure, split in two halves: 5368709120 (5 GiB) gives
        // OffsetHigh 1 and Offset 1073741824.
        OVERLAPPED at{};
        const std::uint64_t where = static_cast<std::uint64_t>(offset + done);
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        const DWORD want = static_cast<DWORD>(piece(n));
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(handle_), out, want, &got, &at)) {
            const DWORD e = GetLastError();
            // Reading at or past the end is reported as an error by ReadFile, but is an ordinary
            // end here: the result is what earlier pieces gave, or 0.
            if (e == ERROR_HANDLE_EOF) return done;
            error_ = {static_cast<std::uint32_t>(e)};
            return -1;
        }
        done += got;
        // Only a piece read whole, of a request larger than one, calls for more.
        if (got < want || n == want) return done;
        out += got;
        n -= got;
    }
}

#else

void system_error_text(SystemError error, char* text, std::size_t capacity, TextCoding) {
    char buffer[256];
    // GNU's strerror_r returns its text, which may not be in buffer; POSIX's fills buffer.
    struct Pick {
        const char* buffer;
        const char* operator()(const char* gnu) const { return gnu; }
        const char* operator()(int posix) const { return posix == 0 ? buffer : nullptr; }
    };
    // The type strerror_r returns selects the overload, so this one line builds against either C
    // library.
    const char* message = Pick{buffer}(strerror_r(static_cast<int>(error.code), buffer, sizeof buffer));
    if (message)
        std::snprintf(text, capacity + 1, "%s", message);
    else
        std::snprintf(text, capacity + 1, "system error %lu", static_cast<unsigned long>(error.code));
    trim_end(text);
}

bool PositionalFile::open(const char* path) {
    close();
    // O_NONBLOCK: opening a FIFO with no writer must not hang the pass.
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    error_ = {fd_ < 0 ? static_cast<std::uint32_t>(errno) : 0};
    return fd_ >= 0;
}

void PositionalFile::close() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting matters because the system reuses descriptor numbers: a second close() could
    // otherwise close a file opened elsewhere since.
    fd_ = -1;
}

bool PositionalFile::is_open() const { return fd_ >= 0; }

namespace {

FileFacts facts_of(int fd, bool regular_only) {
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0 || (regular_only && !S_ISREG(status.st_mode))) return {};
    return {static_cast<std::int64_t>(status.st_mtime), static_cast<std::int64_t>(status.st_size), true};
}

}  // namespace

FileFacts facts_of_file(int fd) { return facts_of(fd, false); }

FileFacts facts_of_regular_file(int fd) { return facts_of(fd, true); }

FileFacts PositionalFile::facts_now() const { return facts_of_file(fd_); }

std::int64_t PositionalFile::read_some_at(std::int64_t offset, void* buffer, std::size_t n) {
    if (fd_ < 0) return -1;
    if (offset < 0) {
        error_ = {EINVAL};
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::int64_t done = 0;
    for (;;) {
        // A regular file reads short only at its end, so one call is enough
        // for a request of one piece.
        const std::size_t want = piece(n);
        const ssize_t got = ::pread(fd_, out, want, static_cast<off_t>(offset + done));
        // An interrupted call moved nothing, and done, out and n are unchanged, so the same range
        // is asked for again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = {static_cast<std::uint32_t>(errno)};
            return -1;
        }
        done += got;
        // A request of 0x60000000 bytes takes two turns: 0x40000000 is read whole, then n is
        // 0x20000000, equal to want, and the loop ends.
        if (static_cast<std::size_t>(got) < want || n == want) return done;
        out += got;
        n -= want;
    }
}

#endif

// Both files are read in step, and differing counts settle it: sizes 70000 and 70001 give 4464 and
// 4465 in the second round. At exactly 65536 bytes each, a second round reads 0 from both and
// returns true.
bool same_content(const char* a, const char* b) {
    PositionalFile first, second;
    if (!first.open(a) || !second.open(b)) return false;
    constexpr std::size_t chunk = 65536;
    std::vector<unsigned char> left(chunk), right(chunk);
    for (std::int64_t at = 0;; at += static_cast<std::int64_t>(chunk)) {
        const std::int64_t n = first.read_some_at(at, left.data(), chunk);
        const std::int64_t m = second.read_some_at(at, right.data(), chunk);
        if (n < 0 || m < 0 || n != m) return false;
        if (std::memcmp(left.data(), right.data(), static_cast<std::size_t>(n)) != 0) return false;
        if (n < static_cast<std::int64_t>(chunk)) return true;
    }
}

std::optional<ContentPrint> content_print(const char* path) {
    PositionalFile file;
    if (!file.open(path)) return std::nullopt;
    constexpr std::size_t chunk = 65536;
    std::vector<unsigned char> bytes(chunk);
    ContentPrint print{0, 0xcbf29ce484222325};  // FNV-1a, a 64-bit word at a time
    for (;;) {
        // The size counted so far doubles as the next offset.
        const std::int64_t n = file.read_some_at(print.size, bytes.data(), chunk);
        if (n < 0) return std::nullopt;
        for (std::int64_t k = 0; k < n; k += 8) {
            // Zeroed each time, so a last word of fewer than 8 bytes is padded with zeros.
            // Contents "a" and "a\0" therefore hash alike, and only size tells them apart.
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + k, static_cast<std::size_t>(n - k < 8 ? n - k : 8));
            print.hash = (print.hash ^ word) * 0x100000001b3;
        }
        print.size += n;
        if (n < static_cast<std::int64_t>(chunk)) return print;
    }
}

std::optional<std::int64_t> size_now(const char* path) {
    PositionalFile file;
    if (!file.open(path)) return std::nullopt;
    const FileFacts facts = file.facts_now();
    // Keeps an unknown size from passing for an empty file, as size is 0 in both.
    if (!facts.known) return std::nullopt;
    return facts.size;
}
