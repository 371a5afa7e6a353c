/*
 * Words what --help and the usage errors say about the options, all of it built from the options
 * table. help_text goes over the table twice, first to measure the names and then to print each
 * one with its help and what help_suffix adds. expected_value serves the usage errors; it shares
 * listed and when_forms with help_suffix, so both describe a value in the same words.
 */
#include "cli/arguments/options.h"

#include <algorithm>

namespace {

const char* const when_forms =
    "YYYY-MM-DD or YYYY-MM-DD[T ]HH:MM[:SS] in local time; a month, YYYY-MM, or this-week, last-week, "
    "this-month or last-month (weeks begin on Monday); or an age before now: a whole number with h, d or "
    "w, as 36h, 10d, 2w";

// "a, b or c"
std::string listed(std::span<const Choice> choices) {
    std::string list;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Two names give "1 or 2" without a comma, and a single name stands alone.
        if (i > 0) list += i + 1 == choices.size() ? " or " : ", ";
        list += choices[i].name;
    }
    return list;
}

// A positional gets "..." and no metavariable; another option looks like "-C, --folder DIR".
// help_text measures this same string, so the column it computes fits what it prints.
std::string shown_names(const Option& o) {
    if (o.positional()) return std::string(o.name) + "...";
    std::string names = o.short_name ? std::string(o.short_name) + ", " + o.name : std::string(o.name);
    if (o.metavar) names += std::string(" ") + o.metavar;
    return names;
}

}  // namespace

std::string expected_value(const Option& option) {
    switch (option.value) {
        case ValueKind::Choice: return listed(option.choices);
        case ValueKind::Number:
            return std::string(option.what) + " from " + std::to_string(option.low) + " to " +
                   std::to_string(option.high);
        case ValueKind::Text:
            return std::string(option.what) + " of at most " + std::to_string(option.max_length) +
                   " characters";
        case ValueKind::When: return when_forms;
        case ValueKind::None: break;
    }
    return {};
}

std::string help_suffix(const Option& o) {
    std::string parts;
    // Puts "; " before a part only when another precedes it, so fields that are not set leave no
    // stray separator.
    const auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : "; ") + part; };
    const std::string value_name = o.positional() ? "each" : std::string(o.metavar ? o.metavar : "") + ":";
    switch (o.value) {
        case ValueKind::Choice: add(value_name + " " + listed(o.choices)); break;
        case ValueKind::Number:
            add(value_name + " " + std::to_string(o.low) + " to " + std::to_string(o.high));
            break;
        case ValueKind::Text:
            add(value_name + " at most " + std::to_string(o.max_length) + " characters");
            break;
        case ValueKind::When: add(value_name + " " + when_forms); break;
        case ValueKind::None: break;
    }
    if (o.default_value) add(std::string("default ") + o.default_value);
    if (o.needs) add(std::string("with ") + o.needs);
    if (o.group != OptionGroup::None) add(group_rule(o.group));
    // Names are joined in the order of the exclusion rows: --summary yields "not with --best or
    // --sort".
    if (!o.excludes.empty()) {
        std::string names;
        for (std::size_t i = 0; i < o.excludes.size(); ++i) {
            if (i > 0) names += i + 1 == o.excludes.size() ? " or " : ", ";
            names += option(o.excludes[i].other).name;
        }
        add("not with " + names);
    }
    return parts;
}

std::string help_text(std::size_t width) {
    std::size_t names_width = 0;
    for (const Option& o : options) names_width = std::max(names_width, shown_names(o).size());
    // Descriptions beside the names where that leaves them room, else below.
    const std::size_t beside = 2 + names_width + 2;
    // The longest names, "-C, --folder DIR", take 16 columns, so beside is 20 and a width under 50
    // moves the descriptions to their own lines.
    const bool below = beside + 30 > width;
    const std::size_t indent = below ? 6 : beside;

    std::string text =
        wrapped(std::string("Usage: ") + program_name + " [OPTIONS] [PATTERN...]", 0, 7, width) + "\n" +
        wrapped(program_summary, 0, 0, width) + "\n\n";
    for (const Option& o : options) {
        const std::string names = "  " + shown_names(o);
        std::string description = o.help;
        if (const std::string suffix = help_suffix(o); !suffix.empty()) description += " (" + suffix + ")";
        text += names;
        if (below) {
            text += "\n" + std::string(indent, ' ');
        } else {
            // names already holds its two leading spaces, so it is at least two shorter than
            // beside: the unsigned subtraction cannot wrap and a gap of two spaces always remains.
            text.append(beside - names.size(), ' ');
        }
        text += wrapped(description, indent, indent, width) + "\n";
    }
    const std::string levels =
        "The game's internal levels are 1 to " + std::to_string(internal_level_count) + ". ";
    return text + "\n" + wrapped(levels + program_footer, 0, 0, width) + "\n";
}
