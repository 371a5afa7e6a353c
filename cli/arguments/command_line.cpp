/*
 * Turns argv into a filled CommandLine, or prints help, version or a usage error and gives the
 * exit code to end with. The options table drives it all: its entries are registered with CLI11,
 * and their ranges, choices and clashes are what values are checked against. A run goes through a
 * scan of the raw words, then CLI11's parse with a validator per valued option, then the clash
 * check, and only then are values applied. Applying relies on that order, as it does not check
 * values again. Arrays here are indexed both by table place and by OptionId, so an option's id
 * must equal its place in the table.
 */
#include "cli/arguments/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iterator>

#include <CLI/CLI.hpp>

#include "cli/arguments/options.h"
#include "cli/local_time.h"
#include "cli/outputs/shown_text.h"

namespace {

// The two failures are kept apart because each has its own message: 12x is not a number, while a
// value too big for a long still is one, only out of range.
enum class NumberCheck { Ok, NotANumber, OutOfRange };

// A decimal whole number in [low, high]; no other base, as a user types it.
NumberCheck read_decimal(const std::string& value, int low, int high, int& number) {
    // std::from_chars takes a minus but no plus, so a leading plus is stepped over. A lone + is
    // left in place and fails as not a number.
    const char* first = value.c_str() + (value[0] == '+' && value.size() > 1 ? 1 : 0);
    const char* last = value.c_str() + value.size();
    long n = 0;
    const auto [end, error] = std::from_chars(first, last, n);
    // On overflow from_chars still moves end past the digits, so a long row of digits reaches last
    // and goes on to the range check, while 12x stops at the x. An empty value has end equal to
    // last, and only the error code refuses it.
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        return NumberCheck::NotANumber;
    // The range is compared while n is still a long; narrowing to int first could bring a huge
    // value back into range.
    if (error == std::errc::result_out_of_range || n < low || n > high) return NumberCheck::OutOfRange;
    number = static_cast<int>(n);
    return NumberCheck::Ok;
}

// What CLI11 puts after "NAME: " when a value is not what option takes.
CLI::Validator value_check(const Option& option) {
    // An empty string means the value is accepted. The lambda holds option by reference, so it
    // must be given an entry of the table, not a temporary.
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
                case ValueKind::When:
                    // Only whether the text can be read matters here, so now is 0 and the result
                    // is dropped; apply reads it again with the real time.
                    if (!parse_when(value, Bound::Since, 0))
                        return "'" + value + "' is no date, time, period or age";
                    return {};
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
        // The colon belongs to the prefix, so an option whose name is the start of a longer one
        // does not claim the longer one's message.
        const std::string prefix = std::string(o.name) + ":";
        if (message.rfind(prefix, 0) != 0) continue;
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) message = prefix + " its value is missing";
        return message + "; expects " + expected_value(o);
    }
    return message;
}

// Edits (insert, delete, replace) from a to b.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    // One row of the usual table is enough: before round i, row[j] is the distance from the first
    // i - 1 characters of a to the first j of b. From --sotr to --sort the result is 2, as a swap
    // counts as two replacements.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// What to say of an unknown option: the one it is the start of, when only
// one begins so; else the known one nearest to it; for a word after one dash
// (-a.rec) where a pattern like it goes.
std::string unknown_option(const std::string& word) {
    // Reads word[1], so the word must have at least two characters; misused_option passes over
    // shorter ones.
    if (word[1] != '-' && word.size() > 2)
        return "unknown option " + word + " (a pattern that begins with - goes after --)";
    const char* best = nullptr;
    std::size_t best_distance = 0;
    int starts = 0;
    for (const Option& o : options) {
        // A word with two dashes is compared with long names only, one with a single dash with
        // short names only.
        const char* name = word[1] == '-' ? o.name : o.short_name;
        if (o.positional() || !name || std::string(name).rfind(word, 0) != 0) continue;
        best = name;
        ++starts;
    }
    if (starts != 1) {
        best = nullptr;
        for (const Option& o : options) {
            const char* name = word[1] == '-' ? o.name : o.short_name;
            if (o.positional() || !name) continue;
            const std::size_t d = edit_distance(word, name);
            // The strict comparison leaves a tie with the option that comes first in the table.
            if (!best || d < best_distance) best = name, best_distance = d;
        }
    }
    return "unknown option " + word + "; did you mean " + best + "?";
}

// Matches whole names only and returns a pointer into the table, null when there is none. clash
// uses the result for needs without a test, so needs must spell a name exactly as the table has
// it.
const Option* find_option(const std::string& name) {
    for (const Option& o : options)
        if (!o.positional() && (name == o.name || (o.short_name && name == o.short_name))) return &o;
    return nullptr;
}

// A short option that takes a value, given with it: -Cgame.
const Option* short_with_value(const std::string& word) {
    if (word.size() <= 2 || word[1] == '-') return nullptr;
    const Option* o = find_option(word.substr(0, 2));
    return o && o->value != ValueKind::None ? o : nullptr;
}

// What CLI11 lets through or words its own way: an unknown option (answered
// with the nearest known one), a switch given a value (--txt=no, which CLI11
// would take as off) and an option given twice. The words after "--" are
// patterns.
std::optional<std::string> misused_option(int argc, const char* const* argv) {
    bool seen[std::size(options)] = {};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") return std::nullopt;
        // A lone - and words without a dash are left to be patterns.
        if (word.size() < 2 || word[0] != '-') continue;
        const std::size_t equals = word.find('=');
        const Option* attached = short_with_value(word);
        // Without an equals sign substr takes the whole word. So --sort=date gives --sort, and
        // -Cgame gives -C when -C takes a value.
        const std::string name = attached ? word.substr(0, 2) : word.substr(0, equals);
        const Option* o = attached ? attached : find_option(name);
        if (!o) return unknown_option(name);
        if (o->value == ValueKind::None && equals != std::string::npos)
            return std::string(o->name) + ": a switch, it takes no value (" + word + ")";
        bool& given = seen[static_cast<std::size_t>(o->id)];
        // Only options with a value are refused a second time; a repeated switch passes, as it
        // says the same thing twice.
        if (o->value != ValueKind::None && given) return std::string(o->name) + ": given twice";
        given = true;
        // The next word is this option's value, whatever it looks like.
        if (o->value != ValueKind::None && equals == std::string::npos && !attached) ++i;
    }
    return std::nullopt;
}

int choice_value(const Option& option, const std::string& name) {
    for (const Choice& c : option.choices)
        if (name == c.name) return c.value;
    // Reached only for a name not in the list, which value_check has already refused; the option
    // needs at least one choice.
    return option.choices[0].value;
}

// What the table says may not be given together, or not alone: the first
// such clash, in the table's order.
std::optional<std::string> clash(const bool* given) {
    for (const Option& o : options) {
        if (!given[static_cast<std::size_t>(o.id)]) continue;
        if (o.needs && !given[static_cast<std::size_t>(find_option(o.needs)->id)])
            return std::string(o.name) + " requires " + o.needs;
        // Each given option is looked at in turn, so an exclusion written on one of the two is
        // enough to catch the pair.
        for (const Exclusion& e : o.excludes)
            if (given[static_cast<std::size_t>(e.other)])
                return std::string(o.name) + " excludes " + option(e.other).name + ": " + e.why;
        if (o.group == OptionGroup::None) continue;
        // Comparing addresses within the table visits each pair once, never an option with itself,
        // and names the earlier one first.
        for (const Option& other : options)
            if (&other > &o && other.group == o.group && given[static_cast<std::size_t>(other.id)])
                return std::string(o.name) + " excludes " + other.name + "; give " + group_rule(o.group);
    }
    return std::nullopt;
}

// A compared pattern's name: NAME in NAME=PATTERN, which leaves the
// pattern; empty where none is given.
std::string side_name(std::string& pattern) {
    // The first equals sign divides: old=a=b.rec gives old and leaves a=b.rec. With the sign at
    // the very front the pattern stays whole.
    const std::size_t equals = pattern.find('=');
    if (equals == std::string::npos || equals == 0) return {};
    std::string name = pattern.substr(0, equals);
    pattern.erase(0, equals + 1);
    return name;
}

// The one place where a given option, with its value as typed, becomes what
// the run does.
void apply(const Option& o, const std::string& value, std::int64_t now, CommandLine& line) {
    // Calls come in table order, not in the order typed, so of two given options that set the same
    // field the later in the table wins.
    switch (o.id) {
        case OptionId::Help:
        case OptionId::Version:
        case OptionId::Pattern: break;
        case OptionId::Folder: line.folder = value; break;
        case OptionId::Internals: line.list.filter = FilterMode::Internals; break;
        case OptionId::Externals: line.list.filter = FilterMode::Externals; break;
        case OptionId::Internal: {
            int n = 0;
            // The result needs no test, as value_check has used the same bounds. Those bounds must
            // also fit std::int8_t, which the next line narrows to.
            read_decimal(value, o.low, o.high, n);
            line.list.internal_number = static_cast<std::int8_t>(n);
            line.list.filter = FilterMode::Internal;
            break;
        }
        case OptionId::External:
            std::snprintf(line.list.external_name, sizeof line.list.external_name, "%s", value.c_str());
            line.list.filter = FilterMode::External;
            break;
        case OptionId::Players: line.players = choice_value(o, value); break;
        case OptionId::Since:
            line.since = parse_when(value, Bound::Since, now);
            line.since_given = value;
            break;
        case OptionId::Until:
            line.until = parse_when(value, Bound::Until, now);
            line.until_given = value;
            break;
        case OptionId::ThreeDigits: line.list.three_digits = true; break;
        case OptionId::Txt: line.txt = true; break;
        case OptionId::Report:
            line.report = value;
            line.mode = Mode::Report;
            break;
        // The choice's number is cast straight to the enum, so the table's values must be those of
        // Format; the same holds for SortBy below.
        case OptionId::Format: line.format = static_cast<Format>(choice_value(o, value)); break;
        case OptionId::Sort: line.sort = static_cast<SortBy>(choice_value(o, value)); break;
        case OptionId::Reverse: line.reverse = true; break;
        case OptionId::Best: line.mode = Mode::Best; break;
        case OptionId::Summary: line.mode = Mode::Summary; break;
        case OptionId::History: line.mode = Mode::History; break;
        case OptionId::Compare: line.mode = Mode::Compare; break;
        case OptionId::Verbose: line.verbose = true; break;
    }
}

}  // namespace

// An empty result means line is filled and the run goes on; a number is the exit code, 0 after
// help and 2 after a usage error.
std::optional<int> parse_command_line(int argc, const char* const* argv, const char* version,
                                      std::size_t help_width, CommandLine& line) {
    constexpr std::size_t count = std::size(options);
    // Where CLI11 puts each option's value, by its place in the table.
    bool flags[count] = {};
    // CLI11 keeps references to these arrays and writes through them during parse, so they must
    // stay in place until then.
    std::string values[count];
    std::vector<std::string> words[count];  // a positional's
    CLI::Option* added[count] = {};

    CLI::App app{program_summary, program_name};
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
            added[i] = o.positional() ? app.add_option(names, words[i], o.help)
                                      : app.add_option(names, values[i], o.help);
            added[i]->type_name(o.metavar)->check(value_check(o));
        }
    }
    app.failure_message([](const CLI::App*, const CLI::Error& e) { return usage_lines(usage_error(e)); });
    // Comes before the parse, so a misused option is reported even when --help is given too.
    std::optional<std::string> misuse = misused_option(argc, argv);
    if (!misuse) {
        // The help and version exceptions derive from ParseError, so their handlers must come
        // first, or both would end with 2.
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            std::fputs(help_text(help_width).c_str(), stdout);
            return 0;
        } catch (const CLI::CallForVersion& e) {
            return app.exit(e);
        } catch (const CLI::ParseError& e) {
            app.exit(e);
            return 2;
        }
        bool given[count] = {};
        for (std::size_t i = 0; i < count; ++i) given[i] = added[i]->count() > 0;
        misuse = clash(given);
    }
    if (misuse) {
        std::fputs(usage_lines(*misuse).c_str(), stderr);
        return 2;
    }

    // One now for both ends, so that --since 2d --until 1d is one day.
    const std::int64_t now = std::time(nullptr);
    // Options not given are skipped, so their fields keep what line came with.
    for (std::size_t i = 0; i < count; ++i)
        if (added[i]->count() > 0) apply(options[i], values[i], now, line);
    line.patterns = std::move(words[static_cast<std::size_t>(OptionId::Pattern)]);
    if (line.patterns.empty()) line.patterns.emplace_back(option(OptionId::Pattern).default_value);
    if (line.mode == Mode::Compare) {
        // The default pattern has been filled in by now and counts as one, so comparing with no
        // patterns typed ends here too.
        if (line.patterns.size() < 2) {
            std::fputs(usage_lines(std::string(option(OptionId::Compare).name) +
                                   " compares two patterns or more, each a player's runs")
                           .c_str(),
                       stderr);
            return 2;
        }
        // Adds one entry per pattern, empty where no name is given, so that sides and patterns
        // match by index. Outside this mode an equals sign stays part of the pattern.
        for (std::string& pattern : line.patterns) line.sides.push_back(side_name(pattern));
    }
    return std::nullopt;
}
