// The page of --report over runs with any names, times and file times: no
// name leaves its text. Every name (and the pattern and filters the page
// repeats) is written between two markers, a control character the page
// shows as its picture; read by an HTML tokenizer, every text between tags
// and every quoted attribute value holds its markers in pairs, and none is
// found inside a tag outside its quotes. The page is valid UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/page/report_page.h"
#include "fuzz/byte_input.h"
#include "fuzz/text_checks.h"

namespace {

constexpr char marker = '\x01';
// How the page shows it: U+2401.
constexpr std::string_view shown_marker = "\xe2\x90\x81";

// Eight bytes as a number, the first the highest.
std::int64_t number(ByteInput& in) {
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n = n << 8 | in.byte();
    return static_cast<std::int64_t>(n);
}

// Between markers, for a buffer of room bytes with its NUL: to the next NUL
// of the input, without markers.
std::string marked(ByteInput& in, std::size_t room) {
    std::string out(1, marker);
    while (in.more() && out.size() + 2 < room) {
        const char c = static_cast<char>(in.byte());
        if (c == '\0') break;
        if (c != marker) out += c;
    }
    // A name may hold the marker's picture itself only where the page could
    // not tell it from the marker.
    for (std::size_t at = out.find(shown_marker); at != std::string::npos; at = out.find(shown_marker))
        out.erase(at, shown_marker.size());
    return out + marker;
}

std::size_t markers_in(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = text.find(shown_marker); at != std::string_view::npos;
         at = text.find(shown_marker, at + shown_marker.size()))
        ++n;
    return n;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Tag by tag and text by text, as a browser's tokenizer splits them.
void check_names_stay_text(std::string_view page) {
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t open = page.find('<', at);
        const std::string_view text = page.substr(at, open - at);
        require(markers_in(text) % 2 == 0, "a name stays within its text");
        if (open == std::string_view::npos) return;
        // The tag, its quoted values apart.
        std::size_t i = open + 1;
        std::size_t outside_from = i;
        for (; i < page.size() && page[i] != '>'; ++i) {
            if (page[i] != '"' && page[i] != '\'') continue;
            require(markers_in(page.substr(outside_from, i - outside_from)) == 0, "no name inside a tag");
            const std::size_t close = page.find(page[i], i + 1);
            require(close != std::string_view::npos, "a quoted value ends");
            require(markers_in(page.substr(i + 1, close - i - 1)) % 2 == 0, "a name stays within its value");
            i = close;
            outside_from = i + 1;
        }
        require(i < page.size(), "a tag ends");
        require(markers_in(page.substr(outside_from, i - outside_from)) == 0, "no name inside a tag");
        at = i + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteInput in{data, size};
    const std::uint8_t settings = in.byte();
    const std::string listed = marked(in, 64);
    const std::string selected = marked(in, 64);
    HeldRows rows;
    for (int i = 0; i < 64 && in.more(); ++i) {
        ListRow row{};
        const std::uint8_t kind = in.byte();
        std::snprintf(row.rec_file, sizeof row.rec_file, "%s", marked(in, sizeof row.rec_file).c_str());
        // Internal levels by number, the others by a name.
        if (kind & 1)
            row.internal = static_cast<std::int8_t>(1 + in.byte() % internal_level_count);
        else
            std::snprintf(row.lev_file, sizeof row.lev_file, "%s", marked(in, sizeof row.lev_file).c_str());
        row.players = static_cast<std::int8_t>(kind & 2 ? 2 : 1);
        row.finished = (kind & 4) != 0;
        row.three_digits = (settings & 1) != 0;
        if (row.finished) {
            row.finish_time = static_cast<double>(number(in) % 100000000) / 1000;
            row.time = time_product(row.finish_time, row.three_digits);
        }
        row.facts_known = (kind & 8) != 0;
        // Near one day or anywhere at all.
        row.modified = kind & 16 ? number(in) : 1772362800 + in.byte() * 86400;
        rows.add(row, 0);
    }
    const std::string page = report_page({rows, (settings & 1) != 0, listed, selected, {}});
    require(valid_utf8(page), "the page is UTF-8");
    check_names_stay_text(page);
    return 0;
}
