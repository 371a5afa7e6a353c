// filesys: the file-system layer the core reads and writes through, and the
// only place of the core that knows the system: directory enumeration by
// wildcard pattern (this header), positional reads (positional_file.h),
// atomic replacement of a file (replacement_file.h), paths and names
// (file_names.h), the Win32 base types (win32_types.h). On Linux the
// enumeration is our own, offering the Win32 calls the listing makes; on
// Windows the system's are used.
#pragma once

#include <cstdint>

#include "filesys/positional_file.h"
#include "filesys/win32_types.h"

#ifndef _WIN32

// Only the name is filled; the listing reads nothing else.
struct WIN32_FIND_DATAA {
    char cFileName[MAX_PATH];
};

// The entries of the pattern's directory (its part up to the last '/' or '\',
// where '\' separates directories as '/' does; the current directory when
// there is none) whose names match its last
// component: '*' any run, '?' one character, ASCII letters without case.
// Sorted by compare_names (file_names.h), so every run lists the same order.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// Whether name matches mask as above. Exposed for tests.
bool wildcard_match(const char* mask, const char* name);

#endif

// A found file's modification time (seconds since 1970-01-01 UTC) and size
// in bytes; known is false where the system could not say.
struct FileFacts {
    std::int64_t modified = 0;
    std::int64_t size = 0;
    bool known = false;
};

// The facts of an entry as the enumeration found it: on Windows it has them;
// elsewhere they are unknown here and cost a stat (file_facts).
// The facts of the file at path, following links, as it would be opened.
#ifdef _WIN32
inline std::int64_t join_words(DWORD high, DWORD low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}
inline FileFacts facts_of(const FILETIME& written, DWORD size_high, DWORD size_low) {
    constexpr std::int64_t from_1601 = 11644473600;  // FILETIME counts 100 ns from 1601-01-01
    return {join_words(written.dwHighDateTime, written.dwLowDateTime) / 10000000 - from_1601,
            join_words(size_high, size_low), true};
}
inline FileFacts found_file_facts(const WIN32_FIND_DATAA& found) {
    return facts_of(found.ftLastWriteTime, found.nFileSizeHigh, found.nFileSizeLow);
}
inline FileFacts file_facts(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return {};
    return facts_of(data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow);
}
#else
inline FileFacts found_file_facts(const WIN32_FIND_DATAA&) { return {}; }
FileFacts file_facts(const char* path);
#endif

// After a FindFirstFileA on this thread that found nothing: why the pattern's
// folder could not be listed, or 0 when it was listed and nothing matched.
#ifdef _WIN32
inline SystemError find_failure() {
    const DWORD error = GetLastError();
    return {error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0u : error};
}
#else
SystemError find_failure();
#endif
