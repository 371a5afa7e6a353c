/*
 * Builds HTML text by appending to a caller's string. Names go through name_to_utf8 and then
 * put_escaped, the one place where markup characters are replaced; the number helpers append only
 * digits, a sign and a point, which need no escape.
 */
#include "cli/page/html.h"

#include "filesys/file_names.h"

void put_escaped(std::string& out, const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // U+2400 to U+241F and U+2421: the control's picture, which a page shows.
                    const unsigned picture = c == 0x7F ? 0x2421 : 0x2400 + c;
                    // The picture's code point as three UTF-8 bytes: a tab, 0x09, becomes U+2409
                    // and so E2 90 89.
                    out += static_cast<char>(0xE0 | (picture >> 12));
                    out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (picture & 0x3F));
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
}

void put_text(std::string& out, const std::string& text) { put_escaped(out, text.data(), text.size()); }

void put_name(std::string& out, const char* name) { put_text(out, name_to_utf8(name)); }

void put_number(std::string& out, std::int64_t n) { out += std::to_string(n); }

void put_coordinate(std::string& out, std::int64_t tenths) {
    // The sign goes out first because the division loses it for values under one: -5 divides to 0
    // and must still read -0.5.
    if (tenths < 0) {
        out += '-';
        tenths = -tenths;
    }
    put_number(out, tenths / 10);
    if (tenths % 10 != 0) {
        out += '.';
        out += static_cast<char>('0' + tenths % 10);
    }
}

std::string html_name(const char* name) {
    std::string out;
    put_name(out, name);
    return out;
}
