#include "filesys/find_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>

#include "filesys/file_names.h"

namespace {

thread_local SystemError last_find_failure;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct FindState {
    std::string names;  // every kept name, NUL after each
    std::vector<std::size_t> starts;
    std::size_t next = 0;
};

bool fill(FindState& s, WIN32_FIND_DATAA* data) {
    if (s.next >= s.starts.size()) return false;
    const char* name = s.names.c_str() + s.starts[s.next++];
    // Kept names are shorter than MAX_PATH; copy just the name, not a padded buffer.
    std::memcpy(data->cFileName, name, std::strlen(name) + 1);
    return true;
}

}  // namespace

bool wildcard_match(const char* mask, const char* name) {
    // Greedy with one backtrack point: linear in practice, never exponential.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*mask == '*') {
            star = mask++;
            resume = name;
        } else if (*mask && (*mask == '?' || upper(*mask) == upper(*name))) {
            ++mask;
            ++name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    return *mask == '\0';
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    const std::size_t folder = folder_length(pattern, Separators::SlashOrBackslash);
    std::string dir(folder, '\0');
    pattern_folder(pattern, dir.data());
    if (dir.empty()) dir = "./";
    const char* mask = pattern + folder;

    last_find_failure = {};
    DIR* d = opendir(dir.c_str());
    if (!d) {
        last_find_failure = {static_cast<std::uint32_t>(errno)};
        return INVALID_HANDLE_VALUE;
    }
    auto* s = new FindState;
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            // A folder that fails part way is listed as far as it was read.
            if (errno != 0 && s->starts.empty()) last_find_failure = {static_cast<std::uint32_t>(errno)};
            break;
        }
        if (std::strlen(e->d_name) >= MAX_PATH || !wildcard_match(mask, e->d_name)) continue;
        s->starts.push_back(s->names.size());
        s->names.append(e->d_name).push_back('\0');
    }
    closedir(d);
    const char* base = s->names.c_str();
    std::sort(s->starts.begin(), s->starts.end(),
              [base](std::size_t a, std::size_t b) { return compare_names(base + a, base + b) < 0; });
    if (!fill(*s, data)) {
        delete s;
        return INVALID_HANDLE_VALUE;
    }
    return s;
}

// Our enumeration fails only where it cannot open or read the folder.
SystemError find_failure(const char* /*pattern*/) { return last_find_failure; }

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
    return find != INVALID_HANDLE_VALUE && find && fill(*static_cast<FindState*>(find), data);
}

BOOL FindClose(HANDLE find) {
    if (find == INVALID_HANDLE_VALUE || !find) return 0;
    delete static_cast<FindState*>(find);
    return 1;
}
