// The dialog program's command line.
#include "dialog/command_line.h"

#include "listing/programs.h"

namespace {

StartRequest usage_error(std::string message) {
    StartRequest request;
    request.kind = StartRequest::Kind::UsageError;
    request.message = std::move(message);
    return request;
}

}  // namespace

// Takes the arguments from left to right and returns at the first that settles the matter, so "rec
// --help" gives the help and drops the folder, while "a b --help" is a usage error about b. No
// arguments give a Dialog request without a folder. The disk is not looked at here: a folder that
// cannot be opened shows when main enters it.
StartRequest read_command_line(const std::vector<std::string>& args) {
    StartRequest request;
    bool options_end = false;
    for (const std::string& arg : args) {
        // A lone "-" is too short for an option and is taken as a folder. After "--" every
        // argument is, which lets "-- -rec" start in "-rec".
        if (!options_end && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                options_end = true;
                continue;
            }
            // The first of --help, --version or a wrong option decides, as it stands.
            if (arg == "--help" || arg == "-h") return StartRequest{StartRequest::Kind::Help, {}, {}};
            if (arg == "--version") return StartRequest{StartRequest::Kind::Version, {}, {}};
            return usage_error("unknown option " + arg);
        }
        if (request.folder) return usage_error("one folder at most, not also " + arg);
        request.folder = arg;
    }
    return request;
}

// The status 2 in the last line is what main returns for both cases named there; change them
// together.
std::string help_text() {
    return std::string("Usage: ") + dialog_program +
           " [FOLDER]\n"
           "Shows the rec files of a game's folder in a dialog: level, players and finish time.\n"
           "\n"
           "  FOLDER      the folder to start in, as if started there: the pattern is relative\n"
           "              to it and TXT output writes FOLDER/stat.txt (default: the current one)\n"
           "  -h, --help  print this help and exit\n"
           "  --version   print the version and exit\n"
           "\n"
           "The dialog needs a display; " +
           command_line_program +
           " lists the same rec files without one.\n"
           "Exit status: 0; 1 without a display; 2 on a usage error or a FOLDER that cannot be opened.\n";
}

std::string version_text(const char* version) { return std::string(dialog_program) + " " + version + "\n"; }

const char* no_display_advice() {
    // Kept for the process: the layer holds on to it.
    static const std::string advice = std::string(command_line_program) +
                                      " lists the same rec files without one, e.g. " + command_line_program +
                                      " 'rec/*.rec'";
    return advice.c_str();
}

// Leaves out the program's name, which tell_folder_failure adds for standard error but not for the
// message box.
std::string folder_failure_text(const std::string& folder, const char* reason) {
    return "cannot open the folder " + folder + ": " + reason;
}
