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
#include "cli/listed_rows.h"
#include "cli/options.h"
#include "cli/printers.h"
#include "cli/summary.h"
#include "listing/listing.h"
#include "listing/text_report.h"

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
    const std::unique_ptr<RowPrinter> printer = make_printer(*line.format, out);
    TextReport report;  // one for all passes
    if (line.txt) report.open();
    ListedRows rows(*printer, line.txt ? &report : nullptr, line, stderr);
    if (!line.summary) printer->begin();
    // options.report stays off: the rows reach stat.txt through rows, which
    // alone knows what --best chooses.
    ListOptions options = line.list;
    // The times and sizes cost a system call a file on Linux: only when asked.
    options.file_facts =
        line.format == Format::Csv || line.format == Format::Json || line.sort == SortKey::Date;
    for (const std::string& pattern : line.patterns) {
        std::snprintf(options.pattern, sizeof options.pattern, "%s", pattern.c_str());
        rows.begin_pass(options.pattern);
        run_listing_pass(options, rows, report);
    }
    rows.finish();
    if (line.summary)
        print_summary(
            out, *line.format, rows.held(), [&rows](std::size_t i) { return rows.path(i); },
            line.list.three_digits);
    else
        printer->end();
    // A mistyped folder must not replace a good stat.txt with an empty one.
    if (line.txt && rows.failed_folders() == 0)
        report.close();
    else if (line.txt)
        report.discard();

    int status = rows.failed_folders() > 0 ? 1 : 0;
    if (!line.verbose && rows.left_out_entries() > 0 && is_terminal(stderr))
        std::fprintf(stderr, "%s: %d %s left out; -v says why\n", program_name, rows.left_out_entries(),
                     rows.left_out_entries() == 1 ? "entry" : "entries");
    if (!out.flush()) {
        std::fprintf(stderr, "%s: the list could not be written to standard output: %s\n", program_name,
                     std::strerror(out.error));
        status = 1;
    }
    if (line.txt && rows.failed_folders() == 0 && !report.succeeded()) {
        char why[report_message_room];
        report.describe_failure(why, sizeof why);
        std::fprintf(stderr, "%s: %s\n", program_name, why);
        status = 1;
    }
    return status;
}
