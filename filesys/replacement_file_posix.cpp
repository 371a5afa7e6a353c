// A replacement's system calls on Linux (and other POSIX systems): the file
// behind symbolic links, unnamed temporary files where the kernel has them,
// and the old file's owner and permission bits.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "filesys/file_names.h"
#include "filesys/replacement_calls.h"
#include "filesys/replacement_file.h"

namespace replacement_calls {

int last_error() { return errno; }
void set_error(int error) { errno = error; }
const int name_too_long = ENAMETOOLONG;

bool name_taken(int error, const char*) { return error == EEXIST; }

bool no_new_file_allowed(int error) { return error == EACCES || error == EPERM; }

bool create_new(const char* path, Handle& file) {
    file = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return file >= 0;
}

#ifdef O_TMPFILE
namespace {

// The path through which an unnamed file gets a name: linking it by its
// descriptor itself needs a privilege, linking this path does not.
void descriptor_path(int fd, char* path, std::size_t size) {
    std::snprintf(path, size, "/proc/self/fd/%d", fd);
}

}  // namespace

// Also false where the process could not name it later.
bool create_unnamed(const char* folder, Handle& file) {
    file = ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0) return false;
    char path[64];
    descriptor_path(file, path, sizeof path);
    if (access(path, F_OK) == 0) return true;
    ::close(file);
    errno = EOPNOTSUPP;
    return false;
}

bool link_unnamed(Handle file, const char* path) {
    char from[64];
    descriptor_path(file, from, sizeof from);
    return linkat(AT_FDCWD, from, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}
#else
bool create_unnamed(const char*, Handle&) {
    errno = EOPNOTSUPP;
    return false;
}

bool link_unnamed(Handle, const char*) {
    errno = EOPNOTSUPP;
    return false;
}
#endif

bool unnamed_unsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// A special file is written as a plain open would, but without waiting for
// a FIFO's reader.
bool open_existing(const char* path, bool regular, Handle& file) {
    file = ::open(path, O_WRONLY | O_CLOEXEC | (regular ? 0 : O_NONBLOCK));
    if (file < 0) return false;
    if (!regular) {
        const int flags = fcntl(file, F_GETFL);
        fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    }
    return true;
}

bool lock_file(Handle file) {
    while (flock(file, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

// posix_fallocate keeps what the file holds, and says its error rather than set errno.
bool reserve_space(Handle file, std::uint64_t size) {
    if (size == 0) return true;
    const int error = posix_fallocate(file, 0, static_cast<off_t>(size));
    errno = error;
    return error == 0;
}

bool write_all(Handle file, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(file, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool truncate_file(Handle file, std::uint64_t size) { return ftruncate(file, static_cast<off_t>(size)) == 0; }
bool sync_file(Handle file) { return fsync(file) == 0; }
// A named file stays when closed.
bool keep_when_closed(Handle) { return true; }
bool close_file(Handle file) { return ::close(file) == 0; }
bool remove_file(const char* path) { return ::unlink(path) == 0; }
bool replace_file(const char* from, const char* to) { return ::rename(from, to) == 0; }

// Many file systems refuse to flush a folder, which is why a failure here
// is no failure of the report.
void sync_folder(const char* path) {
    char folder[replace_path_room];
    folder_of(path, folder);
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

// Only a regular file of our user with no other name, as our runs make them.
bool is_stale_leftover(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
           std::time(nullptr) - st.st_mtime > stale_seconds;
}

void absolute_folder(const char* path, char* out, std::size_t size) {
    char folder[replace_path_room];
    folder_of(path, folder);
    std::size_t n = std::strlen(folder);
    if (n > 1 && folder[n - 1] == '/') folder[--n] = '\0';
    char resolved[PATH_MAX];
    char cwd[PATH_MAX];
    if (realpath(folder, resolved)) {
        std::snprintf(out, size, "%s", resolved);
        return;
    }
    // A folder that is not there (a dangling link's): shown as given, from the current one.
    if (folder[0] == '/' || !getcwd(cwd, sizeof cwd) ||
        std::snprintf(out, size, "%s/%s", cwd, folder) >= static_cast<int>(size))
        std::snprintf(out, size, "%s", folder);
}

}  // namespace replacement_calls

namespace {

// Whether the link at path may be followed, by the kernel's protected-
// symlinks rule: in a sticky folder that everyone may write to, a link that
// another user planted (one who neither is us nor owns the folder) could
// send our write anywhere we may write.
bool may_follow(const char* path) {
    struct stat link {};
    struct stat folder {};
    char folder_path[replace_path_room];
    replacement_calls::folder_of(path, folder_path);
    if (lstat(path, &link) != 0 || stat(folder_path, &folder) != 0) return false;
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// Follows path through symbolic links as opening it would, into target:
// the file a write lands on, which need not exist (a dangling link's target
// is created). False, with errno, when a link cannot be read or links loop;
// with refused set and target the link, when a link may not be followed.
bool resolve_links(const char* path, char* target, bool& refused) {
    std::strcpy(target, path);
    for (int hops = 0; hops < 40; ++hops) {
        char link[replace_path_room];
        const ssize_t n = readlink(target, link, sizeof link);
        if (n < 0) return errno == EINVAL || errno == ENOENT;  // not a link, or nothing there
        if (!may_follow(target)) {
            refused = true;
            errno = EACCES;
            return false;
        }
        if (static_cast<std::size_t>(n) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        link[n] = '\0';
        // A relative target is relative to the link's folder.
        const std::size_t keep = link[0] == '/' ? 0 : folder_length(target);
        if (keep + static_cast<std::size_t>(n) >= replace_path_room) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(target + keep, link, static_cast<std::size_t>(n) + 1);
    }
    errno = ELOOP;
    return false;
}

}  // namespace

bool ReplacementFile::find_target() {
    if (!resolve_links(path_, target_, link_refused_)) return false;
    struct stat st;
    if (stat(target_, &st) != 0) return errno == ENOENT;
    target_exists_ = true;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    target_regular_ = S_ISREG(st.st_mode);
    old_mode_ = st.st_mode & 0777;
    old_owner_ = st.st_uid;
    old_group_ = st.st_gid;
    // The new file takes its place only where writing to it is allowed.
    return faccessat(AT_FDCWD, target_, W_OK, AT_EACCESS) == 0;
}

// The old file's owner (only root can give a file away; others keep it
// theirs) and permission bits: a private file stays private.
bool ReplacementFile::settle_temporary() const {
    if (!target_exists_) return true;
    struct stat st;
    if (fstat(file_, &st) == 0 && (st.st_uid != old_owner_ || st.st_gid != old_group_))
        (void)!fchown(file_, old_owner_, old_group_);
    return fchmod(file_, static_cast<mode_t>(old_mode_)) == 0;
}
