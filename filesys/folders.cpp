/*
 * Asks the system what a path names, with one set of functions for Windows and one for POSIX. Both
 * follow links and report failure through the return value, either as the system's error number or
 * as a kind.
 */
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

// size is zeroed first, so it stays 0 for every kind but Regular.
PathKind path_kind(const char* path, std::int64_t& size) {
    size = 0;
    // No access asked: only the handle's type and size are read.
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Other errors, such as a denied access, do not prove the path absent, so they give
        // Unknown.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
                                                                              : PathKind::Unknown;
    }
    // Stays Other for an unrecognised handle type, or for a disk file whose size cannot be read.
    PathKind kind = PathKind::Other;
    BY_HANDLE_FILE_INFORMATION facts;
    LARGE_INTEGER bytes;
    switch (GetFileType(file)) {
        case FILE_TYPE_CHAR:
        case FILE_TYPE_PIPE: kind = PathKind::Stream; break;
        case FILE_TYPE_DISK:
            // Folders get this far because FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open them.
            if (GetFileInformationByHandle(file, &facts) &&
                (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                kind = PathKind::Folder;
            else if (GetFileSizeEx(file, &bytes)) {
                kind = PathKind::Regular;
                size = bytes.QuadPart;
            }
            break;
        default: break;
    }
    CloseHandle(file);
    return kind;
}

#else

SystemError enter_folder(const char* path) {
    // Changes the folder of the whole process: relative paths used later on any thread start from
    // here.
    if (chdir(path) == 0) return {};
    return {static_cast<std::uint32_t>(errno)};
}

bool is_folder(const char* path) {
    struct stat facts {};
    // A failed stat also gives false, so false does not mean that the path exists as something
    // else.
    return stat(path, &facts) == 0 && S_ISDIR(facts.st_mode);
}

PathKind path_kind(const char* path, std::int64_t& size) {
    size = 0;
    struct stat facts {};
    // Only ENOENT counts as missing; a path that runs through a regular file fails with ENOTDIR
    // and gives Unknown.
    if (stat(path, &facts) != 0) return errno == ENOENT ? PathKind::Missing : PathKind::Unknown;
    if (S_ISDIR(facts.st_mode)) return PathKind::Folder;
    if (S_ISFIFO(facts.st_mode) || S_ISCHR(facts.st_mode)) return PathKind::Stream;
    if (!S_ISREG(facts.st_mode)) return PathKind::Other;
    size = facts.st_size;
    return PathKind::Regular;
}

#endif
