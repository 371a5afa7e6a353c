/*
 * Gives a test a folder of its own and, through CurrentDir, makes a folder current for a scope. A
 * CurrentDir on a TempDir has to be destroyed first, as happens when it is declared second, so
 * that the process has left the folder before it is removed.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

TempDir::TempDir() {
    // create_directory reports whether it made the folder, so a name that
    // another process took is simply tried again with other letters.
    std::random_device seed;
    std::mt19937 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "clockr-test-";
        for (int i = 0; i < 8; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        std::error_code error;
        if (std::filesystem::create_directory(base / name, error)) {
            path_ = base / name;
            return;
        }
    }
    // Also reached when the base folder refuses new entries, as each failed attempt is treated
    // like a taken name.
    std::abort();
}

TempDir::~TempDir() {
    // The error_code overloads report failures here instead of throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    // Undo what tests make unreadable, so removal can go through.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

CurrentDir::CurrentDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

CurrentDir::~CurrentDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> entry_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // directory_iterator promises no order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
bool as_nobody(const std::function<bool()>& act) {
    if (geteuid() != 0) return false;
    const pid_t child = fork();
    // The group changes first, since after setuid the child no longer has the right to do it.
    // _exit skips the parent's exit handlers and buffered output, which fork copied.
    if (child == 0) _exit(setgid(nobody) == 0 && setuid(nobody) == 0 && act() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif
