// filesys: a read-only file read at explicit offsets: one system call per read, no
// stream buffer to refill and no seek, since the reader jumps over frame data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// An error as the system gives it: errno, or GetLastError on Windows; 0 for none.
// Why a call failed, as the system numbers it: a Win32 error code on
// Windows, an errno on Linux; or, with c_library, an errno of the C library's
// streams, which on Windows is not a Win32 code.
struct SystemError {
    std::uint32_t code = 0;
    bool c_library = false;
};

// What a file that gave no bytes is to a user.
enum class FileFailure { cannot_open, cannot_read, folder };

// Why a file gave no bytes: its open failed (opened false) or, opened, a
// read did, with error the system's reason. Linux opens a folder, then
// fails its reads; Windows refuses to open one, as it refuses a locked file.
FileFailure file_failure(bool opened, SystemError error);

// How a system text is written: in the ANSI code page, as the command line
// writes every text on Windows, or as UTF-8, as the dialog's are. On Linux
// the system's text is as it comes, whichever is asked.
enum class TextCoding { ansi, utf8 };

// The system's own short text for error, without a trailing period or line
// break, into text with room for capacity characters and the NUL. The one
// way from a system error to words, on both systems; safe from any thread.
void system_error_text(SystemError error, char* text, std::size_t capacity,
                       TextCoding coding = TextCoding::ansi);

// A file's modification time (seconds since 1970-01-01 UTC) and size in
// bytes; known is false where the system could not say.
struct FileFacts {
    std::int64_t modified = 0;
    std::int64_t size = 0;
    bool known = false;
};

#ifndef _WIN32
// The facts of an open file descriptor.
FileFacts facts_of_file(int fd);
// The same where it is a regular file; unknown for any other kind.
FileFacts facts_of_regular_file(int fd);
#endif

// Whether the files at paths a and b hold the same bytes, read whole now;
// false where either cannot be read.
bool same_content(const char* a, const char* b);

// A file's size and a 64-bit hash of all its bytes, read whole now; none
// where it cannot be read. Equal files have equal ones.
struct ContentPrint {
    std::int64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const ContentPrint&) const = default;
};
std::optional<ContentPrint> content_print(const char* path);
// The file's size now; none where the system cannot say.
std::optional<std::int64_t> size_now(const char* path);

class PositionalFile {
public:
    PositionalFile() = default;
    PositionalFile(const PositionalFile&) = delete;
    PositionalFile& operator=(const PositionalFile&) = delete;
    ~PositionalFile() { close(); }

    // Opens without blocking on special files; a FIFO or a directory opens
    // but then fails every read, so only regular files give data.
    bool open(const char* path);
    void close();
    bool is_open() const;

    // One read of up to n bytes at offset: fewer only where the file ends.
    // The number read, or -1 on failure.
    std::int64_t read_some_at(std::int64_t offset, void* buffer, std::size_t n);

    // The file's time and size as the system has them now.
    FileFacts facts_now() const;

    // Why the last open or read failed; 0 after one that ended at the file's end.
    SystemError error() const { return error_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    SystemError error_;
};
