// The dialog program's command line: an optional folder to start in, --help
// and --version. Read the same way on both systems; the entry point acts on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct StartRequest {
    enum class Kind { Dialog, Help, Version, UsageError };
    Kind kind = Kind::Dialog;
    std::optional<std::string> folder;  // Dialog: the folder to start in; none: the current one
    std::string message;                // UsageError: what is wrong, one line without its end
};

// args are the arguments after the program's name.
StartRequest read_command_line(const std::vector<std::string>& args);

// What --help and --version print, each line ending in '\n'.
std::string help_text();
std::string version_text(const char* version);

// Said after "no display" on Linux: where the same list is to be had without one.
const char* no_display_advice();

// The one line that says why FOLDER cannot be started in, without its end.
std::string folder_failure_text(const std::string& folder, const char* reason);
