/*
 * Decides whether a file may be overwritten by the page, and writes the page. page_may_replace
 * compares the file's first bytes with page_opening; write_page puts the text through a
 * ReplacementFile and turns a failure into a sentence. write_page does not make the first check
 * itself, so a caller has to ask before it writes.
 */
#include "cli/page/page_file.h"

#include <cstdint>
#include <cstring>

#include "filesys/folders.h"
#include "filesys/positional_file.h"
#include "filesys/replacement_file.h"

bool page_may_replace(const char* path) {
    std::int64_t size = 0;
    switch (path_kind(path, size)) {
        case PathKind::Regular: break;
        case PathKind::Other: return false;
        // Nothing there to lose; where the system says nothing, the write says why it fails.
        default: return true;
    }
    if (size == 0) return true;
    constexpr std::size_t opening = sizeof page_opening - 1;
    char head[opening];
    PositionalFile file;
    // A file shorter than the opening gives a short read and counts as not ours, as does one that
    // cannot be opened.
    return file.open(path) && file.read_some_at(0, head, opening) == static_cast<std::int64_t>(opening) &&
           std::memcmp(head, page_opening, opening) == 0;
}

std::optional<std::string> write_page(const char* path, const std::string& page) {
    ReplacementFile file;
    if (std::strlen(path) >= replace_path_room)
        return std::string(path) + " could not be written: the path is longer than " +
               std::to_string(replace_path_room - 1) + " characters.";
    if (file.open(path)) {
        file.write(page.data(), page.size());
        if (file.commit()) return std::nullopt;
    }
    // A failed open and a failed commit both end here.
    char why[replace_path_room + 256];
    file.describe_failure(why, sizeof why, path, "the page");
    return std::string(why);
}
