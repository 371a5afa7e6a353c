// The pass with reader threads gives what a pass reading one file at a time
// gives: the same rows, order, indexes and stat.txt bytes, over folders of
// every awkward kind; and a file that changes while a pass runs is listed
// whole, as it was or as it became, or left out. Help starts when the policy
// says, and a ring that fails or stalls mid-pass leaves the rows whole.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include "filesys/io_ring.h"
#include "listing/listing.h"
#include "listing/read_ahead.h"
#include "listing/ring_reads.h"
#include "listing/text_report.h"
#include "support/rec_writer.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

// Beside PassReaders, for GoogleTest to find.
void PrintTo(const PassReaders& r, std::ostream* os) {
    *os << r.threads << " threads, " << r.ring_reads << " in the ring";
}

namespace {

struct PassResult {
    std::vector<RecordedRow> rows;
    std::string stat_txt;
    std::vector<std::string> left_out;  // with the reasons: every way of reading finds the same
    std::vector<std::string> facts;     // with ListOptions::file_facts
    bool operator==(const PassResult&) const = default;
};

// What differs is most often a reason left out: show those.
void PrintTo(const PassResult& r, std::ostream* os) {
    *os << r.rows.size() << " rows, " << r.stat_txt.size() << " bytes of stat.txt, left out:";
    for (const std::string& s : r.left_out) *os << "\n  " << s;
}

PassResult pass_with(PassReaders readers, ListOptions options) {
    RecordingSink sink;
    TextReport report;
    const int divergences = ring_replay_divergences();
    EXPECT_TRUE(report_pass(options, sink, report, readers));
    EXPECT_EQ(sink.clears, 1);
    // The reader kept its promise to the ring: the same reads for the same bytes.
    EXPECT_EQ(ring_replay_divergences(), divergences);
    return {sink.rows, read_file("stat.txt"), sink.left, sink.facts};
}

// One at a time, and with reader threads or the ring started at once (the
// ring's cases read with threads where the kernel refuses it).
constexpr PassReaders one_at_a_time{0, 0};
const PassReaders with_help[] = {
    {1, 0}, {3, 0}, {32, 0}, {0, 0, 1}, {0, 0, 8}, {4, 0, 128}, default_pass_readers};

// What the policy says at each event of a pass: n a batch of names, N one that
// fills the window, s a slow read, f a quick one, r the ring refused.
std::string help_said(HelpPolicy& policy, char event) {
    HelpToStart help;
    switch (event) {
        case 'n': help = policy.named(false); break;
        case 'N': help = policy.named(true); break;
        case 's': help = policy.read_took(150'000); break;
        case 'f': help = policy.read_took(100'000); break;  // not over 100 µs
        case 'r': help = policy.ring_refused(); break;
    }
    if (help.threads == 0 && !help.ring) return "-";
    std::string said = help.threads > 0 ? std::to_string(help.threads) : "";
    if (help.ring) said += said.empty() ? "ring" : "+ring";
    return said;
}

TEST(HelpPolicy, StartsHelpWhenItsRulesSay) {
    const struct {
        PassReaders readers;
        const char* events;
        const char* said;  // space-separated, one per event
        bool timing_after;
    } cases[] = {
        {{32, 100, 128}, "fssfss", "- - - - - -", true},      // two slow in a row are not enough
        {{32, 100, 128}, "sfssss", "- - - - ring -", false},  // the third in a row starts the ring
        {{32, 100, 0}, "sss", "- - 32", false},               // no ring: every thread
        {{32, 100, 128}, "sssr", "- - ring 32", false},       // ring refused: threads instead
        {{32, 100, 128}, "nNN", "- 1 1", true},               // a full window: one warm reader
        {{32, 100, 128}, "Nsss", "1 - - ring", false},        // the warm reader, then the ring beside it
        {{1, 100, 0}, "Nsss", "1 - - -", false},              // the warm reader is all the help there is
        {{32, 0, 128}, "nn", "1+ring 1", false},              // slow_read_us 0: everything at once
        {{4, 0, 0}, "n", "4", false},
        {{0, 100, 0}, "Nsss", "- - - -", false},  // no help to start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.readers) + ", events " + c.events);
        HelpPolicy policy(c.readers);
        std::string said;
        for (const char* e = c.events; *e; ++e) said += (said.empty() ? "" : " ") + help_said(policy, *e);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(policy.timing(), c.timing_after);
    }
}

// A pass's own clock, moved on by each read by as long as the test says it took.
std::atomic<std::int64_t> fake_now{0};
std::int64_t fake_clock() { return fake_now.load(); }

// Each entry's read takes as long as took_us says, on that clock.
class ReadTaking final : public EntryRead {
public:
    explicit ReadTaking(const std::vector<int>& took_us) : took_us_(took_us) {}
    void read(RecSummary&, RecSource&, EntrySlot& slot) const override {
        const int entry = std::atoi(slot.path);
        fake_now += std::int64_t{took_us_[static_cast<std::size_t>(entry)]} * 1000;
        slot.kept = true;
    }

private:
    const std::vector<int>& took_us_;
};

// Through the read engine itself: the calling thread reads and times the
// first entries alone, and the readers start right after the read that makes
// three slow ones in a row, not before.
TEST(ReadAhead, StartsReadersAfterThreeSlowReadsInARow) {
    const struct {
        std::vector<int> took_us;
        int started_after;  // the entry whose read starts the readers; -1: none
    } cases[] = {
        {{200, 200, 200, 10, 10, 10, 10, 10}, 2},
        {{200, 200, 10, 200, 200, 10, 200, 10}, -1},
        {{10, 200, 200, 100, 200, 200, 200, 10}, 6},  // 100 µs is not over 100 µs
    };
    for (const auto& c : cases) {
        ::testing::Message trace;
        for (int us : c.took_us) trace << us << " ";
        SCOPED_TRACE(trace);
        const ReadTaking read(c.took_us);
        ReadAhead ahead({2, 100, 0}, read, nullptr, fake_clock);
        for (std::size_t i = 0; i < c.took_us.size(); ++i)
            std::snprintf(ahead.next_free().path, path_capacity + 1, "%zu", i);
        ahead.publish();
        for (int entry = 0; entry < static_cast<int>(c.took_us.size()); ++entry) {
            ASSERT_NE(ahead.oldest(), nullptr);
            const bool started = c.started_after >= 0 && entry >= c.started_after;
            EXPECT_EQ(ahead.readers_running(), started ? 2 : 0) << "after entry " << entry;
            ahead.take_oldest();
        }
        EXPECT_EQ(ahead.oldest(), nullptr);
    }
}

class SameAsOneAtATime : public ::testing::Test {
protected:
    SameAsOneAtATime() : cwd_(dir_.path()) { fs::create_directory("rec"); }

    // Every filter and both time formats, each with all the help above.
    void expect_same_passes() {
        const struct {
            FilterMode filter;
            int number;
            const char* external;
        } filters[] = {{FilterMode::AllLevs, 0, ""},
                       {FilterMode::Internals, 0, ""},
                       {FilterMode::Externals, 0, ""},
                       {FilterMode::Internal, 4, ""},
                       {FilterMode::External, 0, "Odd.lev"}};
        for (const auto& f : filters) {
            for (bool three_digits : {false, true}) {
                ListOptions options;
                options.filter = f.filter;
                options.internal_number = static_cast<std::int8_t>(f.number);
                std::snprintf(options.external_name, sizeof options.external_name, "%s", f.external);
                options.three_digits = three_digits;
                options.file_facts = three_digits;  // fetched by every kind of reader alike
                const PassResult expected = pass_with(one_at_a_time, options);
                for (const PassReaders& readers : with_help) {
                    SCOPED_TRACE(::testing::PrintToString(readers));
                    EXPECT_EQ(pass_with(readers, options), expected)
                        << "filter " << static_cast<int>(f.filter) << (three_digits ? ", 3 digits" : "");
                }
            }
        }
    }

    TempDir dir_;
    CurrentDir cwd_;
};

// Many more entries than any window, kept and dropped runs of every length,
// so slots are reused many times over and rows wait behind slow neighbours.
TEST_F(SameAsOneAtATime, OverThousandsOfMixedEntries) {
    const Bytes large = two_player(finishing_at(100, "Odd.lev", 3000), finishing_at(90, "Odd.lev", 3000));
    char name[32];
    for (int i = 0; i < 1500; ++i) {
        std::snprintf(name, sizeof name, "rec/%05d.rec", i);
        switch (i * 7 % 11) {
            case 0: write_file(name, Bytes{1, 2, 3}); break;
            case 1: write_file(name, large); break;
            case 2: fs::create_directory(name); break;
            case 3: write_file(name, single_player(finishing_at(i, "Odd.lev"))); break;
            default:
                write_file(name,
                           single_player(finishing_at(i / 10.0, i % 2 ? "QWQUU004.LEV" : "QWQUU009.LEV")));
        }
    }
    expect_same_passes();
}

#if defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The heap in use: the sanitizers' own allocator's count where one is built in.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Counts rows and keeps nothing.
class CountingSink final : public RowSink {
public:
    void clear() override { rows = 0; }
    void add_row(int, const ListRow&) override { ++rows; }
    int rows = 0;
};

// The dialog runs a pass on every Refresh and TXT output: however many, the
// process keeps no more memory than after its first few, whether the pass
// reads in threads or in the ring, with stat.txt or without.
TEST_F(SameAsOneAtATime, ThousandsOfPassesKeepTheMemoryOfTheFirst) {
    for (int i = 0; i < 6; ++i)
        write_file("rec/" + std::to_string(i) + ".rec", single_player(finishing_at(i + 1, "QWQUU004.LEV")));
    write_file("rec/junk.rec", Bytes{1, 2, 3});
    CountingSink sink;
    // 10,000 passes in all.
    for (const PassReaders readers :
         {PassReaders{2, PassReaders::at_once}, PassReaders{0, PassReaders::at_once, 4}}) {
        SCOPED_TRACE(::testing::PrintToString(readers));
        std::size_t warm = 0;
        for (int pass = 1; pass <= 5000; ++pass) {
            // stat.txt now and then: each is flushed to the disk.
            TextReport report;
            SinkPair both(sink, report);
            run_listing_pass(ListOptions{}, pass % 100 == 0 ? static_cast<RowSink&>(both) : sink, readers);
            report.finish();
            ASSERT_EQ(sink.rows, 6);
            if (pass == 2500) warm = heap_in_use();
        }
        // A busy machine can make a pass take a path the others did not, and
        // grow the heap once by a few kilobytes; the smallest leak a pass
        // would be 2,500 blocks of 32 bytes or more.
        EXPECT_LE(heap_in_use(), warm + 16384);
    }
}
#endif

#ifndef _WIN32
// Links, FIFOs and permissions as Linux has them.
TEST_F(SameAsOneAtATime, OverEveryKindOfEntry) {
    write_file("rec/good.rec", single_player(finishing_at(12, "QWQUU004.LEV")));
    write_file("rec/two.rec", two_player(finishing_at(5, "Odd.lev"), finishing_at(30, "Odd.lev")));
    write_file("rec/nan.rec", single_player(finishing_at(std::nan(""), "Odd.lev")));
    write_file("rec/wraps.rec", single_player(finishing_at(9381599.3, "QWQUU004.LEV")));
    write_file("rec/empty.rec", Bytes{});
    write_file("rec/short.rec", Bytes{131, 0, 0, 0});
    const Bytes whole = single_player(finishing_at(12, "QWQUU004.LEV"));
    write_file("rec/cut.rec", Bytes(whole.begin(), whole.end() - 1));
    const std::string text(40, 'x');
    write_file("rec/text.rec", Bytes(text.begin(), text.end()));
    write_file("rec/caf\xe9.rec", single_player(finishing_at(7, "QWQUU00:.LEV")));
    write_file("rec/locked.rec", single_player(finishing_at(12, "QWQUU004.LEV")));
    fs::permissions("rec/locked.rec", fs::perms::none);  // read all the same by root
    for (std::int32_t count : {INT_MAX, 1 << 30, -1}) {
        RecordPlan hostile = finishing_at(12, "QWQUU004.LEV");
        hostile.declared_event_count = count;
        write_file("rec/count" + std::to_string(count) + ".rec",
                   two_player(finishing_at(3, "QWQUU004.LEV"), hostile));
    }
    fs::create_symlink("good.rec", "rec/link.rec");
    fs::create_symlink("loop.rec", "rec/loop.rec");
    fs::create_symlink("missing.rec", "rec/dangling.rec");
    fs::create_directory("rec/folder.rec");
    ASSERT_EQ(mkfifo("rec/fifo.rec", 0600), 0);
    expect_same_passes();
    const std::vector<std::string> left = pass_with(one_at_a_time, ListOptions{}).left_out;
    EXPECT_EQ(left, (std::vector<std::string>{
                        "rec/count-1.rec: not a rec file: event count -1, below 0",
                        "rec/count1073741824.rec: cut short",
                        "rec/count2147483647.rec: cut short",
                        "rec/cut.rec: cut short",
                        "rec/dangling.rec: could not be opened: No such file or directory",
                        "rec/empty.rec: empty",
                        "rec/fifo.rec: could not be read: Illegal seek",
                        "rec/folder.rec: a folder",
                        "rec/loop.rec: could not be opened: Too many levels of symbolic links",
                        "rec/short.rec: too short to be a rec file",
                        "rec/text.rec: not a rec file: version 2021161080, not 131",
                    }));
}

// The files open in this process.
int open_files() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().filename() != "." ? 1 : 0;
    return n;
}

// The ring's seam: what it has seen, and a guard that ends a ring waiting
// again and again without anything coming.
struct RingSeen {
    static inline int submits = 0, opens = 0, reads = 0, faults = 0, idle_submits = 0;
    static void reset() { submits = opens = reads = faults = idle_submits = 0; }
    static int count(IoRingStep step) {
        if (step == IoRingStep::Open) ++opens;
        if (step == IoRingStep::Read) ++reads;
        if (step != IoRingStep::Submit) {
            idle_submits = 0;
            return 0;
        }
        ++submits;
        if (++idle_submits > 1000) {
            ADD_FAILURE() << "the ring waits again and again without progress";
            return -EIO;
        }
        return 0;
    }
    static int fault(int error) {
        ++faults;
        return error;
    }
};

class RingStopsOrStalls : public SameAsOneAtATime {
protected:
    void SetUp() override {
        // Files of one, two and many reads, some left out.
        const Bytes large = two_player(finishing_at(100, "Odd.lev", 3000), finishing_at(90, "Odd.lev", 3000));
        char name[32];
        for (int i = 0; i < 600; ++i) {
            std::snprintf(name, sizeof name, "rec/%03d.rec", i);
            switch (i % 7) {
                case 0: write_file(name, large); break;
                case 1: write_file(name, Bytes{1, 2, 3}); break;
                case 2: fs::create_directory(name); break;
                default:
                    write_file(name,
                               single_player(finishing_at(i / 10.0, i % 2 ? "QWQUU004.LEV" : "Odd.lev")));
            }
        }
    }
    void TearDown() override { set_io_ring_fault(nullptr); }
};

// Where the ring fails, stalls or would wait mid-pass, the calling thread
// reads on with positional reads: the same rows in the same order, and no
// file left open.
TEST_F(RingStopsOrStalls, RowsStayWholeAndInOrder) {
    const struct {
        const char* name;
        IoRingFault fault;
    } cases[] = {
        {"fails at its first submission",
         [](IoRingStep s) {
             if (const int stalled = RingSeen::count(s)) return stalled;
             return s == IoRingStep::Submit && RingSeen::submits == 1 ? RingSeen::fault(-EIO) : 0;
         }},
        {"fails mid-pass",
         [](IoRingStep s) {
             if (const int stalled = RingSeen::count(s)) return stalled;
             return s == IoRingStep::Submit && RingSeen::submits == 20 ? RingSeen::fault(-EIO) : 0;
         }},
        {"stays busy with nothing to reap",
         [](IoRingStep s) {
             if (const int stalled = RingSeen::count(s)) return stalled;
             return s == IoRingStep::Submit && RingSeen::submits >= 20 ? RingSeen::fault(-EBUSY) : 0;
         }},
        {"has its reads refused for now",
         [](IoRingStep s) {
             if (const int stalled = RingSeen::count(s)) return stalled;
             return s == IoRingStep::Read && RingSeen::reads % 3 == 0 ? RingSeen::fault(-EAGAIN) : 0;
         }},
        {"has its opens refused for now",
         [](IoRingStep s) {
             if (const int stalled = RingSeen::count(s)) return stalled;
             return s == IoRingStep::Open && RingSeen::opens % 2 == 0 ? RingSeen::fault(-EAGAIN) : 0;
         }},
    };
    ListOptions options;
    const PassResult expected = pass_with(one_at_a_time, options);
    ASSERT_GT(expected.rows.size(), 300u);
    for (const auto& c : cases) {
        for (const PassReaders& readers : {PassReaders{0, 0, 8}, PassReaders{0, 0, 128}}) {
            SCOPED_TRACE(std::string("the ring ") + c.name + ", " + ::testing::PrintToString(readers));
            RingSeen::reset();
            const int files_before = open_files();
            set_io_ring_fault(c.fault);
            const PassResult got = pass_with(readers, options);
            set_io_ring_fault(nullptr);
            if (RingSeen::submits == 0) GTEST_SKIP() << "the kernel refuses io_uring here";
            EXPECT_GT(RingSeen::faults, 0) << "the fault never came";
            EXPECT_EQ(got, expected);
            EXPECT_EQ(open_files(), files_before);
        }
    }
}

// A read the kernel answers short before the file's end is asked again from
// where it stopped, as a positional read does, and the ring reads on: every
// third read cut to 7 bytes, the others to 4096.
TEST_F(RingStopsOrStalls, ShortReadsAreContinuedInTheRing) {
    ListOptions options;
    const PassResult expected = pass_with(one_at_a_time, options);
    for (const PassReaders& readers : {PassReaders{0, 0, 8}, PassReaders{0, 0, 128}}) {
        SCOPED_TRACE(::testing::PrintToString(readers));
        RingSeen::reset();
        set_io_ring_fault([](IoRingStep s) {
            if (const int stalled = RingSeen::count(s)) return stalled;
            return s == IoRingStep::Read ? RingSeen::fault(RingSeen::reads % 3 == 0 ? 7 : 4096) : 0;
        });
        const PassResult got = pass_with(readers, options);
        set_io_ring_fault(nullptr);
        if (RingSeen::submits == 0) GTEST_SKIP() << "the kernel refuses io_uring here";
        EXPECT_EQ(got, expected);
        // Over 400 files read whole through the ring take two reads each at
        // least, and the large ones many more in pieces of 4096 bytes.
        EXPECT_GT(RingSeen::reads, 5000);
    }
}

// Where the system refuses a reader thread, the pass reads on with those
// that started, or alone: the same rows, reasons and stat.txt.
TEST_F(RingStopsOrStalls, ReadersTheSystemRefusesAreDoneWithout) {
    static std::atomic<int> asked{0};
    static int allowed = 0;
    ListOptions options;
    const PassResult expected = pass_with(one_at_a_time, options);
    for (const int n : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(n) + " started");
        asked = 0;
        allowed = n;
        set_reader_start_fault([] { return asked++ >= allowed; });
        const PassResult got = pass_with({32, 0}, options);
        set_reader_start_fault(nullptr);
        EXPECT_EQ(got, expected);
        // One refusal, then no more asked of the system.
        EXPECT_EQ(asked.load(), n + 1);
    }
}

// A reader that breaks its promise to the ring, asking its second read at
// another offset each run: the ring sees it, counts it, and the file is read
// with positional reads instead, whole.
class ReadDifferentlyEachRun final : public EntryRead {
public:
    void read(RecSummary&, RecSource& file, EntrySlot& slot) const override {
        unsigned char bytes[4];
        slot.kept = file.read_some_at(0, bytes, 4) == 4 && file.read_some_at(++runs_, bytes, 4) == 4;
        slot.read = {};
    }

private:
    mutable int runs_ = 0;  // the calling thread's alone
};

TEST(RingReads, AReaderThatAsksOtherReadsOnReplayIsCaught) {
    TempDir dir;
    constexpr int files = 20;
    for (int i = 0; i < files; ++i) write_file(dir / (std::to_string(i) + ".rec"), Bytes(4096, 1));
    const int before = ring_replay_divergences();
    RingSeen::reset();
    set_io_ring_fault([](IoRingStep s) { return RingSeen::count(s); });
    const ReadDifferentlyEachRun read;
    ReadAhead ahead({0, 0, 8}, read, start_ring);
    for (int i = 0; i < files; ++i)
        std::snprintf(ahead.next_free().path, path_capacity + 1, "%s",
                      (dir / (std::to_string(i) + ".rec")).c_str());
    ahead.publish();
    for (int i = 0; i < files; ++i) {
        const EntrySlot* slot = ahead.oldest();
        ASSERT_NE(slot, nullptr);
        EXPECT_TRUE(slot->kept) << i;
        ahead.take_oldest();
    }
    set_io_ring_fault(nullptr);
    if (RingSeen::submits == 0) GTEST_SKIP() << "the kernel refuses io_uring here";
    // Each file's third run asks its second read elsewhere.
    EXPECT_EQ(ring_replay_divergences() - before, files);
}

// Opens the ring had answered but nobody took are closed with it.
TEST(IoRing, ClosesWhatOpensNobodyTookGave) {
    TempDir dir;
    write_file(dir / "a", Bytes{1, 2, 3});
    const std::string path = dir / "a";
    const int files_before = open_files();
    {
        IoRing ring;
        if (!ring.open(8)) GTEST_SKIP() << "the kernel refuses io_uring here";
        for (std::uint32_t tag = 0; tag < 4; ++tag) ASSERT_TRUE(ring.prepare_open(tag, path.c_str()));
        IoCompletion first;
        ASSERT_EQ(ring.complete(&first, 1), 1);
        EXPECT_EQ(first.request, IoRequest::Open);
        ASSERT_GE(first.result, 0);
        IoRing::close_now(static_cast<int>(first.result));
        EXPECT_TRUE(ring.close());
    }
    EXPECT_EQ(open_files(), files_before);
}

// The size the suite's hostile folder has: 100,000 entries, few of them rec files.
TEST_F(SameAsOneAtATime, OverHundredThousandEntries) {
    char name[32];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(name, sizeof name, "rec/%06d.rec", i);
        if (i % 997 == 0) {
            write_file(name, single_player(finishing_at(i / 100.0, "QWQUU004.LEV")));
        } else if (i % 10 == 0) {
            ASSERT_EQ(symlink(name + 4, name), 0);
        } else {
            const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    ListOptions options;
    const PassResult expected = pass_with(one_at_a_time, options);
    EXPECT_EQ(expected.rows.size(), 101u);
    EXPECT_EQ(pass_with({32, 0}, options), expected);
}

// Two versions of each file, told apart by level, player count and time.
// Linux only: Windows refuses to replace or truncate a file another reader holds open.
const Bytes version_a = single_player(finishing_at(12, "QWQUU001.LEV", 5));
const Bytes version_b = two_player(finishing_at(20, "Other.lev", 200), finishing_at(21, "Other.lev", 200));

// The rows of the two versions, a.rec and b.rec, as a pass lists them.
std::vector<RecordedRow> version_rows() {
    TempDir dir;
    write_file(dir / "a.rec", version_a);
    write_file(dir / "b.rec", version_b);
    RecordingSink sink;
    EXPECT_TRUE(run_pass(sink, false, (dir / "*.rec").c_str()));
    EXPECT_EQ(sink.rows.size(), 2u);
    return sink.rows;
}

bool same_texts(const RecordedRow& a, const RecordedRow& b) {
    return a.lev_file == b.lev_file && a.s_m == b.s_m && a.time == b.time;
}

void append_file(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Replaces path by bytes the way a careful writer does: a new file renamed over it.
void replace_by_rename(const std::string& path, const Bytes& bytes) {
    write_file(path + ".new", bytes);
    fs::rename(path + ".new", path);
}

// A sink that runs a change to the folder before the first row goes on.
class ChangingSink final : public RowSink {
public:
    explicit ChangingSink(std::function<void()> change) : change_(std::move(change)) {}
    void clear() override {}
    void add_row(int index, const ListRow& row) override {
        if (change_) std::exchange(change_, nullptr)();
        rows.push_back(
            {index, row.rec_file, level_text(row).text, players_text(row.players), time_text(row).text});
    }
    std::vector<RecordedRow> rows;

private:
    std::function<void()> change_;
};

class ChangedDuringThePass : public ::testing::TestWithParam<PassReaders> {
protected:
    ChangedDuringThePass() : cwd_(dir_.path()) { fs::create_directory("rec"); }

    // rec/000.rec, rec/001.rec, ... holding version a.
    static void put_files(int files) {
        for (int i = 0; i < files; ++i) write_file(name_of(i), version_a);
    }
    static std::string name_of(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "rec/%03d.rec", i);
        return name;
    }

    bool is_whole_version(const RecordedRow& row) const {
        return same_texts(row, versions_[0]) || same_texts(row, versions_[1]);
    }

    const std::vector<RecordedRow> versions_ = version_rows();
    TempDir dir_;
    CurrentDir cwd_;
};

// The change comes before the first row goes on, while the window holds
// some files read and some not, as many as the readers got to: each is
// listed whole in one version or left out. (The test above forces the
// change inside a file's reads.)
TEST_P(ChangedDuringThePass, FilesAreListedWholeOrLeftOut) {
    constexpr int files = 400;
    put_files(files);
    ChangingSink sink([] {
        for (int i = 1; i < files; ++i) {
            const std::string path = name_of(i);
            switch (i % 4) {
                case 0: replace_by_rename(path, version_b); break;
                case 1: fs::remove(path); break;
                case 2: truncate(path.c_str(), static_cast<off_t>(version_a.size() - 1 - i % 50)); break;
                case 3: break;  // unchanged
            }
        }
    });
    run_listing_pass(ListOptions{}, sink, GetParam());
    std::map<int, int> listed;
    for (std::size_t n = 0; n < sink.rows.size(); ++n) {
        const RecordedRow& row = sink.rows[n];
        EXPECT_EQ(row.index, static_cast<int>(n));
        EXPECT_TRUE(is_whole_version(row)) << row.rec_file << ": " << row.lev_file << " " << row.time;
        const int i = std::stoi(row.rec_file);
        ++listed[i];
        // A truncated file is left out unless it was read before the change.
        if (i % 4 == 2) {
            EXPECT_TRUE(same_texts(row, versions_[0])) << row.rec_file;
        }
    }
    for (int i = 0; i < files; ++i)
        if (i % 4 == 0 || i % 4 == 3) {
            EXPECT_EQ(listed[i], 1) << "file " << i;
        }
}

// Files replaced and truncated without pause while passes run: every row is
// one whole version of its file.
TEST_P(ChangedDuringThePass, FilesChurnedThroughManyPasses) {
    constexpr int files = 64;
    put_files(files);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (unsigned n = 0; !stop.load(); ++n) {
            const std::string path = name_of(static_cast<int>(n * 7 % files));
            const Bytes& next = n % 2 ? version_a : version_b;
            if (n % 3 == 0) truncate(path.c_str(), static_cast<off_t>(n % 300));  // then put back whole
            replace_by_rename(path, next);
        }
    });
    int mixed = 0;
    for (int pass = 0; pass < 30 && mixed == 0; ++pass) {
        ChangingSink sink(nullptr);
        run_listing_pass(ListOptions{}, sink, GetParam());
        for (const RecordedRow& row : sink.rows) {
            EXPECT_TRUE(is_whole_version(row)) << row.rec_file << ": " << row.lev_file << " " << row.time;
            mixed += is_whole_version(row) ? 0 : 1;
        }
    }
    stop = true;
    churn.join();
}

// A source that runs a change to its file just before the file's second
// read: the change lands inside the read whoever reads, never before or
// after it. The ring runs the reader again over the reads so far; the
// change runs once, before the second read is asked of the kernel.
class ChangingSource final : public RecSource {
public:
    ChangingSource(RecSource& file, std::function<void()> change) : file_(file), change_(std::move(change)) {}
    std::int64_t read_some_at(std::int64_t offset, void* buffer, std::size_t n) override {
        if (reads_++ == 1) change_();
        return file_.read_some_at(offset, buffer, n);
    }
    FileFacts facts_now() override { return file_.facts_now(); }
    bool opened() const override { return file_.opened(); }
    SystemError failure() const override { return file_.failure(); }

private:
    RecSource& file_;
    std::function<void()> change_;
    int reads_ = 0;
};

// Each file's change, kept apart by its number in the name.
struct MidReadChange {
    const char* name;
    void (*change)(const char* path);
    RecFault fault;  // none: listed whole as it was
};

const MidReadChange mid_read_changes[] = {
    {"replaced", [](const char* path) { replace_by_rename(path, version_b); }, RecFault::none},
    {"removed", [](const char* path) { fs::remove(path); }, RecFault::none},
    {"grown", [](const char* path) { append_file(path, version_b); }, RecFault::none},
    {"cut by a byte",
     [](const char* path) { ASSERT_EQ(truncate(path, static_cast<off_t>(version_a.size() - 1)), 0); },
     RecFault::truncated},
    {"cut to its header", [](const char* path) { ASSERT_EQ(truncate(path, 36), 0); }, RecFault::truncated},
    {"emptied", [](const char* path) { ASSERT_EQ(truncate(path, 0), 0); }, RecFault::changed},
};
constexpr int mid_read_copies = 8;  // of each change, so that several are in flight at once

struct MidReadPlan {
    mutable std::atomic<bool> fired[std::size(mid_read_changes) * mid_read_copies] = {};
};

// Each file changed by its plan between two of its reads.
class ReadChanging final : public EntryRead {
public:
    explicit ReadChanging(const MidReadPlan& plan) : plan_(plan) {}
    void read(RecSummary& summary, RecSource& file, EntrySlot& slot) const override {
        const int i = std::atoi(slot.path + 4);
        ChangingSource changing(file, [&] {
            if (!plan_.fired[i].exchange(true))
                mid_read_changes[i % std::size(mid_read_changes)].change(slot.path);
        });
        ListRow& row = slot.row;
        slot.read = summary.read(changing, row.lev_file);
        slot.kept = slot.read.ok();
        // As the pass gives it.
        row.internal = static_cast<std::int8_t>(slot.kept ? internal_level(row.lev_file) : 0);
        row.players = static_cast<std::int8_t>(summary.player_count);
        row.finished = summary.finished;
        row.time = summary.finished ? time_product(summary.finish_time, false) : 0;
    }

private:
    const MidReadPlan& plan_;
};

TEST_P(ChangedDuringThePass, AFileChangedBetweenItsReadsIsWholeOrLeftOutWithWhy) {
    constexpr int files = static_cast<int>(std::size(mid_read_changes)) * mid_read_copies;
    put_files(files);
    MidReadPlan plan;
    const ReadChanging read(plan);
    ReadAhead ahead(GetParam(), read, start_ring);
    int named = 0;
    int taken = 0;
    while (taken < files) {
        while (named < files && ahead.free_slots() > 0)
            std::snprintf(ahead.next_free().path, path_capacity + 1, "%s", name_of(named++).c_str());
        ahead.publish();
        const EntrySlot* slot = ahead.oldest();
        ASSERT_NE(slot, nullptr);
        const int i = std::atoi(slot->path + 4);
        ASSERT_EQ(i, taken);
        const MidReadChange& c = mid_read_changes[i % std::size(mid_read_changes)];
        SCOPED_TRACE(std::string(slot->path) + ", " + c.name);
        EXPECT_TRUE(plan.fired[i].load());
        EXPECT_EQ(slot->read.fault, c.fault);
        if (slot->kept) {
            const ListRow& read = slot->row;
            const RecordedRow row{i, slot->path, level_text(read).text, players_text(read.players),
                                  time_text(read).text};
            EXPECT_TRUE(same_texts(row, versions_[0])) << row.lev_file << " " << row.time;
        }
        ahead.take_oldest();
        ++taken;
    }
    EXPECT_EQ(ahead.oldest(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Readers, ChangedDuringThePass,
                         ::testing::Values(PassReaders{0, 0}, PassReaders{4, 0}, PassReaders{32, 0},
                                           PassReaders{0, 0, 8}, PassReaders{0, 0, 128}),
                         [](const ::testing::TestParamInfo<PassReaders>& info) {
                             return std::to_string(info.param.threads) + "Threads" +
                                    std::to_string(info.param.ring_reads) + "InTheRing";
                         });
#endif

}  // namespace
