// recfile: where the reader's bytes come from (a file on disk, the ring's
// replay, a test's bytes), and the ways a read of them can fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filesys/positional_file.h"

// Where the reader's bytes come from, read at explicit offsets.
class RecSource {
public:
    // One read of up to n bytes at offset: fewer only where the file ends.
    // The number read, or -1 on failure.
    virtual std::int64_t read_some_at(std::int64_t offset, void* buffer, std::size_t n) = 0;
    // The file's time and size now; unknown where the source cannot tell.
    virtual FileFacts facts_now() { return {}; }
    // Its time and size as the source took them when it opened the file,
    // before any read; unknown where it took none.
    virtual FileFacts facts_when_opened() { return {}; }
    // Whether the file could be opened: where not, every read fails.
    virtual bool opened() const { return true; }
    // The system's reason for the failed open or the last failed read; 0 where unknown.
    virtual SystemError failure() const { return {}; }

protected:
    ~RecSource() = default;
};

// A rec file on disk. Every read fails when it could not be opened.
class RecFile final : public RecSource {
public:
    bool open(const char* path) { return file_.open(path); }
    std::int64_t read_some_at(std::int64_t offset, void* buffer, std::size_t n) override {
        return file_.read_some_at(offset, buffer, n);
    }
    FileFacts facts_now() override { return file_.facts_now(); }
    bool opened() const override { return file_.is_open(); }
    SystemError failure() const override { return file_.error(); }

private:
    PositionalFile file_;
};

enum class RecFault {
    none,
    cannot_open,  // with the system's reason
    folder,       // opened, as Linux opens folders, then not read
    cannot_read,  // a FIFO, a failing disk; the system's reason where the source has one
    empty,        // no bytes at all
    too_short,    // fewer bytes than a rec file's header
    not_rec,      // a field no rec file has: see NotRec
    truncated,    // a rec file whose records end before what they declare
    changed,      // cut shorter while it was read: what was read is no one version
};
