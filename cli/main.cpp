// korvo-clockr-cli: the listing for scripts and for machines without a
// display. Same options and the same pass as the dialog.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/arguments/command_line.h"
#include "cli/arguments/options.h"
#include "cli/outputs/output.h"
#include "cli/run_listing.h"
#include "filesys/console.h"

namespace {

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
    const std::size_t shown = terminal_columns(stdout);
    return shown > 0 ? shown : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (const std::optional<int> status = parse_command_line(argc, argv, CLOCKR_VERSION, help_width(), line))
        return *status;

    // The same bytes as on Linux: no CR added in front of each line feed.
    write_bytes_as_they_are(stdout);
    const Terminals terminals{is_terminal(stdout), is_terminal(stderr)};
    // Scripts read text from a pipe or a file, as before; people get the table.
    if (!line.format) line.format = terminals.output ? Format::Table : Format::Text;
    Output out{stdout, 0, terminals.output};
    return run_listing(line, out, stderr, terminals);
}
