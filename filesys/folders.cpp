#include "filesys/folders.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifdef _WIN32

SystemError enter_folder(const char* path) {
    if (SetCurrentDirectoryA(path)) return {};
    return {static_cast<std::uint32_t>(GetLastError())};
}

bool is_folder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

#else

SystemError enter_folder(const char* path) {
    if (chdir(path) == 0) return {};
    return {static_cast<std::uint32_t>(errno)};
}

bool is_folder(const char* path) {
    struct stat facts {};
    return stat(path, &facts) == 0 && S_ISDIR(facts.st_mode);
}

#endif
