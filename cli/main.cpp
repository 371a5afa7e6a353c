// korvo-clockr-cli: the listing for scripts and for machines without a
// display. Same options and the same pass as the dialog.
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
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

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (const std::optional<int> status = parse_command_line(argc, argv, CLOCKR_VERSION, line))
        return *status;

#ifdef _WIN32
    // The same bytes as on Linux: no CR added in front of each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Scripts read text from a pipe or a file, as before; people get the table.
    if (!line.format) line.format = is_terminal(stdout) ? Format::Table : Format::Text;
    Output out{stdout};
    return run_listing(line, out, stderr, is_terminal(stderr));
}
