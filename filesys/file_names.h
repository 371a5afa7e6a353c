// filesys: file names and paths as the file system has them, bytes: where a
// path's folder part ends, the order the enumeration lists names in, and a
// name's text as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The characters that end a folder's name in a path.
enum class Separators : std::uint8_t {
    System,            // '/', and on Windows '\' too
    SlashOrBackslash,  // both on every system, as a pattern is read
};

// Length of path's folder part, its last separator included; 0 when it has none.
std::size_t folder_length(const char* path, Separators separators = Separators::System);

// Copies pattern's folder part (both separators end it, as the enumeration
// reads it) to the front of path, as the system opens it: on Linux a '\'
// becomes '/', so that files are read from the folder that was listed.
// Returns its length; path needs room for it.
std::size_t pattern_folder(const char* pattern, char* path);

// Negative, zero or positive as name a sorts before, with or after b: by
// upper-cased ASCII letters first, then by bytes, so that only equal names tie.
int compare_names(const char* a, const char* b);

// A name's text as UTF-8: itself when it is valid UTF-8, otherwise each
// byte as the Latin-1 character of that value, so no byte is ever lost.
std::string name_to_utf8(const char* name);
std::string name_to_utf8(const char* bytes, std::size_t length);
