/*
 * Words what an option's value must be from its own table row, so the usage errors follow the
 * limits and choices set there.
 */
#include "cli/options.h"

std::string expected_value(const Option& option) {
    switch (option.value) {
        case ValueKind::Choice: {
            std::string list;
            for (std::size_t i = 0; i < option.choices.size(); ++i) {
                // Only the last choice gets " or " before it: "text, csv, json or table".
                if (i > 0) list += i + 1 == option.choices.size() ? " or " : ", ";
                list += option.choices[i].name;
            }
            return list;
        }
        case ValueKind::Number:
            return std::string(option.what) + " from " + std::to_string(option.low) + " to " +
                   std::to_string(option.high);
        case ValueKind::Text:
            return std::string(option.what) + " of at most " + std::to_string(option.max_length) +
                   " characters";
        // A flag takes no value, so its text is empty.
        case ValueKind::None: break;
    }
    return {};
}
