// filesys/file_handle: an open file as the system names it, for the files
// filesys writes.
#pragma once

#ifdef _WIN32
using FileHandle = void*;  // a HANDLE
#else
using FileHandle = int;
#endif
