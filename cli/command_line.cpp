/*
 * Turns the arguments into a CommandLine with CLI11, driven by the options table.
 * parse_command_line registers every row, with value_check on those that take a value, then adds
 * the rules between options. misused_option scans the raw words before CLI11 parses them. After a
 * successful parse the values, kept in arrays indexed like the table, are converted and stored in
 * line. CLI11's own errors go through usage_error, which adds what the option expects.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace {

// Two kinds of failure, so that the message can tell a mistyped number from one beyond the limits:
// with -128 to 127, "0x10" is NotANumber and "200" is OutOfRange.
enum class NumberCheck { Ok, NotANumber, OutOfRange };

// A decimal whole number in [low, high]; no other base, as a user types it.
NumberCheck read_decimal(const std::string& value, int low, int high, int& number) {
    // from_chars accepts a minus sign but no plus, so a leading + is stepped over. A lone "+" is
    // left in place and fails as not a number, as does an empty value.
    const char* first = value.c_str() + (value[0] == '+' && value.size() > 1 ? 1 : 0);
    const char* last = value.c_str() + value.size();
    long n = 0;
    const auto [end, error] = std::from_chars(first, last, n);
    // The whole text must be consumed: "12.5" stops at the dot and is refused. A number too large
    // for long still has its digits consumed, so it passes here and counts as out of range below.
    // number is written only on Ok.
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        return NumberCheck::NotANumber;
    if (error == std::errc::result_out_of_range || n < low || n > high) return NumberCheck::OutOfRange;
    number = static_cast<int>(n);
    return NumberCheck::Ok;
}

// What CLI11 puts after "NAME: " when a value is not what option takes.
CLI::Validator value_check(const Option& option) {
    // CLI11 takes an empty string as acceptance and other text as the error. The lambda keeps a
    // reference to option, so it must be given a row of the table, which outlives the parser, and
    // not a temporary.
    return CLI::Validator(
        [&option](std::string& value) -> std::string {
            switch (option.value) {
                case ValueKind::Number: {
                    int n = 0;
                    switch (read_decimal(value, option.low, option.high, n)) {
                        case NumberCheck::NotANumber: return value + " is not a number";
                        case NumberCheck::OutOfRange: return value + " is out of range";
                        case NumberCheck::Ok: break;
                    }
                    return {};
                }
                case ValueKind::Text:
                    if (value.size() > option.max_length)
                        return "longer than " + std::to_string(option.max_length) + " characters";
                    return {};
                case ValueKind::Choice:
                    for (const Choice& c : option.choices)
                        if (value == c.name) return {};
                    return "'" + value + "' is unknown";
                case ValueKind::None: break;
            }
            return {};
        },
        "");
}

// CLI11's message, with what the option expects.
std::string usage_error(const CLI::Error& e) {
    std::string message = e.what();
    for (const Option& o : options) {
        if (o.value == ValueKind::None) continue;
        // The colon makes the match exact: without it "--internal" would also match a message that
        // begins with "--internals".
        const std::string prefix = std::string(o.name) + ":";
        if (message.rfind(prefix, 0) != 0) continue;
        // CLI11's wording for a wrong count of values is replaced; other messages keep theirs, as
        // in "--internal: 200 is out of range; expects a whole number N from -128 to 127".
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) message = prefix + " its value is missing";
        return message + "; expects " + expected_value(o);
    }
    // The level filters are the only options that exclude each other.
    if (dynamic_cast<const CLI::ExcludesError*>(&e)) message += "; give one level filter at most";
    return message;
}

// Edits (insert, delete, replace) from a to b.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    // One row of the usual distance table is enough. Before pass i, row[j] is the distance from
    // the first i - 1 characters of a to the first j of b; the initial row is j insertions from an
    // empty a.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The candidates are deleting from a, inserting from b, and replacing or keeping the
            // character. diagonal holds the previous row's value at j - 1, which row[j - 1] has
            // already lost; above saves the next one before it is overwritten.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// What to say of an unknown option: the known one nearest to it, or for a
// word after one dash (-a.rec) where a pattern like it goes.
std::string unknown_option(const std::string& word) {
    // The caller passes a word that begins with a dash, cut before any "=". One dash and more than
    // one character after it matches no short name, so it is taken for a pattern.
    if (word[1] != '-' && word.size() > 2)
        return "unknown option " + word + " (a pattern that begins with - goes after --)";
    const char* best = nullptr;
    std::size_t best_distance = 0;
    for (const Option& o : options) {
        const char* name = word[1] == '-' ? o.name : o.short_name;
        if (o.positional() || !name) continue;
        const std::size_t d = edit_distance(word, name);
        // The strict comparison keeps the earliest row on a tie: "-x" is one edit from -h, -C and
        // -v, and -h is suggested. best is set as long as the table has a name of the kind being
        // compared.
        if (!best || d < best_distance) best = name, best_distance = d;
    }
    return "unknown option " + word + "; did you mean " + best + "?";
}

// Only a full name matches, long or short, so abbreviations and joined short flags such as -hv
// count as unknown. Null when there is no such option.
const Option* find_option(const std::string& name) {
    for (const Option& o : options)
        if (!o.positional() && (name == o.name || (o.short_name && name == o.short_name))) return &o;
    return nullptr;
}

// What CLI11 lets through or words its own way: an unknown option (answered
// with the nearest known one) and a switch given a value (--txt=no, which
// CLI11 would take as off). The words after "--" are patterns.
std::optional<std::string> misused_option(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") return std::nullopt;
        // A lone "-" and words without a dash are patterns, left to CLI11.
        if (word.size() < 2 || word[0] != '-') continue;
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const Option* o = find_option(name);
        if (!o) return unknown_option(name);
        if (o->value == ValueKind::None && equals != std::string::npos)
            return std::string(o->name) + ": a switch, it takes no value (" + word + ")";
        // The next word is this option's value, whatever it looks like.
        if (o->value != ValueKind::None && equals == std::string::npos) ++i;
    }
    return std::nullopt;
}

// Meant for a name value_check has already accepted, so the fallback to the first choice is not
// reached in normal use. The option must have choices, since the fallback reads the first one.
int choice_value(const Option& option, const std::string& name) {
    for (const Choice& c : option.choices)
        if (name == c.name) return c.value;
    return option.choices[0].value;
}

}  // namespace

std::optional<int> parse_command_line(int argc, const char* const* argv, const char* version,
                                      CommandLine& line) {
    constexpr std::size_t count = std::size(options);
    // Where CLI11 puts each option's value, by its place in the table.
    bool flags[count] = {};
    // CLI11 keeps references to these elements and writes to them during the parse, so the arrays
    // must stay in place until it is done.
    std::string values[count];
    std::vector<std::string> words[count];  // a positional's
    CLI::Option* added[count] = {};

    CLI::App app{program_summary, program_name};
    app.footer(program_footer);
    for (std::size_t i = 0; i < count; ++i) {
        const Option& o = options[i];
        const std::string names =
            o.short_name ? std::string(o.short_name) + "," + o.name : std::string(o.name);
        if (o.id == OptionId::Help) {
            added[i] = app.set_help_flag(names, o.help);
        } else if (o.id == OptionId::Version) {
            added[i] = app.set_version_flag(names, std::string(program_name) + " " + version, o.help);
        } else if (o.value == ValueKind::None) {
            added[i] = app.add_flag(names, flags[i], o.help);
        } else {
            if (o.default_value) values[i] = o.default_value;
            added[i] = o.positional() ? app.add_option(names, words[i], o.help)
                                      : app.add_option(names, values[i], o.help);
            added[i]->type_name(o.metavar)->check(value_check(o));
            if (o.default_value) added[i]->capture_default_str();
        }
    }
    // A second loop, because a rule may name an option further down the table, which is registered
    // only once the first loop has ended. CLI11 applies an exclusion in both directions, so each
    // pair is declared once.
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j)
            if (options[i].group != OptionGroup::None && options[j].group == options[i].group)
                added[i]->excludes(added[j]);
        if (options[i].needs) added[i]->needs(app.get_option(options[i].needs));
    }
    // Called by app.exit for errors, which gives CLI11's messages the same shape as those printed
    // directly below.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string(program_name) + ": " + usage_error(e) +
               "\nRun with --help for more information.\n";
    });
    // Runs before the parse, so an unknown option ends with status 2 even when --help is also
    // given.
    if (const std::optional<std::string> misuse = misused_option(argc, argv)) {
        std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", program_name,
                     misuse->c_str());
        return 2;
    }

    try {
        // Help and version requests arrive as exceptions derived from ParseError, so their
        // handlers must come first or they would end as usage errors. For a real error the code
        // app.exit returns is dropped in favour of 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    // An OptionId doubles as the index into the arrays, which holds only while the table is in
    // OptionId order.
    const auto at = [](OptionId id) { return static_cast<std::size_t>(id); };
    // Counts occurrences on the command line, so a value that is merely a default does not count
    // as given.
    const auto given = [&](OptionId id) { return added[at(id)]->count() > 0; };
    line.patterns = std::move(words[at(OptionId::Pattern)]);
    if (line.patterns.empty()) line.patterns.emplace_back("rec/*.rec");
    // At most one of the four level filters gets past the parse, so the order of these assignments
    // does not matter.
    if (flags[at(OptionId::Internals)]) line.list.filter = FilterMode::Internals;
    if (flags[at(OptionId::Externals)]) line.list.filter = FilterMode::Externals;
    if (given(OptionId::Internal)) {
        const Option& o = option(OptionId::Internal);
        int n = 0;
        // The result can be ignored because value_check accepted the same text with the same
        // limits. Those limits, -128 to 127, are also what makes the cast to int8_t lossless.
        read_decimal(values[at(o.id)], o.low, o.high, n);
        line.list.internal_number = static_cast<std::int8_t>(n);
        line.list.filter = FilterMode::Internal;
    }
    if (given(OptionId::External)) {
        // Bounds the copy by the size of the field and ends it with a null character.
        std::snprintf(line.list.external_name, sizeof line.list.external_name, "%s",
                      values[at(OptionId::External)].c_str());
        line.list.filter = FilterMode::External;
    }
    if (given(OptionId::Players))
        line.players = choice_value(option(OptionId::Players), values[at(OptionId::Players)]);
    line.list.three_digits = flags[at(OptionId::ThreeDigits)];
    line.txt = flags[at(OptionId::Txt)];
    // Left unset when not given, so the caller can still tell a chosen format from none.
    if (given(OptionId::Format))
        line.format =
            static_cast<Format>(choice_value(option(OptionId::Format), values[at(OptionId::Format)]));
    if (given(OptionId::Sort))
        line.sort = static_cast<SortBy>(choice_value(option(OptionId::Sort), values[at(OptionId::Sort)]));
    line.reverse = flags[at(OptionId::Reverse)];
    line.best = flags[at(OptionId::Best)];
    line.summary = flags[at(OptionId::Summary)];
    line.verbose = flags[at(OptionId::Verbose)];
    // The summary has its own order and shows each level's best already.
    const char* clash = !line.summary ? nullptr
                        : line.sort   ? "--summary excludes --sort: the summary has its own order"
                        : line.best ? "--summary excludes --best: the summary shows each level's best already"
                                    : nullptr;
    if (clash) {
        std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", program_name, clash);
        return 2;
    }
    return std::nullopt;
}
