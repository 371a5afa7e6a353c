// korvo-clockr-cli: the listing for scripts and for machines without a
// display. Same options and the same pass as the dialog.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "cli/command_line.h"
#include "cli/options.h"
#include "cli/printers.h"
#include "cli/run_listing.h"

namespace {

bool is_terminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// The columns of the terminal standard output is: COLUMNS where the user set
// it, else what the terminal says; 80 where it says nothing, and into a file
// or a pipe.
std::size_t help_width() {
    constexpr std::size_t fallback = 80;
    if (!is_terminal(stdout)) return fallback;
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const long n = std::strtol(columns, &end, 10);
        if (end != columns && *end == '\0' && n > 0) return static_cast<std::size_t>(n);
    }
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
    winsize size{};
    if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (const std::optional<int> status = parse_command_line(argc, argv, CLOCKR_VERSION, help_width(), line))
        return *status;

#ifdef _WIN32
    // The same bytes as on Linux: no CR added in front of each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const Terminals terminals{is_terminal(stdout), is_terminal(stderr)};
    // Scripts read text from a pipe or a file, as before; people get the table.
    if (!line.format) line.format = terminals.output ? Format::Table : Format::Text;
    Output out{stdout};
    return run_listing(line, out, stderr, terminals);
}
