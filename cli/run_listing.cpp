/*
 * Carries out one command line: it enters the folder, checks that the report page may be written,
 * lists each pattern in a pass of its own, then finishes the page and stat.txt and says what
 * failed or was written. Each pass feeds the same ListedRows, which sits on the one ModeSink from
 * make_mode and the shared ModeOutputs, so the counts run across all patterns. Entering the folder
 * has to come first, since the patterns and the page's path may be relative to it.
 */
#include "cli/run_listing.h"

#include <memory>

#include "cli/arguments/options.h"
#include "cli/listed_rows.h"
#include "cli/outputs/shown_text.h"
#include "cli/page/page_file.h"
#include "filesys/file_names.h"
#include "filesys/folders.h"
#include "filesys/positional_file.h"
#include "listing/listing.h"
#include "listing/text_report.h"

std::string listed_pattern(const std::string& pattern) {
    const std::size_t folder = folder_length(pattern.c_str(), Separators::SlashOrBackslash);
    const std::string name = pattern.substr(folder);
    // The default pattern's last component: "*.rec".
    const char* rec_files = pass_defaults.pattern + folder_length(pass_defaults.pattern);
    if (name.empty()) return folder > 0 ? pattern + rec_files : pattern;
    if (name.find_first_of("*?") != std::string::npos) return pattern;
    // As the system opens it: '\' separates folders on Linux too.
    std::string path(folder, '\0');
    pattern_folder(pattern.c_str(), path.data());
    if (!is_folder((path + name).c_str())) return pattern;
    const char separator = folder > 0 ? pattern[folder - 1] : '/';
    return pattern + separator + rec_files;
}

// Starts from a copy of the command line's options, so the filter is the same for every pattern.
// snprintf silently cuts a pattern too long for options.pattern, which is why run_listing compares
// the uncut pattern with path_capacity before it lists.
ListOptions pass_options(const CommandLine& line, const std::string& pattern) {
    ListOptions options = line.list;
    std::snprintf(options.pattern, sizeof options.pattern, "%s", pattern.c_str());
    options.file_facts = facts_from(line) == FactsFrom::pass;
    return options;
}

namespace {

// The patterns as one text: "rec/*.rec", "a/*.rec and b/*.rec".
std::string patterns_text(const std::vector<std::string>& patterns) {
    std::string text;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        text += (i == 0 ? "" : i + 1 == patterns.size() ? " and " : ", ") + patterns[i];
    return text;
}

// The options that leave runs out, as given: "--internal 3 --players 2".
std::string filters_text(const CommandLine& line) {
    std::string text;
    const auto add = [&text](OptionId id, const std::string& value) {
        text += (text.empty() ? "" : " ") + std::string(option(id).name) + (value.empty() ? "" : " " + value);
    };
    // One list filter at most, then players, since and until; a player count of 0 adds nothing.
    switch (line.list.filter) {
        case FilterMode::AllLevs: break;
        case FilterMode::Internals: add(OptionId::Internals, ""); break;
        case FilterMode::Externals: add(OptionId::Externals, ""); break;
        case FilterMode::Internal: add(OptionId::Internal, std::to_string(line.list.internal_number)); break;
        case FilterMode::External: add(OptionId::External, line.list.external_name); break;
    }
    if (line.players != 0) add(OptionId::Players, std::to_string(line.players));
    if (line.since) add(OptionId::Since, line.since_given);
    if (line.until) add(OptionId::Until, line.until_given);
    return text;
}

// Why nothing was listed, in one line.
std::string nothing_listed(const CommandLine& line, const std::vector<std::string>& patterns,
                           const ListedRows& rows) {
    const std::string where = patterns_text(patterns);
    std::string text = "nothing listed: ";
    // From the earliest cause to the latest: no run read, none kept by the filters, none taken by
    // the mode. The first that holds is told, so the filters are blamed only when runs were read
    // and not one was kept.
    if (rows.runs_read() == 0) return text + "no rec file in " + where;
    const std::string runs =
        rows.runs_read() == 1 ? "the one run" : "all " + std::to_string(rows.runs_read()) + " runs";
    if (rows.runs_kept() == 0) return text + filters_text(line) + " left out " + runs + " in " + where;
    if (line.mode == Mode::History)
        return text + option(OptionId::History).name + " found no run that lowered its level's best in " +
               where;
    return text + std::string(option(OptionId::Best).name) + " found no finished run in " + where;
}

// "1 run", "2,728 runs": n with its thousands apart, and the noun.
std::string counted(std::int64_t n, const char* noun) {
    std::string digits = std::to_string(n);
    // Works from the right, so the places still to come do not shift: "1234567" becomes
    // "1234,567", then "1,234,567".
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace

int run_listing(const CommandLine& line, Output& out, std::FILE* messages, Terminals terminals) {
    if (line.folder) {
        if (const SystemError failure = enter_folder(line.folder->c_str()); failure.code != 0) {
            char why[read_text_capacity + 1];
            system_error_text(failure, why, read_text_capacity);
            say(messages, "the folder " + *line.folder + " could not be opened: " + why);
            return 1;
        }
    }
    // Checked where the page would go: -C's folder.
    if (line.report && !page_may_replace(line.report->c_str())) {
        std::fputs(usage_lines(std::string(option(OptionId::Report).name) + " " + *line.report +
                               ": the file is there and is not a page that " + program_name +
                               " wrote; it is left as it is (give the page a new file's name)")
                       .c_str(),
                   messages);
        return 2;
    }
    TextReport report;  // one for all passes, fed by the mode, which alone knows what it takes
    // The last argument is true just when the closing "wrote" lines may be said, the one place in
    // this function that reads levels_taken.
    ModeOutputs outputs(out, line.txt ? &report : nullptr, terminals.messages && (line.txt || line.report));
    const std::unique_ptr<ModeSink> mode = make_mode(line, outputs);
    ListedRows rows(*mode, outputs, line, messages);
    std::vector<std::string> patterns;
    for (const std::string& given : line.patterns) {
        const std::string pattern = listed_pattern(given);
        patterns.push_back(pattern);
        const ListOptions options = pass_options(line, pattern);
        rows.begin_pass(options.pattern);
        // A pattern that is too long fails alone: the others are still listed, but the failure
        // counts as a failed folder, so the exit status becomes 1 and stat.txt is discarded.
        if (pattern.size() > path_capacity) {
            rows.folder_failed(given.c_str(),
                               pattern + " is longer than " + std::to_string(path_capacity) + " characters");
            continue;
        }
        run_listing_pass(options, rows);
    }
    const std::optional<std::string> page_failure =
        mode->finish({rows.failed_folders() == 0, patterns_text(patterns), filters_text(line)});
    // A mistyped folder must not replace a good stat.txt with an empty one.
    if (line.txt && rows.failed_folders() == 0)
        report.finish();
    else if (line.txt)
        report.discard();

    int status = rows.failed_folders() > 0 ? 1 : 0;
    // Left unsaid after a failed folder, as "no rec file" would then claim more than was looked
    // at.
    if (terminals.output && outputs.rows_taken == 0 && rows.failed_folders() == 0)
        say(messages, nothing_listed(line, patterns, rows));
    if (!line.verbose && rows.left_out_entries() > 0 && terminals.messages)
        say(messages, std::to_string(rows.left_out_entries()) +
                          (rows.left_out_entries() == 1 ? " entry" : " entries") + " left out; -v says why");
    // Buffered rows may reach the stream only here, so a full disk can show up as late as this
    // flush.
    if (!out.flush()) {
        char why[256];
        system_error_text({static_cast<std::uint32_t>(out.error), true}, why, sizeof why - 1);
        say(messages, std::string("the list could not be written to standard output: ") + why);
        status = 1;
    }
    if (page_failure) {
        say(messages, *page_failure);
        status = 1;
    }
    // A discarded report is not asked whether it succeeded; the failed folder has already set the
    // status.
    if (line.txt && rows.failed_folders() == 0 && !report.succeeded()) {
        char why[report_message_room];
        report.describe_failure(why, sizeof why);
        say(messages, why);
        status = 1;
    }
    // People are told what was written where; scripts know.
    if (terminals.messages && rows.failed_folders() == 0) {
        const std::string what = ": " + counted(outputs.rows_taken, "run") + " on " +
                                 counted(static_cast<std::int64_t>(outputs.levels_taken.size()), "level");
        if (line.report && !page_failure) say(messages, "wrote " + *line.report + what);
        if (line.txt && report.succeeded()) say(messages, "wrote stat.txt" + what);
    }
    return status;
}
