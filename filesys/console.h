// filesys: what the command line asks the system beside files: whether a
// stream is a terminal and how wide, raw bytes on standard output, and a
// time's local calendar fields. Each the same call on both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

bool is_terminal(std::FILE* stream);

// The columns of the terminal stream is, where it says; 0 otherwise.
std::size_t terminal_columns(std::FILE* stream);

// Writes stream's bytes as they are: no CR added before each LF on Windows.
void write_bytes_as_they_are(std::FILE* stream);

// seconds since 1970 UTC in the local time zone's calendar; false where the
// C library cannot place it.
bool local_fields(std::int64_t seconds, std::tm& fields);
