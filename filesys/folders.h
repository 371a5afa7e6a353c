// filesys: folders by name: the current one, whether a path names one,
// and what else a path names.
#pragma once

#include <cstdint>

#include "filesys/positional_file.h"

// Makes path the current folder; why it could not, or 0.
SystemError enter_folder(const char* path);

// Whether path names a folder, through links.
bool is_folder(const char* path);

// What a path names, through links. A stream (a FIFO, a terminal, a
// character device) keeps nothing written to it; Unknown is a path the
// system would not say anything of (a folder on the way not searchable).
enum class PathKind : std::uint8_t { Missing, Folder, Regular, Stream, Other, Unknown };

// The kind of what path names, and for a regular file its size in bytes.
PathKind path_kind(const char* path, std::int64_t& size);
