// The command line as the tests run it: a process in a temporary folder,
// in a fixed time zone, with the fixtures' rec files and their lines.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <utime.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/rec_writer.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

// Sets path's modification time to seconds since 1970 UTC.
inline void set_modified(const fs::path& path, std::int64_t seconds) {
    const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// Sets the modification time of every file in folder.
inline void set_all_modified(const fs::path& folder, std::int64_t seconds) {
    for (const auto& e : fs::directory_iterator(folder)) set_modified(e.path(), seconds);
}

// The local time zone of every run of the program, with daylight saving, so
// that no date depends on the machine's: CET, and CEST from the last Sunday in
// March (2026-03-29) to the last in October.
inline constexpr const char* test_zone = "CET-1CEST,M3.5.0,M10.5.0/3";

// 2026-03-01 12:00 in test_zone, and a day.
inline constexpr std::int64_t march_1st_noon = 1772362800;
inline constexpr std::int64_t day = 86400;

inline std::string size_of(const fs::path& path) { return std::to_string(fs::file_size(path)); }

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\r') continue;  // a terminal's line ends
        if (c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

// Lines longer than width.
inline std::vector<std::string> wider_than(const std::string& text, std::size_t width) {
    std::vector<std::string> wide;
    for (const std::string& line : lines_of(text))
        if (line.size() > width) wide.push_back(line);
    return wide;
}

inline std::string with_crlf(const std::string& lf) {
    std::string out;
    for (const char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

struct CliRun {
    int status;
    std::string out, err;
};

// The command line front end as a process, in dir, with arguments given as
// shell words; program may also set variables in front of it.
inline CliRun cli(const TempDir& dir, const std::string& args,
                  const std::string& program = "'" CLOCKR_CLI "'") {
    const std::string command = "cd '" + dir.path().string() + "' && TZ='" + test_zone + "' " + program +
                                " " + args + " >.out 2>.err </dev/null";
    const int raw = std::system(command.c_str());
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir.path() / ".out"),
               read_file(dir.path() / ".err")};
    fs::remove(dir.path() / ".out");
    fs::remove(dir.path() / ".err");
    return run;
}

class Cli : public ::testing::Test {
protected:
    Cli() {
        fs::create_directory(dir.path() / "rec");
        write_file(dir / "rec/a.rec", single_player(on_level("QWQUU001.LEV", 12)));
        write_file(dir / "rec/b,\"q\".rec", two_player(on_level("Foo.lev", 30), on_level("Foo.lev", 5)));
        write_file(dir / "rec/c\xe9.rec", single_player(on_level("Bar\xff.lev", 12, false)));
        write_file(dir / "rec/junk.rec", Bytes{1, 2, 3});
    }
    TempDir dir;
};

inline constexpr const char* text_rows =
    "a.rec         internal 1    s   0:27.47\n"
    "b,\"q\".rec     Foo.lev       m   1:08.68\n"
    "c\xe9.rec        Bar\xff.lev      s   not finished\n";

// A folder of runs with ties, unfinished runs and both kinds of level, for
// --best and --sort. Pass order is the name order a..h.
class CliRuns : public ::testing::Test {
protected:
    CliRuns() {
        fs::create_directory(dir.path() / "rec");
        // 0:27.47 both, but 0:27.479 and 0:27.472 in thousandths.
        write_file(dir / "rec/a.rec", single_player(on_level("QWQUU010.LEV", 12.003)));
        write_file(dir / "rec/b.rec", single_player(on_level("QWQUU010.LEV", 12)));
        write_file(dir / "rec/c.rec", single_player(on_level("QWQUU002.LEV", 1, false)));
        write_file(dir / "rec/d.rec", two_player(on_level("QWQUU002.LEV", 30), on_level("QWQUU002.LEV", 5)));
        write_file(dir / "rec/e.rec", single_player(on_level("Foo.lev", 5)));
        write_file(dir / "rec/f.rec", single_player(on_level("Foo.lev", -1)));
        write_file(dir / "rec/g.rec", single_player(on_level("Bar.lev", 1, false)));
        write_file(dir / "rec/h.rec", single_player(on_level("Alpha.lev", 26.208)));
        // A faster two-player run on level 10 competes only with two-player runs.
        write_file(dir / "rec/i.rec", two_player(on_level("QWQUU010.LEV", 3), on_level("QWQUU010.LEV", 3)));
        // a on 2026-03-01 at noon, b a day later, and so on to i on 2026-03-09.
        for (char name = 'a'; name <= 'i'; ++name)
            set_modified(dir.path() / "rec" / (std::string(1, name) + ".rec"),
                         march_1st_noon + (name - 'a') * day);
    }
    TempDir dir;
};

inline constexpr const char* line_a = "a.rec         internal 10   s   0:27.47\n";
inline constexpr const char* line_b = "b.rec         internal 10   s   0:27.47\n";
inline constexpr const char* line_c = "c.rec         internal 2    s   not finished\n";
inline constexpr const char* line_d = "d.rec         internal 2    m   1:08.68\n";
inline constexpr const char* line_e = "e.rec         Foo.lev       s   0:11.44\n";
inline constexpr const char* line_f = "f.rec         Foo.lev       s   0:-2.-28\n";
inline constexpr const char* line_g = "g.rec         Bar.lev       s   not finished\n";
inline constexpr const char* line_h = "h.rec         Alpha.lev     s   1:00.00\n";
inline constexpr const char* line_i = "i.rec         internal 10   m   0:06.86\n";
