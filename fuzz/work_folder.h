// fuzz: the folder a fuzz target works in, made once under TMPDIR, entered,
// and removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/text_checks.h"

// Its path, after the first call enters it.
inline const std::string& enter_work_folder() {
    static std::string dir;
    if (!dir.empty()) return dir;
    dir = (std::filesystem::temp_directory_path() / "clockr-fuzz-XXXXXX").string();
    require(mkdtemp(dir.data()) != nullptr, "work folder made");
    std::filesystem::current_path(dir);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(dir, ignored);
    });
    return dir;
}
