// win32qt: the Win32 base types the dialog's calls take on Linux (Windows'
// windows.h gives them); BOOL and HANDLE are those of filesys's enumeration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filesys/find_files.h"

#define WINAPI
#define CALLBACK

using UINT = unsigned int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG = std::int32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using SIZE_T = std::size_t;
using SHORT = std::int16_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
