#include "cli/run_listing.h"

#include <cstring>
#include <memory>

#include "cli/listed_rows.h"
#include "cli/options.h"
#include "cli/summary.h"
#include "listing/listing.h"
#include "listing/text_report.h"

int run_listing(const CommandLine& line, Output& out, std::FILE* messages, bool messages_on_terminal) {
    const std::unique_ptr<RowPrinter> printer = make_printer(line.format.value_or(Format::Text), out);
    TextReport report;  // one for all passes
    if (line.txt) report.open();
    ListedRows rows(*printer, line.txt ? &report : nullptr, line, messages);
    if (!line.summary) printer->begin();
    // options.report stays off: the rows reach stat.txt through rows, which
    // alone knows what --best chooses.
    ListOptions options = line.list;
    // The times and sizes cost a system call a file on Linux: only when asked.
    options.file_facts =
        line.format == Format::Csv || line.format == Format::Json || line.sort == SortBy::Date;
    for (const std::string& pattern : line.patterns) {
        std::snprintf(options.pattern, sizeof options.pattern, "%s", pattern.c_str());
        rows.begin_pass(options.pattern);
        run_listing_pass(options, rows, report);
    }
    rows.finish();
    if (line.summary)
        print_summary(
            out, line.format.value_or(Format::Text), rows.held(),
            [&rows](std::size_t i) { return rows.path(i); }, line.list.three_digits);
    else
        printer->end();
    // A mistyped folder must not replace a good stat.txt with an empty one.
    if (line.txt && rows.failed_folders() == 0)
        report.close();
    else if (line.txt)
        report.discard();

    int status = rows.failed_folders() > 0 ? 1 : 0;
    if (!line.verbose && rows.left_out_entries() > 0 && messages_on_terminal)
        std::fprintf(messages, "%s: %d %s left out; -v says why\n", program_name, rows.left_out_entries(),
                     rows.left_out_entries() == 1 ? "entry" : "entries");
    if (!out.flush()) {
        std::fprintf(messages, "%s: the list could not be written to standard output: %s\n", program_name,
                     std::strerror(out.error));
        status = 1;
    }
    if (line.txt && rows.failed_folders() == 0 && !report.succeeded()) {
        char why[report_message_room];
        report.describe_failure(why, sizeof why);
        std::fprintf(messages, "%s: %s\n", program_name, why);
        status = 1;
    }
    return status;
}
