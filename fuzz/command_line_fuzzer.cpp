// What a user types: argument lists of the option table's options with
// values of every kind (numbers, choices, dates and ages, names), patterns
// and stray words, read and run as korvo-clockr-cli runs them, in a folder of
// rec files and a file of the user's. Whatever the arguments, the status is
// 0, 1 or 2; the rec files and the user's file are as they were; and nothing
// else is written but stat.txt and whole pages.
// Folders and pages are chosen from a few names inside the work folder, and a
// stray word loses its separators and dots, so no run writes outside it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "cli/arguments/command_line.h"
#include "cli/arguments/options.h"
#include "cli/page/page_file.h"
#include "cli/run_listing.h"
#include "fuzz/byte_input.h"
#include "fuzz/text_checks.h"
#include "fuzz/work_folder.h"
#include "support/rec_writer.h"

namespace fs = std::filesystem;

namespace {

// Up to the next NUL, at most 40 bytes, without what would name another
// folder ('/', '\', '.').
std::string word(ByteInput& in) {
    std::string out;
    while (in.more() && out.size() < 40) {
        const char c = static_cast<char>(in.byte());
        if (c == '\0') break;
        if (c != '/' && c != '\\' && c != '.') out += c;
    }
    return out;
}

constexpr const char* folders[] = {"rec", ".", "sub", "nope", ""};
constexpr const char* pages[] = {"page.html", "rec/0.rec", "notes.txt", "sub", "stat.txt", "new.html", ""};
constexpr const char* patterns[] = {"rec", "rec/",      "rec/*.rec",  "rec/?.rec",  "rec/0.rec",
                                    "*",   "sub/*.rec", "nope/*.rec", "rec/*",      "-",
                                    "",    "rec/[",     "rec/*.REC",  "rec\\*.rec", "sub"};
constexpr const char* whens[] = {"2026-11-30",
                                 "2026-11-30T10:00",
                                 "2026-11-30 10:00:59",
                                 "1w",
                                 "12d",
                                 "0d",
                                 "3h",
                                 "99999999999w",
                                 "1970-01-01",
                                 "0000-01-01",
                                 "9999-12-31T23:59",
                                 "2026-02-30",
                                 "-1d",
                                 "2026-11",
                                 "2026-13",
                                 "0000-01",
                                 "9999-12",
                                 "this-week",
                                 "last-week",
                                 "this-month",
                                 "last-month",
                                 "today",
                                 "",
                                 "1.5d",
                                 "2026-03-29T02:30"};
constexpr const char* numbers[] = {"0",   "1",    "2",    "55",  "56",  "-1", "127",
                                   "128", "-128", "-129", "007", "1e2", "",   "x"};

// Every file below the work folder, with its bytes.
std::map<std::string, std::string> files_below(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[fs::relative(e.path(), dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

// The rec files and the user's file, made once.
const std::map<std::string, std::string>& kept_files(const std::string& dir) {
    static std::map<std::string, std::string> kept;
    if (!kept.empty()) return kept;
    fs::create_directory("rec");
    fs::create_directory("sub");
    write_file("rec/0.rec", single_player(on_level("QWQUU001.LEV", 27.47)));
    write_file("rec/1.rec", two_player(on_level("Foo.lev", 30), on_level("Foo.lev", 5)));
    write_file("rec/2.rec", single_player(on_level("QWQUU055.LEV", 60, false)));
    write_file("rec/3\xe9<b>.rec", single_player(on_level("B\xff<i>.lev", 12)));
    write_file("sub/4.rec", single_player(on_level("QWQUU007.LEV", 9)));
    write_file("notes.txt", Bytes{'m', 'i', 'n', 'e'});
    kept = files_below(dir);
    return kept;
}

// One argument made from the input: an option with a value of its kind, a
// pattern, "--" or a stray word.
void add_argument(ByteInput& in, std::vector<std::string>& args) {
    const std::uint8_t kind = in.byte();
    if (kind % 8 >= 6) {
        args.push_back(kind % 8 == 6 ? "--" : word(in));
        return;
    }
    if (kind % 8 >= 4) {
        args.push_back(in.pick(patterns));
        return;
    }
    const Option& o = options[in.byte() % std::size(options)];
    if (o.positional()) {
        args.push_back(in.pick(patterns));
        return;
    }
    const std::string name = o.short_name && (kind & 0x10) ? o.short_name : o.name;
    std::string value;
    switch (o.value) {
        case ValueKind::None: args.push_back(name); return;
        case ValueKind::Number: value = in.pick(numbers); break;
        case ValueKind::Choice:
            value = kind & 0x20 ? word(in) : o.choices[in.byte() % o.choices.size()].name;
            break;
        case ValueKind::When: value = kind & 0x20 ? word(in) : in.pick(whens); break;
        case ValueKind::Text:
            value = o.id == OptionId::Folder   ? in.pick(folders)
                    : o.id == OptionId::Report ? in.pick(pages)
                                               : word(in);
            break;
    }
    // As one word ("--format=csv") or two.
    if (kind & 0x40) {
        args.push_back(name + "=" + value);
    } else {
        args.push_back(name);
        args.push_back(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string& dir = enter_work_folder();
    const std::map<std::string, std::string>& kept = kept_files(dir);

    ByteInput in{data, size};
    const std::uint8_t settings = in.byte();
    std::vector<std::string> args = {program_name};
    while (in.more() && args.size() < 24) add_argument(in, args);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    CommandLine line;
    int status = 0;
    if (const std::optional<int> done =
            parse_command_line(static_cast<int>(argv.size()), argv.data(), "fuzz", 80, line)) {
        status = *done;
    } else {
        if (!line.format) line.format = settings & 1 ? Format::Table : Format::Text;
        std::FILE* nowhere = std::fopen("/dev/null", "w");
        require(nowhere != nullptr, "/dev/null opened");
        Output out{nowhere};
        status = run_listing(line, out, nowhere, {(settings & 1) != 0, (settings & 2) != 0});
        std::fclose(nowhere);
        require(chdir(dir.c_str()) == 0, "back in the work folder");
    }
    require(status == 0 || status == 1 || status == 2, "the status is 0, 1 or 2");

    // What the user had is as it was; what is new is stat.txt or a page.
    const std::map<std::string, std::string> now = files_below(dir);
    for (const auto& [path, bytes] : kept) {
        const auto found = now.find(path);
        require(found != now.end() && found->second == bytes, "a rec file or the user's file is unchanged");
    }
    std::error_code ignored;
    for (const auto& [path, bytes] : now) {
        if (kept.count(path)) continue;
        require(fs::path(path).filename() == "stat.txt" || bytes.rfind(page_opening, 0) == 0,
                "only stat.txt and whole pages are written");
        fs::remove(path, ignored);
    }
    return 0;
}
