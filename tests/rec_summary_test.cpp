#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "listing/list_row.h"
#include "recfile/rec_cursor.h"
#include "recfile/rec_summary.h"
#include "support/rec_writer.h"
#include "support/temp_dir.h"

namespace {

struct ReadResult {
    RecRead result;
    std::string level, s_m, time;
    bool ok() const { return result.ok(); }
    RecFault fault() const { return result.fault; }
};

std::string text_of(const RecRead& r) {
    char text[read_text_capacity + 1];
    read_text(r, text);
    return text;
}

// The level's name starts as "untouched" so a test sees what read wrote; the
// player count and the time are shown as the list shows them, once read.
ReadResult read_path(RecSummary& summary, const std::string& path, bool three_digits = false,
                     FactsWanted facts_wanted = FactsWanted::no) {
    char level[level_text_capacity + 1] = "untouched";
    RecFile file;
    file.open(path.c_str());
    const RecRead result = summary.read(file, level, facts_wanted);
    if (!result) return {result, level, "u", "untouched"};
    const std::string time = summary.finished ? time_text(summary.finish_time, three_digits) : "not finished";
    return {result, level, players_text(summary.player_count), time};
}

ReadResult read_bytes(const Bytes& bytes, bool three_digits = false) {
    TempDir dir;
    write_file(dir / "a.rec", bytes);
    RecSummary summary;
    summary.clear();
    return read_path(summary, dir / "a.rec", three_digits);
}

RecordPlan with(RecordPlan r, void (*change)(RecordPlan&)) {
    change(r);
    return r;
}

struct ReadCase {
    const char* name;
    Bytes bytes;
    RecFault fault;
    const char* level = "";
    const char* s_m = "";
    const char* time = "";
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadCases, GivesResultAndTexts) {
    const ReadCase& c = GetParam();
    const ReadResult r = read_bytes(c.bytes);
    EXPECT_EQ(r.fault(), c.fault) << text_of(r.result);
    if (r.ok()) {
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.s_m, c.s_m);
        EXPECT_EQ(r.time, c.time);
    }
}

const RecordPlan finished_12 = record({event(3, 1), event(12)});

INSTANTIATE_TEST_SUITE_P(
    Files, ReadCases,
    ::testing::Values(
        ReadCase{"SingleNoEvents", single_player(record({})), RecFault::none, "QWQUU001.LEV", "s",
                 "not finished"},
        ReadCase{"SingleFinished", single_player(finished_12), RecFault::none, "QWQUU001.LEV", "s",
                 "0:27.47"},
        ReadCase{"Version130", single_player(with(finished_12, [](RecordPlan& r) { r.version = 130; })),
                 RecFault::not_rec},
        ReadCase{"SecondVersion130",
                 two_player(finished_12, with(finished_12, [](RecordPlan& r) { r.version = 130; })),
                 RecFault::not_rec},
        ReadCase{"TwoPlayer", two_player(record({event(5)}), record({event(12)})), RecFault::none,
                 "QWQUU001.LEV", "m", "0:27.47"},
        // The second record's multi decides: 0 there makes the file single-player.
        ReadCase{
            "SecondMultiZero",
            rec_bytes({with(record({event(5)}), [](RecordPlan& r) { r.multi = 1; }), record({event(12)})}),
            RecFault::none, "QWQUU001.LEV", "s", "0:11.44"},
        ReadCase{"LevelName15", single_player(record({}, "ABCDEFGHIJKLMNO")), RecFault::none,
                 "ABCDEFGHIJKLMNO", "s", "not finished"},
        ReadCase{"LevelName16NoNul", single_player(record({}, "ABCDEFGHIJKLMNOP")), RecFault::none,
                 "ABCDEFGHIJKLMNO", "s", "not finished"},
        ReadCase{"LevelTextFromLastRecord",
                 two_player(record({event(12)}, "FIRST.LEV"), record({event(12)}, "SECOND.LEV")),
                 RecFault::none, "SECOND.LEV", "m", "0:27.47"},
        ReadCase{"FramesSkipped", single_player(with(finished_12, [](RecordPlan& r) { r.frame_count = 3; })),
                 RecFault::none, "QWQUU001.LEV", "s", "0:27.47"},
        ReadCase{"Frames32767",
                 single_player(with(finished_12, [](RecordPlan& r) { r.frame_count = 32767; })),
                 RecFault::none, "QWQUU001.LEV", "s", "0:27.47"},
        ReadCase{"Frames32768",
                 single_player(with(finished_12, [](RecordPlan& r) { r.frame_count = 32768; })),
                 RecFault::none, "QWQUU001.LEV", "s", "0:27.47"},
        ReadCase{"Frames65536",
                 single_player(with(finished_12, [](RecordPlan& r) { r.frame_count = 65536; })),
                 RecFault::none, "QWQUU001.LEV", "s", "0:27.47"},
        ReadCase{"FramesMinus1MeansNone",
                 single_player(with(finished_12, [](RecordPlan& r) { r.frame_count = -1; })), RecFault::none,
                 "QWQUU001.LEV", "s", "0:27.47"},
        ReadCase{"FramesIntMinMeansNone",
                 single_player(with(finished_12, [](RecordPlan& r) { r.frame_count = INT_MIN; })),
                 RecFault::none, "QWQUU001.LEV", "s", "0:27.47"},
        ReadCase{"FramesIntMaxInSmallFile",
                 single_player(with(finished_12,
                                    [](RecordPlan& r) {
                                        r.frame_count = INT_MAX;
                                        r.frame_bytes = 100;
                                    })),
                 RecFault::truncated},
        ReadCase{"Multi2", rec_bytes({with(finished_12, [](RecordPlan& r) { r.multi = 2; })}),
                 RecFault::not_rec},
        ReadCase{"MultiMinus1", rec_bytes({with(finished_12, [](RecordPlan& r) { r.multi = -1; })}),
                 RecFault::not_rec},
        ReadCase{"MultiIntMax", rec_bytes({with(finished_12, [](RecordPlan& r) { r.multi = INT_MAX; })}),
                 RecFault::not_rec},
        ReadCase{"SecondMulti2",
                 rec_bytes({with(finished_12, [](RecordPlan& r) { r.multi = 1; }),
                            with(finished_12, [](RecordPlan& r) { r.multi = 2; })}),
                 RecFault::not_rec},
        ReadCase{"EventCountMinus1",
                 single_player(with(record({}), [](RecordPlan& r) { r.declared_event_count = -1; })),
                 RecFault::not_rec},
        ReadCase{"EventCountIntMaxInTinyFile",
                 single_player(with(record({}), [](RecordPlan& r) { r.declared_event_count = INT_MAX; })),
                 RecFault::truncated},
        ReadCase{
            "EventCount32767InTinyFile",
            single_player(with(record({event(1)}), [](RecordPlan& r) { r.declared_event_count = 32767; })),
            RecFault::truncated},
        ReadCase{
            "EventCount32768InTinyFile",
            single_player(with(record({event(1)}), [](RecordPlan& r) { r.declared_event_count = 32768; })),
            RecFault::truncated},
        ReadCase{
            "EventCount65536InTinyFile",
            single_player(with(record({event(1)}), [](RecordPlan& r) { r.declared_event_count = 65536; })),
            RecFault::truncated},
        ReadCase{"NoEndMarker", single_player(with(finished_12, [](RecordPlan& r) { r.end_marker = false; })),
                 RecFault::truncated},
        ReadCase{"Empty", Bytes{}, RecFault::empty}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(RecSummaryRead, ManyEventsAreReadInFull) {
    for (int count : {32767, 32768, 65536}) {
        // The finish event is the first of the run: the walk must go all the way down.
        std::vector<RecEvent> events(static_cast<std::size_t>(count), event(12, 1));
        events.front() = event(12);
        const ReadResult r = read_bytes(single_player(record(events)));
        EXPECT_TRUE(r.ok()) << count;
        EXPECT_EQ(r.time, "0:27.47") << count;
    }
}

// Each failure from bytes written out here, with the text a user is shown.
struct FaultCase {
    const char* name;
    Bytes bytes;
    RecFault fault;
    const char* text;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

void put(Bytes& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// A record with no frames: frame count, version, multi, 8 bytes, a 16-byte
// level name, then the event count (no events) and the end marker.
Bytes literal_record(std::int32_t version, std::int32_t multi, std::int32_t count, bool end_marker = true) {
    Bytes b;
    put(b, 0);
    put(b, version);
    put(b, multi);
    b.insert(b.end(), 8, 0);
    const char name[16] = "A.LEV";
    b.insert(b.end(), name, name + 16);
    put(b, count);
    if (end_marker) put(b, 0);
    return b;
}

Bytes prefix(const Bytes& b, std::size_t n) {
    return {b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)};
}

Bytes text_bytes(const char* text) { return {text, text + std::strlen(text)}; }

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class FaultCases : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultCases, SayWhy) {
    const FaultCase& c = GetParam();
    const ReadResult r = read_bytes(c.bytes);
    EXPECT_EQ(r.fault(), c.fault);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(text_of(r.result), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Literal, FaultCases,
    ::testing::Values(
        // Shorter than a header, whatever the bytes: no reason to read fields from them.
        FaultCase{"Empty", {}, RecFault::empty, "empty"},
        FaultCase{"OneByte", Bytes{0}, RecFault::too_short, "too short to be a rec file"},
        FaultCase{"SixBytesOfText", text_bytes("hello\n"), RecFault::too_short, "too short to be a rec file"},
        FaultCase{"FirstFields", Bytes{0, 0, 0, 0, 0x83, 0, 0, 0, 0, 0, 0, 0}, RecFault::too_short,
                  "too short to be a rec file"},
        FaultCase{"HeaderLessOneByte", prefix(literal_record(131, 0, 0), 35), RecFault::too_short,
                  "too short to be a rec file"},
        // A whole header: a rec file cut short, or none.
        FaultCase{"HeaderOnly", prefix(literal_record(131, 0, 0), 36), RecFault::truncated, "cut short"},
        FaultCase{"HeaderOnlyVersion130", prefix(literal_record(130, 0, 0), 36), RecFault::not_rec,
                  "not a rec file: version 130, not 131"},
        FaultCase{"LinesOfText", text_bytes("level,time\nQWQUU001.LEV,0:27.47\nQWQUU002.LEV,1:02.10\n"),
                  RecFault::not_rec, "not a rec file: version 1769221228, not 131"},
        FaultCase{"Version130", literal_record(130, 0, 0), RecFault::not_rec,
                  "not a rec file: version 130, not 131"},
        FaultCase{"VersionMinus1", literal_record(-1, 0, 0), RecFault::not_rec,
                  "not a rec file: version -1, not 131"},
        FaultCase{"PlayerFlag2", literal_record(131, 2, 0), RecFault::not_rec,
                  "not a rec file: player flag 2, not 0 or 1"},
        FaultCase{"SecondPlayerFlagMinus1", literal_record(131, 1, 0) + literal_record(131, -1, 0),
                  RecFault::not_rec, "not a rec file: player flag -1, not 0 or 1"},
        FaultCase{"NegativeEventCount", literal_record(131, 0, INT_MIN), RecFault::not_rec,
                  "not a rec file: event count -2147483648, below 0"},
        FaultCase{"NoEndMarker", literal_record(131, 0, 0, false), RecFault::truncated, "cut short"},
        FaultCase{"EventsMissing", literal_record(131, 0, 1), RecFault::truncated, "cut short"},
        FaultCase{"SecondRecordMissing", literal_record(131, 1, 0), RecFault::truncated, "cut short"},
        FaultCase{"SecondVersion0", literal_record(131, 1, 0) + literal_record(0, 0, 0), RecFault::not_rec,
                  "not a rec file: version 0, not 131"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Every prefix of a whole file: empty, too short for a header, or a rec
// file cut short.
TEST(RecSummaryRead, EveryCutOfAOneOrTwoPlayerFileSaysHowShort) {
    RecordPlan first = record(run_events(5, 30, true), "QWQUU007.LEV");
    first.frame_count = 4;
    RecordPlan second = record(run_events(3, 20, true), "QWQUU007.LEV");
    second.frame_count = 4;
    TempDir dir;
    RecSummary summary;
    summary.clear();
    for (const Bytes& whole : {single_player(first), two_player(first, second)}) {
        ASSERT_TRUE(read_bytes(whole).ok());
        for (std::size_t size = 0; size < whole.size(); ++size) {
            write_file(dir / "cut.rec", prefix(whole, size));
            const RecFault fault = size == 0   ? RecFault::empty
                                   : size < 36 ? RecFault::too_short
                                               : RecFault::truncated;
            EXPECT_EQ(read_path(summary, dir / "cut.rec").fault(), fault) << "cut at " << size;
        }
    }
}

TEST(RecSummaryRead, UnopenableUnreadableOrWrongVersionLeavesTextsUntouched) {
    TempDir dir;
    RecSummary summary;
    summary.clear();
    write_file(dir / "old.rec", single_player(with(finished_12, [](RecordPlan& r) { r.version = 130; })));
    std::filesystem::create_directory(dir / "dir.rec");
    struct Name {
        const char* name;
        RecFault fault;
    };
#ifdef _WIN32
    // Windows opens no directory for reading.
    const RecFault directory = RecFault::cannot_open;
#else
    // Linux opens one, then fails its reads.
    const RecFault directory = RecFault::folder;
#endif
    std::vector<Name> names = {{"missing.rec", RecFault::cannot_open},
                               {"", directory},
                               {"old.rec", RecFault::not_rec},
                               {"dir.rec", directory}};
#ifndef _WIN32
    // A FIFO with no writer must be refused, not waited on. Windows has no such entry.
    ASSERT_EQ(mkfifo((dir / "fifo.rec").c_str(), 0600), 0);
    names.push_back({"fifo.rec", RecFault::cannot_read});
#endif
    for (const Name& n : names) {
        const ReadResult r = read_path(summary, dir / n.name);
        EXPECT_EQ(r.fault(), n.fault) << n.name;
        EXPECT_EQ(r.level, "untouched") << n.name;
        EXPECT_EQ(r.s_m, "u") << n.name;
        EXPECT_EQ(r.time, "untouched") << n.name;
        // The system's reason follows, whatever its words on this system.
        const std::string text = text_of(r.result);
        if (n.fault == RecFault::cannot_open) {
            EXPECT_EQ(text.rfind("could not be opened: ", 0), 0u) << text;
        }
        if (n.fault == RecFault::cannot_read) {
            EXPECT_EQ(text.rfind("could not be read: ", 0), 0u) << text;
        }
        if (n.fault == RecFault::folder) {
            EXPECT_EQ(text, "a folder");
        }
        if (n.fault == RecFault::cannot_open || n.fault == RecFault::cannot_read) {
            EXPECT_NE(r.result.system.code, 0u) << n.name;
            EXPECT_GT(text.size(), std::strlen("could not be read: ")) << text;
            EXPECT_NE(text.back(), '\n') << text;
        }
    }
}

#ifndef _WIN32
TEST(RecSummaryRead, SaysTheSystemsReason) {
    TempDir dir;
    RecSummary summary;
    std::filesystem::create_directory(dir / "dir.rec");
    EXPECT_EQ(text_of(read_path(summary, dir / "missing.rec").result),
              "could not be opened: No such file or directory");
    EXPECT_EQ(text_of(read_path(summary, dir / "dir.rec").result), "a folder");
    if (geteuid() != 0) {  // root reads whatever the mode says
        write_file(dir / "locked.rec", single_player(finished_12));
        ASSERT_EQ(chmod((dir / "locked.rec").c_str(), 0), 0);
        EXPECT_EQ(text_of(read_path(summary, dir / "locked.rec").result),
                  "could not be opened: Permission denied");
    }
}
#endif

TEST(RecSummaryRead, ReadTextOfEveryKindFits) {
    char text[read_text_capacity + 1];
    read_text(RecRead{}, text);
    EXPECT_STREQ(text, "read");
    // A reason longer than the room is cut, never run past it.
    for (std::uint32_t code = 0; code < 300; ++code) {
        for (RecFault fault : {RecFault::cannot_open, RecFault::cannot_read}) {
            std::memset(text, 'x', sizeof text);
            read_text(RecRead{fault, NotRec::version, 0, SystemError{code}}, text);
            EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr) << code;
        }
    }
    // Without a system's reason, none is made up.
    read_text(RecRead{RecFault::cannot_read, NotRec::version, 0, {}}, text);
    EXPECT_STREQ(text, "could not be read");
}

TEST(RecSummaryRead, KeepsTheFinishOfTheLastFileRead) {
    TempDir dir;
    write_file(dir / "done.rec", single_player(record({event(3, 1), event(-1), event(-1, 1)})));
    write_file(dir / "open.rec", single_player(record({event(12, 1)})));
    write_file(dir / "old.rec", single_player(with(finished_12, [](RecordPlan& r) { r.version = 130; })));
    RecSummary summary;
    summary.clear();
    ASSERT_TRUE(read_path(summary, dir / "done.rec").ok());
    EXPECT_TRUE(summary.finished);
    EXPECT_EQ(summary.finish_time, -1);
    EXPECT_EQ(summary.player_count, 1);
    ASSERT_TRUE(read_path(summary, dir / "open.rec").ok());
    EXPECT_FALSE(summary.finished);
    EXPECT_EQ(summary.finish_time, 0);
    EXPECT_FALSE(summary.facts.known);  // not asked for
    ASSERT_TRUE(read_path(summary, dir / "done.rec", false, FactsWanted::yes).ok());
    const FileFacts done_facts = summary.facts;
    EXPECT_TRUE(done_facts.known);
    EXPECT_EQ(done_facts.size, static_cast<std::int64_t>(std::filesystem::file_size(dir / "done.rec")));
    // A file that is not read leaves the last one's, every field of it.
    EXPECT_EQ(read_path(summary, dir / "old.rec").fault(), RecFault::not_rec);
    EXPECT_TRUE(summary.finished);
    EXPECT_EQ(summary.finish_time, -1);
    EXPECT_EQ(summary.player_count, 1);
    EXPECT_EQ(summary.facts.size, done_facts.size);
}

// The bytes of a file in memory, with every read asked of them kept; it can
// fail one read, as a disk or the ring's replay can.
class LoggedSource final : public RecSource {
public:
    struct Read {
        std::int64_t offset;
        std::size_t size;
        bool operator==(const Read&) const = default;
    };
    explicit LoggedSource(Bytes bytes, int fail_read = -1)
        : bytes_(std::move(bytes)), fail_read_(fail_read) {}

    std::int64_t read_some_at(std::int64_t offset, void* buffer, std::size_t n) override {
        reads.push_back({offset, n});
        if (static_cast<int>(reads.size()) - 1 == fail_read_ || offset < 0) return -1;
        if (static_cast<std::uint64_t>(offset) >= bytes_.size()) return 0;
        const std::size_t got = std::min(n, bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes_.data() + offset, got);
        return static_cast<std::int64_t>(got);
    }

    FileFacts facts_now() override {
        ++facts_asked;
        return size_now_ < 0 ? FileFacts{} : FileFacts{modified_now, size_now_, true};
    }
    FileFacts facts_when_opened() override { return opened; }

    std::vector<Read> reads;
    std::int64_t size_now_ = -1;  // what the source says of its size after the reads
    static constexpr std::int64_t modified_now = 2000;
    int facts_asked = 0;  // calls of facts_now, each a status call on a file
    FileFacts opened;     // what the source took when it opened the file

private:
    Bytes bytes_;
    int fail_read_;
};

RecRead read_source(RecSource& source, FactsWanted facts_wanted = FactsWanted::no,
                    FileFacts* facts = nullptr) {
    char level[level_text_capacity + 1];
    RecSummary summary;
    summary.clear();
    const RecRead result = summary.read(source, level, facts_wanted);
    if (facts) *facts = summary.facts;
    return result;
}

// A typical file costs its header and one read behind the frames, which also
// brings a second record's header; only long event lists take more.
TEST(RecSummaryRead, ReadsTheHeaderThenOneReadPerRecordTail) {
    RecordPlan typical = record(run_events(120, 26.2, true));
    typical.frame_count = 1800;
    const std::int64_t tail = 36 + 27 * 1800;
    const std::int64_t second = tail + 4 + 120 * 16 + 4;
    using R = LoggedSource::Read;
    struct Case {
        const char* name;
        Bytes bytes;
        RecFault fault;
        std::vector<R> reads;
    } cases[] = {
        {"one player", single_player(typical), RecFault::none, {{0, 36}, {tail, 8192}}},
        {"two players",
         two_player(typical, typical),
         RecFault::none,
         {{0, 36}, {tail, 8192}, {second + tail, 8192}}},
        {"version 130",
         single_player(with(typical, [](RecordPlan& r) { r.version = 130; })),
         RecFault::not_rec,
         {{0, 36}}},
    };
    for (const Case& c : cases) {
        LoggedSource source(c.bytes);
        EXPECT_EQ(read_source(source).fault, c.fault) << c.name;
        EXPECT_EQ(source.reads, c.reads) << c.name;
    }

    // 3000 events: those in the tail read, then the rest straight into the
    // array, from within that read's bytes to the end marker, in one read.
    RecordPlan long_run = record(run_events(3000, 26.2, true));
    const Bytes long_bytes = single_player(long_run);
    LoggedSource source(long_bytes);
    ASSERT_TRUE(read_source(source));
    ASSERT_EQ(source.reads.size(), 3u);
    EXPECT_EQ(source.reads[0], (R{0, 36}));
    EXPECT_EQ(source.reads[1], (R{36, 8192}));
    EXPECT_GT(source.reads[2].offset, 36);
    EXPECT_LE(source.reads[2].offset, 36 + 8192);
    EXPECT_GE(source.reads[2].offset + static_cast<std::int64_t>(source.reads[2].size),
              static_cast<std::int64_t>(long_bytes.size()));
}

// A file truncated in place while it is read can hand over zeros for the
// bytes it lost, in a full-length read. Where the reads add up (the last one
// ended short exactly where the records end) the file had that size then and
// nothing is asked; otherwise its size now is, and a file now shorter than
// what the reads gave is left out, whatever its bytes said. Its time and size,
// when wanted, cost one call at most: none where the source took them as it
// opened the file and they agree with the reads.
TEST(RecSummaryRead, AFileCutShorterWhileReadIsLeftOutAskingOnlyWhenInDoubt) {
    const Bytes bytes = two_player(finishing_at(20, "Other.lev"), finishing_at(21, "Other.lev"));
    const auto whole = static_cast<std::int64_t>(bytes.size());
    const std::int64_t longer = whole + 10;
    Bytes trailing = bytes;  // records that end before the file does
    trailing.resize(static_cast<std::size_t>(longer), 7);
    Bytes long_tail = bytes;  // so long that the last read comes back full
    long_tail.resize(bytes.size() + 3 * RecCursor::window_size, 7);
    constexpr FileFacts unknown{};
    constexpr FactsWanted no = FactsWanted::no;
    constexpr FactsWanted yes = FactsWanted::yes;
    struct Case {
        const char* name;
        const Bytes& bytes;
        FactsWanted wanted;
        FileFacts opened;
        std::int64_t size_after;  // -1: the source cannot tell
        RecFault fault;
        int asked;
        std::int64_t facts_size;  // -1: facts unknown
    } cases[] = {
        {"adds up", bytes, no, unknown, whole, RecFault::none, 0, -1},
        {"adds up, opened facts not needed", bytes, no, {1000, whole, true}, whole, RecFault::none, 0, -1},
        {"trailing bytes", trailing, no, unknown, longer, RecFault::none, 1, -1},
        {"trailing bytes, cut since", trailing, no, unknown, whole - 1, RecFault::changed, 1, -1},
        {"trailing bytes, emptied since", trailing, no, unknown, 0, RecFault::changed, 1, -1},
        {"trailing bytes, size unknown", trailing, no, unknown, -1, RecFault::none, 1, -1},
        {"end not seen, cut since", long_tail, no, unknown, whole - 1, RecFault::changed, 1, -1},
        {"end not seen, grown since", long_tail, no, unknown, whole + 100000, RecFault::none, 1, -1},
        {"facts wanted", bytes, yes, unknown, whole, RecFault::none, 1, whole},
        {"facts wanted, cut since", bytes, yes, unknown, whole - 1, RecFault::changed, 1, -1},
        {"facts wanted, grown since", bytes, yes, unknown, whole + 100, RecFault::none, 1, whole + 100},
        {"facts wanted, size unknown", bytes, yes, unknown, -1, RecFault::none, 1, -1},
        {"facts from the open", bytes, yes, {1000, whole, true}, whole, RecFault::none, 0, whole},
        {"opened smaller", bytes, yes, {1000, whole - 5, true}, whole, RecFault::none, 1, whole},
        {"opened larger, cut", bytes, yes, {1000, whole + 5, true}, whole - 1, RecFault::changed, 1, -1},
        {"opened, trailing", trailing, yes, {1000, longer, true}, longer, RecFault::none, 1, longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedSource source(c.bytes);
        source.size_now_ = c.size_after;
        source.opened = c.opened;
        FileFacts facts{1, 1, true};
        EXPECT_EQ(read_source(source, c.wanted, &facts).fault, c.fault);
        EXPECT_EQ(source.facts_asked, c.asked);
        if (c.fault != RecFault::none) continue;
        EXPECT_EQ(facts.known, c.facts_size >= 0);
        if (c.facts_size < 0) continue;
        EXPECT_EQ(facts.size, c.facts_size);
        EXPECT_EQ(facts.modified, c.asked == 0 ? c.opened.modified : LoggedSource::modified_now);
    }
    // Records that end early: cut short, unless the file is now shorter
    // than the reads found it (one read gets all its bytes).
    const Bytes cut(bytes.begin(), bytes.end() - 10);
    const struct {
        std::int64_t size_after;
        RecFault fault;
    } cuts[] = {{-1, RecFault::truncated},
                {whole - 10, RecFault::truncated},
                {whole - 11, RecFault::changed},
                {0, RecFault::changed}};
    for (const auto& c : cuts) {
        LoggedSource source(cut);
        source.size_now_ = c.size_after;
        EXPECT_EQ(read_source(source).fault, c.fault) << "cut, " << c.size_after;
        EXPECT_EQ(source.facts_asked, 1) << "cut, " << c.size_after;
    }
    char text[read_text_capacity + 1];
    read_text(RecRead{RecFault::changed, NotRec::version, 0, {}}, text);
    EXPECT_STREQ(text, "cut short while it was read");
}

// The ring replays a file's reads by offset and size, and hands the reader
// a failure for a read it has not made yet: the reader must ask the same
// reads again for the same bytes, and none after one that failed.
TEST(RecSummaryRead, SameReadsForTheSameBytesAndNoneAfterAFailure) {
    std::vector<RecEvent> many(2000, event(12, 1));
    many.back() = event(12);
    RecordPlan first = record(many);
    first.frame_count = 50;
    const Bytes bytes = two_player(first, record(run_events(7, 30, true)));
    LoggedSource whole(bytes);
    ASSERT_TRUE(read_source(whole));
    LoggedSource again(bytes);
    ASSERT_TRUE(read_source(again));
    EXPECT_EQ(again.reads, whole.reads);
    ASSERT_GE(whole.reads.size(), 4u);

    for (int k = 0; k < static_cast<int>(whole.reads.size()); ++k) {
        LoggedSource failing(bytes, k);
        const RecRead r = read_source(failing);
        EXPECT_EQ(r.fault, RecFault::cannot_read) << k;
        EXPECT_EQ(r.system.code, 0u) << k;
        // The reads up to the failing one, as before, and nothing after it.
        EXPECT_EQ(failing.reads,
                  std::vector<LoggedSource::Read>(whole.reads.begin(), whole.reads.begin() + k + 1))
            << k;
    }
}

// A count the file cannot hold: past a first read of fixed size, the reads,
// and so the array they fill, grow only as far as the file has proven to hold bytes.
TEST(RecSummaryRead, AHostileCountAsksForLittle) {
    for (std::int32_t count : {INT_MAX, 1 << 20, 40000}) {
        const Bytes bytes = single_player(
            with(record(run_events(20000, 3, true)), [](RecordPlan& r) { r.declared_event_count = 0; }));
        Bytes hostile = bytes;
        hostile[36] = static_cast<unsigned char>(count);
        hostile[37] = static_cast<unsigned char>(count >> 8);
        hostile[38] = static_cast<unsigned char>(count >> 16);
        hostile[39] = static_cast<unsigned char>(count >> 24);
        LoggedSource source(hostile);
        EXPECT_EQ(read_source(source).fault, RecFault::truncated) << count;
        for (const LoggedSource::Read& r : source.reads)
            EXPECT_LE(r.size, std::max<std::size_t>(RecCursor::first_array_read + 16, 2 * hostile.size()))
                << count;
    }
}

TEST(RecCursor, AFailureSticksAndTheOffsetStaysPut) {
    LoggedSource source(Bytes{1, 0, 0, 0, 2, 0});
    RecCursor in(source);
    EXPECT_EQ(in.i32(), 1);
    EXPECT_EQ(in.offset(), 4);
    EXPECT_EQ(in.i32(), 0);  // two bytes left
    EXPECT_EQ(in.fault(), RecFault::truncated);
    EXPECT_EQ(in.offset(), 4);
    in.skip(1);
    unsigned char b[2] = {9, 9};
    in.bytes(b, 2);
    EXPECT_EQ(b[0] + b[1], 0);
    EXPECT_EQ(in.offset(), 4);
    std::vector<int> values = {7};
    in.array(values, 1);
    EXPECT_TRUE(values.empty());
    // One read found the end; the failure needed no other.
    EXPECT_EQ(source.reads.size(), 1u);
}

TEST(RecCursor, ASkipPastAKnownEndFailsWithoutARead) {
    LoggedSource source(Bytes(10, 0));
    RecCursor in(source);
    in.prefetch(36);
    in.skip(10);
    EXPECT_TRUE(in.ok());
    in.skip(1);
    EXPECT_EQ(in.fault(), RecFault::truncated);
    EXPECT_EQ(in.offset(), 10);
    EXPECT_EQ(source.reads.size(), 1u);
}

TEST(RecSummaryRead, SinglePlayerResultIgnoresAnEarlierFilesSecondPlayer) {
    TempDir dir;
    write_file(dir / "two.rec", two_player(record({event(5)}), record({event(12)})));
    write_file(dir / "one.rec", single_player(record({})));
    RecSummary summary;
    summary.clear();
    EXPECT_EQ(read_path(summary, dir / "two.rec").time, "0:27.47");
    ASSERT_EQ(summary.player_count, 2);
    const ReadResult r = read_path(summary, dir / "one.rec");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.s_m, "s");
    EXPECT_EQ(summary.player_count, 1);
    EXPECT_FALSE(summary.finished);
    EXPECT_EQ(r.time, "not finished");
}

// The reader takes a record's events and the next header in one read of a
// few kilobytes; these counts put the end of the first record on every side
// of that read's end, whole and cut short.
TEST(RecSummaryRead, RecordsEndingAroundOneReadAreReadWhole) {
    TempDir dir;
    RecSummary summary;
    summary.clear();
    for (int count = 480; count <= 540; ++count) {
        std::vector<RecEvent> events(static_cast<std::size_t>(count), event(12, 1));
        events.back() = event(12);  // the only finish is the last event
        RecordPlan first = record(events, "QWQUU007.LEV");
        RecordPlan second = first;
        second.frame_count = 3;
        const Bytes whole = two_player(first, second);
        write_file(dir / "two.rec", whole);
        const ReadResult r = read_path(summary, dir / "two.rec");
        EXPECT_TRUE(r.ok()) << count;
        EXPECT_EQ(r.s_m, "m") << count;
        EXPECT_EQ(r.time, "0:27.47") << count;

        const std::size_t first_end = 44 + 16 * static_cast<std::size_t>(count);
        for (std::size_t size = first_end - 20; size < first_end + 40; ++size) {
            write_file(dir / "cut.rec",
                       Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
            EXPECT_EQ(read_path(summary, dir / "cut.rec").fault(), RecFault::truncated)
                << count << " cut at " << size;
        }
    }
}

TEST(RecSummaryRead, ThreeDigitsReachFinishText) {
    EXPECT_EQ(read_bytes(single_player(finished_12), true).time, "0:27.472");
}

}  // namespace
