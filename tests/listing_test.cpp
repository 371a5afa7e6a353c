/*
 * Checks which rec files a listing pass finds, which of them it keeps and what their rows say.
 * Value-parameterised suites test internal_level, level_text and, off Windows, wildcard_match
 * directly. The other tests put files into a temporary folder, set up a ListOptions and call run,
 * which makes one pass into a RecordingSink and returns the sink. They then compare its names or
 * whole rows with a list in pass order, so a wrong order fails just as a missing file does. The
 * relative paths rely on the current directory, which belongs to the whole process and which the
 * Folder fixture sets before each of its tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "filesys/find_files.h"
#include "listing/listing.h"
#include "support/rec_writer.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// Leaves the other options at their defaults. snprintf cuts a pattern too long for the array and
// still ends it with a NUL, so a long pattern would be searched for in its cut form without an
// error here.
ListOptions options_for(const std::string& pattern) {
    ListOptions o;
    std::snprintf(o.pattern, sizeof o.pattern, "%s", pattern.c_str());
    return o;
}

RecordingSink run(const ListOptions& options) {
    RecordingSink sink;
    run_listing_pass(options, sink);
    // A pass clears the list once even when it finds nothing, so each caller of run checks this
    // too. It is an EXPECT because gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_EQ(sink.clears, 1);
    return sink;
}

// number is what internal_level must return, with 0 for a level that is not internal; shown is the
// text for the list, which for such a level is the name unchanged.
struct LevelCase {
    const char* text;
    const char* shown;
    bool internal;
    int number;
};

// gtest finds this overload by the argument's type and uses it to name the case in a failure;
// without it the struct would print as raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.text; }

class InternalLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(InternalLevel, RecognisesInternalLevels) {
    const LevelCase& c = GetParam();
    const int internal = internal_level(c.text);
    EXPECT_EQ(internal != 0, c.internal) << c.text;
    EXPECT_EQ(internal, c.number) << c.text;
    EXPECT_STREQ(level_text(internal, c.text).text, c.shown);
}

// 055 and 056 mark the upper end of the internal range, 001 and 000 the lower. The literals with
// \xff are split in two because a hex escape takes in every hex digit after it, so "\xff1" would
// be read as one escape.
INSTANTIATE_TEST_SUITE_P(Texts, InternalLevel,
                         ::testing::Values(LevelCase{"QWQUU001.LEV", "internal 1", true, 1},
                                           LevelCase{"QWQUU055.LEV", "internal 55", true, 55},
                                           LevelCase{"QWQUU056.LEV", "QWQUU056.LEV", false, 0},
                                           LevelCase{"QWQUU000.LEV", "QWQUU000.LEV", false, 0},
                                           LevelCase{"qwquu001.lev", "qwquu001.lev", false, 0},
                                           // Not checked for digits: the colon is 58, so this is 10.
                                           LevelCase{"QWQUU00:.LEV", "internal 10", true, 10},
                                           // The terminating NUL counts as 0: "7" then NUL is 70 - 48.
                                           LevelCase{"QWQUU07", "internal 22", true, 22},
                                           LevelCase{"QWQUU0", "QWQUU0", false, 0},
                                           LevelCase{"QWQUU", "QWQUU", false, 0},
                                           LevelCase{"QWQUU0\xff"
                                                     "1.LEV",
                                                     "QWQUU0\xff"
                                                     "1.LEV",
                                                     false, 0},
                                           LevelCase{"", "", false, 0}));

#ifndef _WIN32
// Our own wildcard matcher for Linux; Windows matches with its own rules.
struct MatchCase {
    const char* mask;
    const char* name;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.mask << " ~ " << c.name; }

class Wildcards : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Wildcards, Match) {
    EXPECT_EQ(wildcard_match(GetParam().mask, GetParam().name), GetParam().matches)
        << GetParam().mask << " ~ " << GetParam().name;
}

// Letters match whatever their case, but only ASCII ones: \xe9 and \xc9 are the same letter in
// Latin-1 and still differ. Square brackets stand for themselves. The last mask has nine stars
// against a long run of a's with no b, where a matcher that retries every split for every star
// would hardly finish.
INSTANTIATE_TEST_SUITE_P(
    Masks, Wildcards,
    ::testing::Values(MatchCase{"*.rec", "a.rec", true}, MatchCase{"*.rec", ".rec", true},
                      MatchCase{"*.rec", "A.REC", true}, MatchCase{"*.rec", "a.rec.bak", false},
                      MatchCase{"*.rec", "a.re", false}, MatchCase{"?.rec", "ab.rec", false},
                      MatchCase{"??.rec", "ab.rec", true}, MatchCase{"*", "", true},
                      MatchCase{"", "a", false}, MatchCase{"a*b*c", "aXbYbZc", true},
                      MatchCase{"a*b*c", "aXbYbZ", false}, MatchCase{"[ab].rec", "[AB].rec", true},
                      MatchCase{"[ab].rec", "a.rec", false}, MatchCase{"**?", "x", true},
                      MatchCase{"\xe9*", "\xc9x", false},
                      MatchCase{"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}));
#endif

// A folder of rec files, current for the test.
class Folder : public ::testing::Test {
protected:
    // cwd_ is already set when the body runs, so the relative name "rec" is created inside the
    // temporary folder.
    Folder() : cwd_(dir_.path()) { fs::create_directory("rec"); }
    void put(const std::string& path, const Bytes& bytes) { write_file(path, bytes); }

    // Must stay above cwd_: members are built in the order of declaration, and cwd_ needs the path
    // of dir_. They are destroyed in reverse, cwd_ first.
    TempDir dir_;
    CurrentDir cwd_;
};

// Three entries must leave no row: notes.txt does not match the pattern, broken.rec is three bytes
// that are no recording, and dir.rec is a folder. The plays in b.rec finish at 5 and 12, and its
// row shows 0:27.472, which is the time for 12.
TEST_F(Folder, DefaultPatternListsRecFiles) {
    put("rec/b.rec", two_player(on_level("QWQUU007.LEV", 5), on_level("QWQUU007.LEV", 12)));
    put("rec/A.rec", single_player(on_level("Foo.lev", 30)));
    put("rec/a.rec", single_player(on_level("QWQUU001.LEV")));
    put("rec/notes.txt", single_player(on_level("QWQUU001.LEV")));
    put("rec/broken.rec", Bytes{1, 2, 3});
    fs::create_directory("rec/dir.rec");
    ListOptions options;
    options.three_digits = true;
    std::vector<RecordedRow> rows = run(options).rows;
#ifdef _WIN32
    // Names ignore case there: a.rec rewrote the file A.rec. The order is the
    // file system's, so only the indexes' set is fixed.
    std::sort(rows.begin(), rows.end(),
              [](const RecordedRow& a, const RecordedRow& b) { return a.rec_file < b.rec_file; });
    ASSERT_EQ(rows.size(), 2u);
    // The two indexes are 0 and 1 in either order, so their sum is 1. They are then overwritten
    // with the sorted positions, which lets whole rows be compared below.
    EXPECT_EQ(rows[0].index + rows[1].index, 1);
    rows[0].index = 0;
    rows[1].index = 1;
    const std::vector<RecordedRow> expected = {{0, "A.rec", "internal 1", "s", "0:27.472"},
                                               {1, "b.rec", "internal 7", "m", "0:27.472"}};
#else
    // Our enumeration sorts by upper-cased name, and keeps a.rec and A.rec apart.
    const std::vector<RecordedRow> expected = {{0, "A.rec", "Foo.lev", "s", "1:08.681"},
                                               {1, "a.rec", "internal 1", "s", "0:27.472"},
                                               {2, "b.rec", "internal 7", "m", "0:27.472"}};
#endif
    EXPECT_EQ(rows, expected);
}

// name becomes part of the test's name, so it must be unique and hold only characters gtest
// accepts there. external is copied without a length check and has to fit external_name.
struct FilterCase {
    const char* name;
    FilterMode filter;
    int number;
    const char* external;
    Names kept;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// Folder already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Filters : public Folder, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, KeepOnlyTheirLevels) {
    put("rec/1.rec", single_player(on_level("QWQUU001.LEV")));
    put("rec/2.rec", single_player(on_level("QWQUU007.LEV")));
    put("rec/3.rec", single_player(on_level("Foo.lev")));
    put("rec/4.rec", single_player(on_level("foo.lev")));
    put("rec/5.rec", single_player(on_level("QWQUU056.LEV")));
    put("rec/6.rec", single_player(on_level("ABCDEFGHIJKLMNOP")));
    ListOptions options;
    options.filter = GetParam().filter;
    options.internal_number = static_cast<std::int8_t>(GetParam().number);
    std::strcpy(options.external_name, GetParam().external);
    EXPECT_EQ(run(options).names(), GetParam().kept);
}

// internal_level gives 0 for an external level, so Internal with number 0 must keep nothing rather
// than the externals. The level of 6.rec was given 16 letters but compares as its first 15, so the
// filter with 15 letters finds it and the one with all 16 does not.
INSTANTIATE_TEST_SUITE_P(
    Modes, Filters,
    ::testing::Values(
        FilterCase{
            "AllLevs", FilterMode::AllLevs, 0, "", {"1.rec", "2.rec", "3.rec", "4.rec", "5.rec", "6.rec"}},
        FilterCase{"Internals", FilterMode::Internals, 0, "", {"1.rec", "2.rec"}},
        FilterCase{"Externals", FilterMode::Externals, 0, "", {"3.rec", "4.rec", "5.rec", "6.rec"}},
        FilterCase{"Internal7", FilterMode::Internal, 7, "", {"2.rec"}},
        FilterCase{"InternalZeroKeepsNothing", FilterMode::Internal, 0, "", {}},
        FilterCase{"ExternalExactCase", FilterMode::External, 0, "Foo.lev", {"3.rec"}},
        FilterCase{"ExternalNeverInternal", FilterMode::External, 0, "QWQUU001.LEV", {}},
        FilterCase{"ExternalNameTooLongForALevel", FilterMode::External, 0, "ABCDEFGHIJKLMNOP", {}},
        FilterCase{"ExternalCutName", FilterMode::External, 0, "ABCDEFGHIJKLMNO", {"6.rec"}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// b.rec is empty and c.rec is external, so both drop out between kept rows. The indexes must still
// run 0, 1, 2 for a, d and e, without gaps for the files passed over.
TEST_F(Folder, RowIndexesCountOnlyKeptRows) {
    put("rec/a.rec", single_player(on_level("QWQUU001.LEV")));
    put("rec/b.rec", Bytes{});
    put("rec/c.rec", single_player(on_level("Foo.lev")));
    put("rec/d.rec", single_player(on_level("QWQUU002.LEV")));
    put("rec/e.rec", single_player(on_level("QWQUU003.LEV")));
    ListOptions options;
    options.filter = FilterMode::Internals;
    const RecordingSink sink = run(options);
    // An ASSERT, because the loop below reads three rows and would run past the end of a shorter
    // list.
    ASSERT_EQ(sink.names(), (Names{"a.rec", "d.rec", "e.rec"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sink.rows[static_cast<std::size_t>(i)].index, i);
}

TEST_F(Folder, PatternsFindTheirDirectory) {
    put("here.rec", single_player(on_level("QWQUU001.LEV")));
    put("rec/there.rec", single_player(on_level("QWQUU001.LEV")));
    const std::string absolute = (dir_.path() / "rec" / "*.rec").string();
    EXPECT_EQ(run(options_for(absolute)).names(), Names{"there.rec"});
    // The pattern matches in another case, but the row carries the name as it is on disk.
    EXPECT_EQ(run(options_for("./rec/THERE.REC")).names(), Names{"there.rec"});
    // A folder that does not exist and a pattern with nothing after its slash both give an empty
    // list, not an error.
    EXPECT_TRUE(run(options_for("missing/*.rec")).names().empty());
    EXPECT_TRUE(run(options_for("rec/")).names().empty());
    // A backslash in the directory part separates directories, as on Windows.
    EXPECT_EQ(run(options_for("rec\\*.rec")).names(), Names{"there.rec"});
}

#ifndef _WIN32
// On Linux a backslash is also an ordinary character of names: a directory
// literally named "rec\" and a file "rec\there.rec" of the current directory
// must neither be listed nor read for the pattern rec\*.rec, and a name that
// holds a backslash is read from the directory it was listed in.
TEST_F(Folder, BackslashSeparatesInPatternsAndStaysInNames) {
    // Each file has a level of its own, so the expected rows show which directory a file was read
    // from, not just that its name was found.
    put("rec/there.rec", single_player(on_level("QWQUU001.LEV")));
    put("rec/a\\b.rec", single_player(on_level("Inner.lev")));
    fs::create_directory("rec\\");
    put("rec\\/decoy.rec", single_player(on_level("Decoy.lev")));
    put("rec\\there.rec", single_player(on_level("Wrong.lev")));
    const std::vector<RecordedRow> expected = {{0, "a\\b.rec", "Inner.lev", "s", "0:27.47"},
                                               {1, "there.rec", "internal 1", "s", "0:27.47"}};
    EXPECT_EQ(run(options_for("rec\\*.rec")).rows, expected);
    EXPECT_EQ(run(options_for("rec/*.rec")).rows, expected);
    EXPECT_EQ(run(options_for(".\\rec\\*.rec")).rows, expected);
}

TEST_F(Folder, APatternWhoseOnlySlashIsItsFirstReadsFromTheRoot) {
    // A rec file here named like a folder at the root: it is listed only if
    // the match were read without the prefix "/"; the root's folder is no rec file.
    std::string root_folder;
    // Looks for a real folder at the root whose name can serve as a pattern that matches itself:
    // wildcards or a backslash in it would change what the pattern means.
    for (const auto& e : fs::directory_iterator("/"))
        if (e.is_directory() && !e.is_symlink() &&
            e.path().filename().string().find_first_of("*?[]\\") == std::string::npos) {
            root_folder = e.path().filename().string();
            break;
        }
    ASSERT_FALSE(root_folder.empty());
    put(root_folder, single_player(on_level("QWQUU001.LEV")));
    // The bare name proves that the file can be listed, so the empty result with the slash in
    // front comes from looking in the root.
    EXPECT_EQ(run(options_for(root_folder)).names(), Names{root_folder});
    EXPECT_EQ(run(options_for("/" + root_folder)).names(), Names{});
}
#endif

// The longest path accepted is 259 characters, which with the NUL fills 260 bytes, MAX_PATH on
// Windows. The folder takes 250 and the slash one, leaving 8 for the name: abcd.rec just fits,
// abcde.rec does not.
TEST_F(Folder, JoinedPathOver259IsSkipped) {
    const std::string dir(250, 'd');
    fs::create_directory(dir);
    put(dir + "/a.rec", single_player(on_level("QWQUU001.LEV")));      // 256 characters
    put(dir + "/abcd.rec", single_player(on_level("QWQUU001.LEV")));   // 259
    put(dir + "/abcde.rec", single_player(on_level("QWQUU001.LEV")));  // 260
    EXPECT_EQ(run(options_for(dir + "/*.rec")).names(), (Names{"a.rec", "abcd.rec"}));
}

}  // namespace
