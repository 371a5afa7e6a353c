// filesys: a file's new content, put in its place whole or not at all and on
// the disk before it gets there. The caller writes, then commits or discards;
// the temporary file, its name, the rename and the cleanup are kept here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filesys/file_handle.h"

// Room for the paths a replacement works with (the file, a link's target,
// the temporary file beside it), terminator included.
constexpr int replace_path_room = 4096;

// The file operations of a replacement, in the order they come.
enum class ReplaceStep : std::uint8_t {
    Target,       // finding the file the path names (through links) and checking it
    Create,       // making the temporary file
    OpenInPlace,  // opening the file itself, where no new file can be made beside it
    Lock,         // in place: waiting until no other writer has the file
    Reserve,      // in place: the disk space of the whole new content, before the old is cut
    Write,        // each write of the buffered bytes
    Truncate,     // cutting the file to the new length (in place only)
    Flush,        // to the disk
    Link,         // giving the unnamed temporary file its name (Linux)
    Close,
    Rename,  // putting the temporary file in the old one's place
};

// Seam for tests: when set, called before each step; a non-zero result is
// taken as the system's error code for it (errno, or GetLastError's on
// Windows) and the step fails as if the system had said so. Nothing else
// sets it.
using ReplaceFault = int (*)(ReplaceStep step);
void set_replace_fault(ReplaceFault fault);

// The bytes go to a temporary file beside the file (beside its target when
// it is a symbolic link), which is flushed to the disk and then renamed over
// it, as long as each link is one the kernel's protected-symlinks rule would
// follow (otherwise nothing is written). The temporary file has no name
// until then where the system allows it, or is deleted on close, so that an
// interrupted run leaves nothing behind; elsewhere it is PATH.clockr-N.tmp,
// and such a file that an earlier run left is taken over. The new file keeps
// the old one's permission bits and owner. Where no new file can be made in
// the folder but the file itself is writable, it is rewritten in place: the
// content is held until commit, the file is locked against other writers of
// ours, and the space for the content is reserved before the old text is
// overwritten, so a full disk leaves the old file; only a failure while
// writing leaves part of the new. A special file (a FIFO, a device) is
// written as the bytes come.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { discard(); }

    // Starts a new content for path (less than replace_path_room bytes);
    // false on failure. Discards one begun before.
    bool open(const char* path);

    // Adds size bytes, written out in large pieces; false once a step failed.
    bool write(const char* data, std::size_t size);

    // Puts what was written in the file's place and closes: true when the
    // file now holds exactly that. On failure the old file stays as it was
    // (rewritten in place: as far as it was written).
    bool commit();

    // Closes without replacing and removes the temporary file.
    void discard();

    // After a failure: the folder it failed in as an absolute path, and the
    // reason in the system's words, without a final period.
    bool failed() const { return failed_; }
    const char* failed_folder() const { return folder_; }
    void describe_error(char* text, std::size_t size) const;
    // "NAME could not be written." and, after a failure, what failed, in
    // which folder and why: "Making a new file in /home/me failed: Permission
    // denied." name: the path as the user gave it; what: its content as the
    // user knows it ("the report").
    void describe_failure(char* text, std::size_t size, const char* name, const char* what) const;

    using Handle = FileHandle;

private:
    enum class Mode : std::uint8_t { Closed, Unnamed, Named, InPlace };

    template <class Call>
    bool run(ReplaceStep step, Call call);
    // Each system's own (replacement_file_posix.cpp, replacement_file_windows.cpp):
    // the file path_ names, into target_, and what a new temporary file takes
    // on before it is written; false with the reason in errno or GetLastError.
    bool find_target();
    bool settle_temporary() const;
    bool create_temporary();
    void open_in_place();
    bool holds_content() const { return mode_ == Mode::InPlace && target_regular_; }
    bool flush_buffer();
    bool finish();
    void fail(ReplaceStep step, int error);

    Mode mode_ = Mode::Closed;
    Handle file_{};
    bool file_open_ = false;
    bool failed_ = false;
    bool target_exists_ = false;
    bool target_regular_ = false;
    bool link_refused_ = false;  // target_ is a link planted by another user
    ReplaceStep failed_step_ = ReplaceStep::Target;
    int error_ = 0;
    std::uint32_t old_mode_ = 0;
    std::uint32_t old_owner_ = 0;
    std::uint32_t old_group_ = 0;
    std::uint64_t written_ = 0;
    std::size_t buffered_ = 0;
    char path_[replace_path_room] = {};    // as the caller named it
    char target_[replace_path_room] = {};  // the file a write lands on
    char temp_[replace_path_room] = {};    // the temporary file's name while it has one
    char folder_[replace_path_room] = {};
    char buffer_[8192];
    std::string held_;  // in place: the whole new content, until commit
};
