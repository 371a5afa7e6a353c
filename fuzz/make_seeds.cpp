// Writes the fuzzers' seed corpus with the project's own rec writer:
// make_fuzz_seeds READ_DIR PASS_DIR [ARGS_DIR PAGE_DIR]
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/folder_input.h"
#include "support/rec_writer.h"

namespace {

std::vector<Bytes> rec_seeds() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RecordPlan no_nul = record({event(12)}, "ABCDEFGHIJKLMNOP");
    RecordPlan huge_count = record({event(1)}, "Foo.lev");
    huge_count.declared_event_count = 1 << 20;
    RecordPlan first_of_two = record({event(5)}, "QWQUU001.LEV", 1);
    first_of_two.multi = 1;
    RecordPlan second_single = record({event(12)}, "QWQUU002.LEV", 1);
    return {
        single_player(record({}, "QWQUU001.LEV")),
        single_player(play("QWQUU001.LEV", 3, 6, 12.0)),
        single_player(play("Forest.lev", 2, 5, 30.0, false)),
        // The kind-4 walk: a kind 4 and the event before it are passed over.
        single_player(record({event(12), event(12), event(12, 4), event(12, 1)}, "QWQUU00:.LEV")),
        two_player(play("QWQUU007.LEV", 2, 4, 26.208), play("QWQUU007.LEV", 2, 3, 21.5)),
        two_player(record({event(nan)}, "Duel.lev", 1), record({event(nan)}, "Duel.lev", 1)),
        single_player(record({event(inf), event(-0.0)}, "Odd.lev")),
        single_player(record({event(1e300)}, "Odd.lev")),
        single_player(record({event(-1)}, "Odd.lev")),
        single_player(no_nul),
        single_player(huge_count),
        // The second record's multi of 0 makes the file single-player.
        rec_bytes({first_of_two, second_single}),
        // Past the reader's first 4096 events, so that its array grows in steps.
        single_player(play("Long.lev", 0, 5000, 300.0)),
    };
}

void write_text(const std::string& path, const std::string& text) {
    write_file(path, Bytes(text.begin(), text.end()));
}

std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Two option bytes, then entries, each a selector byte and its content.
std::string folder(unsigned char options, signed char number,
                   const std::vector<std::pair<unsigned char, std::string>>& entries) {
    std::string out{static_cast<char>(options), static_cast<char>(number)};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out.append(entry_separator, entry_separator_size);
        out += static_cast<char>(entries[i].first);
        out += entries[i].second;
    }
    return out;
}

// The command line's input: settings, then each argument as a stray word
// (7, the word, NUL).
std::string arguments(unsigned char settings, const std::vector<std::string>& words) {
    std::string out(1, static_cast<char>(settings));
    for (const std::string& w : words) out += '\x07' + w + '\0';
    return out;
}

// The page's input: settings, the pattern and the filters (each to a NUL),
// then each run: its kind (1 internal, 2 two players, 4 finished, 8 time
// known, 16 any time), its rec file, its level's number or name, minutes,
// seconds and fraction where finished, and its day or time.
std::string page_input(unsigned char settings, const std::vector<std::string>& runs) {
    std::string out(1, static_cast<char>(settings));
    out += std::string("rec/*.rec") + '\0' + "--players 1" + '\0';
    for (const std::string& run : runs) out += run;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fputs("usage: make_fuzz_seeds READ_DIR PASS_DIR [ARGS_DIR PAGE_DIR]\n", stderr);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::filesystem::create_directories(argv[2]);
    const std::vector<Bytes> recs = rec_seeds();
    for (std::size_t i = 0; i < recs.size(); ++i)
        write_file(std::string(argv[1]) + "/seed" + std::to_string(i), recs[i]);

    const std::string pass_dir = argv[2];
    // Filters 0..4, with three digits on some; files, links, a loop, a folder and a FIFO.
    write_text(pass_dir + "/all",
               folder(0x00, 0,
                      {{0, as_text(recs[1])}, {1, as_text(recs[4])}, {0x80, as_text(recs[2])}, {2, "junk"}}));
    write_text(pass_dir + "/internals",
               folder(0x09, 0, {{0, as_text(recs[3])}, {0x40, as_text(recs[1])}, {4, ""}, {5, ""}}));
    write_text(pass_dir + "/externals",
               folder(0x02, 0, {{0, as_text(recs[5])}, {1, as_text(recs[6])}, {6, ""}, {7, ""}}));
    write_text(pass_dir + "/internal7", folder(0x03, 7, {{0, as_text(recs[4])}, {1, as_text(recs[1])}}));
    write_text(
        pass_dir + "/external",
        folder(
            0x0c, 0,
            {{0, as_text(recs[7])}, {1, as_text(recs[9])}, {2, as_text(recs[10])}, {3, as_text(recs[11])}}));
    if (argc == 3) return 0;

    const std::string args_dir = argv[3], page_dir = argv[4];
    std::filesystem::create_directories(args_dir);
    std::filesystem::create_directories(page_dir);
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"--summary", "--since", "12w"},
        {"--best", "--format", "json", "rec", "sub"},
        {"--history", "--until", "2026-11-30T10:00", "--format", "csv"},
        {"--report", "pagehtml", "--txt"},
        {"--report", "rec", "*"},
        {"-C", "rec", "--txt", "*"},
        {"--sort", "time", "--reverse", "-v", "--three-digits"},
        {"--internal", "7", "--players", "2", "--format", "tsv"},
        {"--external", "Foo", "--format=table"},
        {"--summ"},
        {"--help"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i)
        write_text(args_dir + "/seed" + std::to_string(i),
                   arguments(static_cast<unsigned char>(i % 4), lines[i]));
    // An option by its place in the table (--report, 13th) and its value from a list (rec/0.rec).
    write_text(args_dir + "/report-over-rec", std::string{'\0', '\0', 12, 1});
    const std::string a = std::string("\x0d") + "a.rec" + '\0' + '\x01' + "\x00\x1b\x2f" + '\x03';
    const std::string b =
        std::string("\x0c") + "<b>&.rec" + '\0' + "Forest.lev" + '\0' + "\x01\x08\x44" + '\x05';
    const std::string c = std::string("\x1f") + "c.rec" + '\0' + '\x02' + "\x00\x00\x09" +
                          std::string("\x7f\xff\xff\xff\xff\xff\xff\xff", 8);
    const std::string d = std::string("\x02") + "d\xe9.rec" + '\0' + "B\xff.lev" + '\0' + '\x09';
    write_text(page_dir + "/seed0", page_input(0, {a, b}));
    write_text(page_dir + "/seed1", page_input(1, {a, b, c, d}));
    write_text(page_dir + "/seed2", page_input(0, {}));
    return 0;
}
