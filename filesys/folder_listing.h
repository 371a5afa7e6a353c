// filesys: the names a pattern matches in its folder, one at a time, as the
// pass takes them: through the system's enumeration on Windows and our own
// on Linux (find_files.h), sorted there by compare_names.
#pragma once

#include "filesys/positional_file.h"

class FolderListing {
public:
    // Lists pattern: a folder part, then a name that may hold * and ?.
    explicit FolderListing(const char* pattern);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The name at hand, or null once every one was given.
    const char* name() const { return more_ ? name_ : nullptr; }
    void next();
    // Where the pattern found nothing: why its folder could not be listed,
    // or 0 when it was listed and nothing matched.
    SystemError failure() const { return failure_; }

private:
    static constexpr int name_room = 260;  // MAX_PATH, the longest name an entry has

    void* find_;
    char name_[name_room] = {};
    bool more_ = false;
    SystemError failure_;
};
