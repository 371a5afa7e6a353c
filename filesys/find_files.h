// filesys: the file-system layer the core reads and writes through, and the
// only place of the core that knows the system: directory enumeration by
// wildcard pattern (this header), positional reads (positional_file.h),
// atomic replacement of a file (replacement_file.h), paths and names
// (file_names.h). On Linux the enumeration is our own, offering the Win32
// calls the listing makes with the few Win32 types they take; on Windows the
// system's are used.
#pragma once

#include <cstdint>
#include <cstring>

#include "filesys/file_names.h"
#include "filesys/positional_file.h"

#ifdef _WIN32
#include <windows.h>
#else

using BOOL = int;
using HANDLE = void*;

#define MAX_PATH 260
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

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

// After a FindFirstFileA(pattern) on this thread that found nothing: why the
// pattern's folder could not be listed, or 0 when it was listed and nothing
// matched.
#ifdef _WIN32
inline SystemError find_failure(const char* pattern) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return {0};
    // Windows cuts the spaces and dots that end a name, so a name part of
    // spaces alone fails as a missing path where the folder lists: the
    // failure is the folder's only when it cannot be listed either.
    char folder[MAX_PATH + 2];
    const std::size_t length = folder_length(pattern);
    if (length + 2 > sizeof folder) return {error};
    std::memcpy(folder, pattern, length);
    std::memcpy(folder + length, "*", 2);
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA(folder, &found);
    if (find == INVALID_HANDLE_VALUE) return {error};
    FindClose(find);
    return {0};
}
#else
SystemError find_failure(const char* pattern);
#endif
