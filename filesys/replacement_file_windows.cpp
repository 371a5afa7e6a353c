// A replacement's system calls on Windows: a temporary file that is deleted
// on close until its rename, and a rename that is on the disk when it returns.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "filesys/replacement_calls.h"
#include "filesys/replacement_file.h"

namespace replacement_calls {
namespace {

// While set, the file goes when its handle closes, also when the process dies.
bool set_delete_on_close(Handle file, bool on) {
    FILE_DISPOSITION_INFO info;
    info.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info) != 0;
}

}  // namespace

int last_error() { return static_cast<int>(GetLastError()); }
void set_error(int error) { SetLastError(static_cast<DWORD>(error)); }
const int name_too_long = ERROR_FILENAME_EXCED_RANGE;

bool name_taken(int error, const char* path) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
    // A file that another run is deleting refuses access to its name.
    if (error != ERROR_ACCESS_DENIED) return false;
    const bool present = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ||
                         (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND);
    set_error(error);
    return present;
}

bool no_new_file_allowed(int error) { return error == ERROR_ACCESS_DENIED; }

bool create_new(const char* path, Handle& file) {
    // DELETE and FILE_SHARE_DELETE: deleted on close, and renamed while open.
    const HANDLE h = CreateFileA(path, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    file = h;
    return true;
}

// Windows has no unnamed files: the temporary file is named, and deleted on close.
bool create_unnamed(const char*, Handle&) {
    set_error(ERROR_NOT_SUPPORTED);
    return false;
}

bool link_unnamed(Handle, const char*) {
    set_error(ERROR_NOT_SUPPORTED);
    return false;
}

bool unnamed_unsupported(int error) { return error == ERROR_NOT_SUPPORTED; }

bool open_existing(const char* path, bool, Handle& file) {
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    file = h;
    return true;
}

// open_existing shares no writing: a second writer's open fails instead.
bool lock_file(Handle) { return true; }

// Only space beyond the file's end needs reserving, and an allocation below
// it would cut the file.
bool reserve_space(Handle file, std::uint64_t size) {
    LARGE_INTEGER now;
    if (!GetFileSizeEx(file, &now)) return false;
    if (size <= static_cast<std::uint64_t>(now.QuadPart)) return true;
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation) != 0;
}

bool write_all(Handle file, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD done = 0;
        if (!WriteFile(file, data, static_cast<DWORD>(size), &done, nullptr) || done == 0) return false;
        data += done;
        size -= done;
    }
    return true;
}

bool truncate_file(Handle file, std::uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool sync_file(Handle file) { return FlushFileBuffers(file) != 0; }
bool keep_when_closed(Handle file) { return set_delete_on_close(file, false); }
bool close_file(Handle file) { return CloseHandle(file) != 0; }
bool remove_file(const char* path) { return DeleteFileA(path) != 0; }

bool replace_file(const char* from, const char* to) {
    // Write-through: returns once the rename is on the disk.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The write-through rename has seen to it.
void sync_folder(const char*) {}

bool is_stale_leftover(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](FILETIME t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    const std::uint64_t per_second = 10000000;  // FILETIME counts 100 ns
    return ticks(now) > ticks(data.ftLastWriteTime) + stale_seconds * per_second;
}

void absolute_folder(const char* path, char* out, std::size_t size) {
    char folder[replace_path_room];
    folder_of(path, folder);
    const DWORD n = GetFullPathNameA(folder, static_cast<DWORD>(size), out, nullptr);
    if (n == 0 || n >= size) std::snprintf(out, size, "%s", folder);
    // "C:\x\" reads better as "C:\x", but "C:\" must stay.
    const std::size_t length = std::strlen(out);
    if (length > 3 && (out[length - 1] == '\\' || out[length - 1] == '/')) out[length - 1] = '\0';
}

}  // namespace replacement_calls

using replacement_calls::set_error;

bool ReplacementFile::find_target() {
    std::strcpy(target_, path_);
    const DWORD attributes = GetFileAttributesA(target_);
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    target_exists_ = true;
    target_regular_ = true;
    // What opening it for writing would refuse, and replacing it would only refuse at the end.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        set_error(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Without it (a file system that refuses), a run that dies leaves the file,
// which a later run takes over once it is stale.
bool ReplacementFile::settle_temporary() const {
    replacement_calls::set_delete_on_close(file_, true);
    return true;
}
