#include "cli/command_line.h"

#include <charconv>
#include <cstdio>
#include <iterator>

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace {

enum class NumberCheck { Ok, NotANumber, OutOfRange };

// A decimal whole number in [low, high]; no other base, as a user types it.
NumberCheck read_decimal(const std::string& value, int low, int high, int& number) {
    const char* first = value.c_str() + (value[0] == '+' && value.size() > 1 ? 1 : 0);
    const char* last = value.c_str() + value.size();
    long n = 0;
    const auto [end, error] = std::from_chars(first, last, n);
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        return NumberCheck::NotANumber;
    if (error == std::errc::result_out_of_range || n < low || n > high) return NumberCheck::OutOfRange;
    number = static_cast<int>(n);
    return NumberCheck::Ok;
}

// What CLI11 puts after "NAME: " when a value is not what option takes.
CLI::Validator value_check(const Option& option) {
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
        const std::string prefix = std::string(o.name) + ":";
        if (message.rfind(prefix, 0) != 0) continue;
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) message = prefix + " its value is missing";
        return message + "; expects " + expected_value(o);
    }
    // The level filters are the only options that exclude each other.
    if (dynamic_cast<const CLI::ExcludesError*>(&e)) message += "; give one level filter at most";
    return message;
}

int choice_value(const Option& option, const std::string& name) {
    for (const Choice& c : option.choices)
        if (name == c.name) return c.value;
    return option.choices[0].value;
}

}  // namespace

std::optional<int> parse_command_line(int argc, const char* const* argv, const char* version,
                                      CommandLine& line) {
    constexpr std::size_t count = std::size(options);
    // Where CLI11 puts each option's value, by its place in the table. Flags
    // are bound to a bool, so that --txt=0 turns one off.
    bool flags[count] = {};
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
            if (o.default_value) values[i] = o.default_value;
            added[i] = o.positional() ? app.add_option(names, words[i], o.help)
                                      : app.add_option(names, values[i], o.help);
            added[i]->type_name(o.metavar)->check(value_check(o));
            if (o.default_value) added[i]->capture_default_str();
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j)
            if (options[i].group != OptionGroup::None && options[j].group == options[i].group)
                added[i]->excludes(added[j]);
        if (options[i].needs) added[i]->needs(app.get_option(options[i].needs));
    }
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return usage_error(e) + "\nRun with --help for more information.\n";
    });

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    const auto at = [](OptionId id) { return static_cast<std::size_t>(id); };
    const auto given = [&](OptionId id) { return added[at(id)]->count() > 0; };
    line.patterns = std::move(words[at(OptionId::Pattern)]);
    if (line.patterns.empty()) line.patterns.emplace_back("rec/*.rec");
    if (flags[at(OptionId::Internals)]) line.list.filter = FilterMode::Internals;
    if (flags[at(OptionId::Externals)]) line.list.filter = FilterMode::Externals;
    if (given(OptionId::Internal)) {
        const Option& o = option(OptionId::Internal);
        int n = 0;
        read_decimal(values[at(o.id)], o.low, o.high, n);
        line.list.internal_number = static_cast<std::int8_t>(n);
        line.list.filter = FilterMode::Internal;
    }
    if (given(OptionId::External)) {
        std::snprintf(line.list.external_name, sizeof line.list.external_name, "%s",
                      values[at(OptionId::External)].c_str());
        line.list.filter = FilterMode::External;
    }
    line.list.three_digits = flags[at(OptionId::ThreeDigits)];
    line.txt = flags[at(OptionId::Txt)];
    line.format = static_cast<Format>(choice_value(option(OptionId::Format), values[at(OptionId::Format)]));
    if (given(OptionId::Sort))
        line.sort = static_cast<SortColumn>(choice_value(option(OptionId::Sort), values[at(OptionId::Sort)]));
    line.reverse = flags[at(OptionId::Reverse)];
    line.best = flags[at(OptionId::Best)];
    return std::nullopt;
}
