// filesys: the system calls a ReplacementFile makes, the same shape on both
// systems (replacement_file_posix.cpp, replacement_file_windows.cpp), so that
// replacement_file.cpp holds the steps once. Each returns false with the
// reason in errno or GetLastError (last_error). Only filesys includes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filesys/file_handle.h"

namespace replacement_calls {

using Handle = FileHandle;

// A temporary file of ours this much older than now was left by a run that
// ended early; a live run renames its own long before (where the system has
// unnamed files, it has no name at all until the rename).
constexpr long stale_seconds = 60;

int last_error();
void set_error(int error);
// The system's code for a path too long to make.
extern const int name_too_long;

// Whether error, from making the file path, says that the name is taken.
bool name_taken(int error, const char* path);
// Whether error, from making a file, says that no new file may be made there.
bool no_new_file_allowed(int error);

// A new file that is not there yet, for writing.
bool create_new(const char* path, Handle& file);
// A file in folder with no name, gone with the process however it ends;
// false where the system has none, with unnamed_unsupported(last_error()).
bool create_unnamed(const char* folder, Handle& file);
bool unnamed_unsupported(int error);
// Gives a file from create_unnamed the name path.
bool link_unnamed(Handle file, const char* path);
// The file as it is, for writing in place; regular is false for a special
// file (a FIFO, a device).
bool open_existing(const char* path, bool regular, Handle& file);

// Waits until this handle alone may write the file: other writers of ours
// lock it too.
bool lock_file(Handle file);
// Makes sure the file has the disk space for size bytes, its content kept.
bool reserve_space(Handle file, std::uint64_t size);
bool write_all(Handle file, const char* data, std::size_t size);
bool truncate_file(Handle file, std::uint64_t size);
bool sync_file(Handle file);
// Before a named temporary file is closed for its rename: that it stays.
bool keep_when_closed(Handle file);
bool close_file(Handle file);
bool remove_file(const char* path);
// Puts from in to's place, replacing it.
bool replace_file(const char* from, const char* to);
// After a rename: the folder's entry on the disk too, where the rename does
// not see to it. Best effort: the new file is in place either way.
void sync_folder(const char* path);

// Whether path is a temporary file that an earlier run of ours left.
bool is_stale_leftover(const char* path);
// The folder part of path as an absolute path, into out.
void absolute_folder(const char* path, char* out, std::size_t size);

// The folder part of path, "." for none, into folder (replace_path_room
// bytes). The same on both systems.
void folder_of(const char* path, char* folder);

}  // namespace replacement_calls
