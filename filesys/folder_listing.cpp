/*
 * Holds one match at a time: the constructor fetches the first and next() overwrites it, so a
 * pointer from name() keeps its text only until then. The find handle stays open until the
 * destructor.
 */
#include "filesys/folder_listing.h"

#include <cstring>

#include "filesys/find_files.h"

namespace {

void copy_name(char* room, const WIN32_FIND_DATAA& found) {
    static_assert(sizeof found.cFileName == 260, "a name as the system gives it");
    std::memcpy(room, found.cFileName, sizeof found.cFileName);
    room[sizeof found.cFileName - 1] = '\0';
}

}  // namespace

FolderListing::FolderListing(const char* pattern) {
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA(pattern, &found);
    find_ = find;
    more_ = find != INVALID_HANDLE_VALUE;
    // The reason is taken at once, before another search on this thread replaces it.
    if (more_)
        copy_name(name_, found);
    else
        failure_ = find_failure(pattern);
}

FolderListing::~FolderListing() {
    if (find_ != INVALID_HANDLE_VALUE) FindClose(find_);
}

void FolderListing::next() {
    if (!more_) return;
    WIN32_FIND_DATAA found;
    more_ = FindNextFileA(find_, &found) != 0;
    if (more_) copy_name(name_, found);
}
