/*
 * Makes text fit for a terminal by writing its control characters as escapes. control_at tells
 * whether a control begins at a byte and how long it is, put_controls turns a whole run of them
 * into one $'...' and moves the caller's index past it, and the two escaping functions walk the
 * text by that shared index. Messages are escaped in message_line before the line break is added,
 * so that break is the one real control it adds.
 */
#include "cli/outputs/shown_text.h"

#include "listing/programs.h"

namespace {

// The length of the control character at text[i], 0 where there is none.
std::size_t control_at(std::string_view text, std::size_t i) {
    // Unsigned, since a plain char may be negative from 0x80 up and would then pass as below 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return 1;
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
}

// Appends the run of controls at text[i] as $'...', and moves i past it.
void put_controls(std::string& out, std::string_view text, std::size_t& i) {
    out += "$'";
    for (std::size_t n; i < text.size() && (n = control_at(text, i)) > 0; i += n) {
        for (std::size_t k = 0; k < n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            switch (c) {
                case '\a': out += "\\a"; break;
                case '\b': out += "\\b"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\v': out += "\\v"; break;
                case '\f': out += "\\f"; break;
                case '\r': out += "\\r"; break;
                default: {
                    // Three digits, two bits and then three and three: ESC is 27, so 0, 3, 3 and
                    // \033; U+0085 is two bytes and gives \302\205.
                    const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                          static_cast<char>('0' + ((c >> 3) & 7)),
                                          static_cast<char>('0' + (c & 7))};
                    out.append(octal, sizeof octal);
                }
            }
        }
    }
    out += '\'';
}

}  // namespace

bool has_controls(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (control_at(text, i) > 0) return true;
    return false;
}

std::string shell_quoted(std::string_view text) {
    if (!has_controls(text)) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (control_at(text, i) > 0) {
            put_controls(out, text, i);
            continue;
        }
        out += '\'';
        for (; i < text.size() && control_at(text, i) == 0; ++i) {
            // A quote can't stand inside single quotes, so it closes them, stands escaped and
            // opens them again: it's becomes 'it'\''s'.
            if (text[i] == '\'')
                out += "'\\''";
            else
                out += text[i];
        }
        out += '\'';
    }
    return out;
}

std::string controls_escaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (control_at(text, i) > 0)
            put_controls(out, text, i);
        else
            out += text[i++];
    }
    return out;
}

std::string message_line(std::string_view text) {
    return std::string(command_line_program) + ": " + controls_escaped(text) + "\n";
}

std::string usage_lines(std::string_view text) {
    return message_line(text) + message_line("run with --help for more information");
}

// Takes bare text: the result of message_line passed in here would get a second prefix and its
// line break shown as $'\n'.
void say(std::FILE* messages, std::string_view text) { std::fputs(message_line(text).c_str(), messages); }
