/*
 * Checks how paths are split, names ordered and turned into UTF-8, and failures told apart, then
 * how ReplacementFile puts new content in place of old. The replacement tests share a fixture that
 * makes a temporary folder the current one and puts a data.bin holding "old" in it, so their
 * relative names stay inside that folder. A writer goes through open, write and commit, and its
 * content counts only once commit returns true. Functions given to set_replace_fault are asked at
 * each step and can make it fail, which forces the rewrite in place; the setting outlives the
 * writer, so tests that set it in their own process clear it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>
#endif

#include "filesys/file_names.h"
#include "filesys/positional_file.h"
#include "filesys/replacement_file.h"
#include "support/rec_writer.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Picks the expected values below: on Windows a backslash ends a folder, elsewhere it is a
// character of the name unless a caller asks for both separators.
constexpr bool backslash_separates = true;
#else
constexpr bool backslash_separates = false;
#endif

#ifndef _WIN32
// A failed open is that whatever its reason; after an open, a folder's
// EISDIR is told apart from other reads that fail.
TEST(FileFailure, SaysFolderOnlyForAnOpenedFolder) {
    // The same EISDIR is cannot_open before an open and folder after it. An opened file with error
    // 0, so with no reason to go by, still counts as cannot_read.
    const struct {
        bool opened;
        int error;
        FileFailure failure;
    } cases[] = {
        {false, ENOENT, FileFailure::cannot_open}, {false, EISDIR, FileFailure::cannot_open},
        {true, EISDIR, FileFailure::folder},       {true, ESPIPE, FileFailure::cannot_read},
        {true, EIO, FileFailure::cannot_read},     {true, 0, FileFailure::cannot_read},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_failure(c.opened, {static_cast<std::uint32_t>(c.error)}), c.failure)
            << c.opened << " " << c.error;
}
#endif

TEST(FolderLength, EndsAfterTheLastSeparator) {
    struct Case {
        const char* path;
        std::size_t system;
        std::size_t either;
    };
    // In a/b\c the slash at index 1 gives the length 2; where the backslash at index 3 separates
    // too, the length is 4. The separator itself is counted, so the length cuts off a prefix to
    // which a name can be added directly.
    const Case cases[] = {
        {"rec/*.rec", 4, 4},
        {"*.rec", 0, 0},
        {"", 0, 0},
        {"/x", 1, 1},
        {"a/b/", 4, 4},
        {"a/b\\c", backslash_separates ? 4u : 2u, 4},
        {"rec\\*.rec", backslash_separates ? 4u : 0u, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folder_length(c.path), c.system);
        EXPECT_EQ(folder_length(c.path, Separators::SlashOrBackslash), c.either);
    }
}

TEST(PatternFolder, IsTheFolderTheEnumerationLists) {
    // The last row shows that a pattern's backslash separates on both systems: where the system
    // does not know it as a separator, it comes back as a slash.
    const std::pair<const char*, const char*> cases[] = {
        {"rec/*.rec", "rec/"},
        {"*.rec", ""},
        {"/*", "/"},
        {"a\\b/*.rec", backslash_separates ? "a\\b/" : "a/b/"},
    };
    for (const auto& [pattern, folder] : cases) {
        char path[64] = {};
        // The text is taken by the returned length, so a wrong length shows up even when the
        // buffer is right.
        const std::size_t n = pattern_folder(pattern, path);
        EXPECT_EQ(std::string(path, n), folder) << pattern;
    }
}

// The enumeration's order and the list's "rec file" order are this one.
TEST(CompareNames, UpperCasedFirstThenBytes) {
    // A.rec and a.rec are equal in upper case, so their bytes decide, 0x41 before 0x61. _x (0x5F)
    // comes after B (0x42) but would come before a lower-case b (0x62), so it shows that the
    // folding goes to upper case. \xE9 is last only if bytes compare as unsigned.
    const std::vector<std::string> sorted = {"",    "1.rec", "A.rec", "a.rec", "ab",
                                             "Abc", "abc",   "B",     "_x",    "\xE9"};
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            // Each pair is compared in both orders and each name with itself; only the sign of the
            // result counts, not its size.
            const int c = compare_names(sorted[i].c_str(), sorted[j].c_str());
            EXPECT_EQ((c > 0) - (c < 0), (i > j) - (i < j)) << sorted[i] << " vs " << sorted[j];
        }
}

TEST(NameToUtf8, KeepsUtf8AndReadsAnythingElseAsLatin1) {
    // Read as Latin-1, each byte from 0x80 up becomes two. C3 A9 E9 starts with a valid sequence
    // but ends in a bad one, so it turns into C3 83, C2 A9 and C3 A9.
    const std::pair<std::string, std::string> cases[] = {
        {"plain.rec", "plain.rec"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},  // a noncharacter is still UTF-8
        {"caf\xE9", "caf\xC3\xA9"},
        // One bad sequence makes the whole name Latin-1, the valid part too.
        {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
        {"\xC0\x80", "\xC3\x80\xC2\x80"},                          // overlong
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},              // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // above U+10FFFF
        {"a\xE2\x82", "a\xC3\xA2\xC2\x82"},                        // cut short at the end
    };
    for (const auto& [bytes, utf8] : cases) {
        EXPECT_EQ(name_to_utf8(bytes.c_str()), utf8) << bytes;
        EXPECT_EQ(name_to_utf8(bytes.data(), bytes.size()), utf8) << bytes;
    }
    // With a length, a NUL is a byte like any other.
    const std::string with_nul("a\0\xE9", 3);
    // The expected text needs its length as well, or it would end at the NUL after the a.
    EXPECT_EQ(name_to_utf8(with_nul.data(), with_nul.size()), std::string("a\0\xC3\xA9", 4));
}

// The report's cases are in text_report_test.cpp; these are what it never does.
class Replacement : public ::testing::Test {
protected:
    // The file is written in the body, after cwd_ is set up, so that its relative name lands in
    // the temporary folder.
    Replacement() : cwd_(dir_.path()) { write_file("data.bin", Bytes{'o', 'l', 'd'}); }

    // This must stay declared before cwd_, which is built from its path. Members are destroyed in
    // reverse, so cwd_ is gone while the folder still exists.
    TempDir dir_;
    CurrentDir cwd_;
};

TEST_F(Replacement, WritesLargerThanItsBufferArriveWholeAndInOrder) {
    const std::string big(20000, 'b');
    ReplacementFile file;
    ASSERT_TRUE(file.open("data.bin"));
    EXPECT_TRUE(file.write("head", 4));
    // The short writes on either side show that bytes held back from the first one go out before
    // the long one, and that the last one still follows it.
    EXPECT_TRUE(file.write(big.data(), big.size()));
    EXPECT_TRUE(file.write("tail", 4));
    EXPECT_EQ(read_file("data.bin"), "old");
    EXPECT_TRUE(file.commit());
    EXPECT_FALSE(file.failed());
    EXPECT_EQ(read_file("data.bin"), "head" + big + "tail");
    // No helper file may be left beside the result.
    EXPECT_EQ(entry_names("."), std::vector<std::string>{"data.bin"});
}

TEST_F(Replacement, DiscardingOrDestroyingLeavesTheOldFileAndNothingElse) {
    {
        ReplacementFile file;
        ASSERT_TRUE(file.open("data.bin"));
        file.write("new", 3);
        file.discard();
        // A commit with nothing open returns false without counting as a failure, so a caller has
        // to look at failed() to tell the two apart.
        EXPECT_FALSE(file.commit());  // nothing left to commit
        EXPECT_FALSE(file.failed());
        // The same object can be opened again after a discard. This second write is never
        // committed, so the end of the block tests the destructor.
        ASSERT_TRUE(file.open("data.bin"));
        file.write(std::string(10000, 'n').c_str(), 10000);
    }
    EXPECT_EQ(read_file("data.bin"), "old");
    EXPECT_EQ(entry_names("."), std::vector<std::string>{"data.bin"});
}

#ifndef _WIN32
// A link is followed as the kernel's protected-symlinks rule would: in a
// sticky folder that everyone may write to, only ours or the folder owner's.
struct LinkRule {
    // This also becomes the test's name through the generator below, so it must be unique and made
    // of letters, digits and underscores.
    const char* name;
    // In octal; the leading 1 of 01777 is the sticky bit.
    unsigned folder_mode;
    bool folder_nobodys;
    bool link_nobodys;
    bool followed;
};

// Found by googletest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const LinkRule& c, std::ostream* os) { *os << c.name; }

class PlantedLink : public Replacement, public ::testing::WithParamInterface<LinkRule> {};

TEST_P(PlantedLink, IsFollowedOnlyWhereTheKernelWould) {
    const LinkRule& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a link as another user";
    // The user nobody has to pass through this folder to make links in shared.
    fs::permissions(".", fs::perms(0755));
    fs::create_directory("private");
    write_file("private/secret", Bytes{'o', 'l', 'd'});
    // Closed to nobody, so the secret changes only if root's own write follows the link.
    fs::permissions("private", fs::perms(0700));
    fs::create_directory("shared");
    // Set by chmod because a mode given at creation would be cut down by the umask.
    ASSERT_EQ(chmod("shared", c.folder_mode), 0);
    if (c.folder_nobodys) {
        ASSERT_EQ(chown("shared", nobody, nobody), 0);
    }
    // One link leads to a file that exists and one to a name that does not, because following the
    // second creates a file. The targets are relative to the folder shared, where the links stand.
    const auto make_links = [] {
        return symlink("../private/secret", "shared/old") == 0 &&
               symlink("../private/new", "shared/new") == 0;
    };
    ASSERT_TRUE(c.link_nobodys ? as_nobody(make_links) : make_links());

    for (const char* link : {"shared/old", "shared/new"}) {
        SCOPED_TRACE(link);
        ReplacementFile file;
        const bool opened = file.open(link);
        EXPECT_EQ(opened, c.followed);
        // Write and commit run even after a refused open: commit must then return false and leave
        // the link's target alone.
        file.write("new", 3);
        EXPECT_EQ(file.commit(), c.followed);
        if (c.followed) continue;
        char text[1024];
        file.describe_failure(text, sizeof text, link, "the file");
        // link + 7 skips "shared/", leaving the link's own name.
        EXPECT_EQ(std::string(text), std::string(link) + " could not be written. The symbolic link " +
                                         (link + 7) + " in " + fs::canonical("shared").string() +
                                         " was made by another user in a folder that everyone may write "
                                         "to, and is not followed.");
    }
    EXPECT_EQ(read_file("private/secret"), c.followed ? "new" : "old");
    EXPECT_EQ(fs::exists("private/new"), c.followed);
}

// Only the first row is refused. Each other row changes one thing in it, the sticky bit, the
// folder's owner or the link's owner, and that alone is enough for the link to be followed.
INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLink,
    ::testing::Values(LinkRule{"AnotherUsersInAStickySharedFolder", 01777, false, true, false},
                      LinkRule{"AnotherUsersInAFolderThatIsNotSticky", 0777, false, true, true},
                      LinkRule{"TheFolderOwnersInAStickySharedFolder", 01777, true, true, true},
                      LinkRule{"OursInAStickySharedFolder", 01777, false, false, true}),
    [](const ::testing::TestParamInfo<LinkRule>& info) { return std::string(info.param.name); });
#endif

#ifndef _WIN32
// Where the folder takes no new file, the file is rewritten in place.
int no_new_file(ReplaceStep step) { return step == ReplaceStep::Create ? EACCES : 0; }

// Whether another writer could lock the file at the moment of a write.
int other_writer_locks = -1;
int in_place_checking_the_lock(ReplaceStep step) {
    if (step == ReplaceStep::Write) {
        // A lock taken with flock belongs to the opening, not to the process, so a second open of
        // the file competes with the writer's even from the same thread.
        const int other = open("data.bin", O_WRONLY | O_CLOEXEC);
        // Without LOCK_NB this would wait for a lock that the waiting thread itself holds.
        other_writer_locks = flock(other, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        close(other);
    }
    return no_new_file(step);
}

TEST_F(Replacement, InPlaceNoOtherWriterHasTheFileWhileItIsWritten) {
    set_replace_fault(in_place_checking_the_lock);
    ReplacementFile file;
    ASSERT_TRUE(file.open("data.bin"));
    file.write("new", 3);
    EXPECT_TRUE(file.commit());
    set_replace_fault(nullptr);
    // 0 means that the lock was tried and refused; the initial -1 would mean that no write step
    // was ever reached.
    EXPECT_EQ(other_writer_locks, 0);
    EXPECT_EQ(read_file("data.bin"), "new");
}

// Writers at once, each with a content of its own length: the file ends
// as one of them, whole, every round.
TEST_F(Replacement, InPlaceWritersAtOnceLeaveOneWholeContent) {
    set_replace_fault(no_new_file);
    std::vector<std::string> contents;
    // The lengths are 40000, 31000, 22000 and 13000, each in its own letter, so a short content
    // written over a longer one without a cut leaves a tail that matches none of the four.
    for (int i = 0; i < 4; ++i) contents.emplace_back(std::size_t(40000 - 9000 * i), char('a' + i));
    for (int round = 0; round < 25; ++round) {
        std::vector<std::thread> writers;
        std::atomic<int> committed{0};
        for (const std::string& content : contents)
            writers.emplace_back([&content, &committed] {
                ReplacementFile file;
                if (file.open("data.bin") && file.write(content.data(), content.size()) && file.commit())
                    ++committed;
            });
        // The file is read only after all four have ended; contents and committed must outlive the
        // threads, which hold references to them.
        for (std::thread& t : writers) t.join();
        EXPECT_EQ(committed, 4);
        const std::string now = read_file("data.bin");
        EXPECT_TRUE(std::find(contents.begin(), contents.end(), now) != contents.end())
            << "round " << round << ": " << now.size() << " bytes, torn";
    }
    set_replace_fault(nullptr);
}

// A disk too full for the new content (here a file size limit, which the
// system enforces as it does a full disk) keeps the old file whole.
TEST_F(Replacement, InPlaceWithoutRoomForTheNewContentKeepsTheOldFile) {
    const std::string old(20000, 'o');
    write_file("data.bin", Bytes(old.begin(), old.end()));
    // The size limit and the ignored signal hold for a whole process, so they are set in a child,
    // which also needs no reset of the fault function.
    const pid_t child = fork();
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default; when it is
        // ignored, the call fails with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit lies between the old 20000 bytes and the new 100000, so writing without
        // reserving first would get halfway and destroy the old content.
        const rlimit limit{50000, 50000};
        set_replace_fault(no_new_file);
        const std::string big(100000, 'n');
        ReplacementFile file;
        const bool written = setrlimit(RLIMIT_FSIZE, &limit) == 0 && file.open("data.bin") &&
                             file.write(big.data(), big.size()) && file.commit();
        char text[1024];
        file.describe_failure(text, sizeof text, "data.bin", "the data");
        const bool said = std::strstr(text, "Reserving the space for the data in ") != nullptr &&
                          std::strstr(text, std::strerror(EFBIG)) != nullptr;
        // The child reports through its exit status, since a failed EXPECT in it would not reach
        // the parent. _exit also skips the fixture's destructors, which are the parent's to run.
        _exit(!written && said ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail as it should";
    // Compared inside EXPECT_TRUE so that a failure does not print 20000 bytes.
    EXPECT_TRUE(read_file("data.bin") == old) << "data.bin changed";
}
#endif

TEST_F(Replacement, APathTooLongFailsAtTheTarget) {
    // With its closing NUL this name takes one byte more than replace_path_room.
    const std::string path(replace_path_room, 'p');
    ReplacementFile file;
    EXPECT_FALSE(file.open(path.c_str()));
    EXPECT_TRUE(file.failed());
    char why[512];
    // The name shown is the one passed here, x, not the long path given to open.
    file.describe_failure(why, sizeof why, "x", "the data");
    EXPECT_EQ(std::string(why).rfind("x could not be written. Opening x for writing in ", 0), 0u) << why;
    EXPECT_FALSE(file.commit());
    // The path has no separator, so the folder named is the current one.
    EXPECT_EQ(file.failed_folder(), fs::current_path().string());
}

}  // namespace
