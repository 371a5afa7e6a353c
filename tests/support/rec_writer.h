// The project's own rec-file writer: builds rec files field by field for the
// tests, the sample files and the benchmark corpus, malformed ones included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recfile/rec_summary.h"

// One record of a rec file as the writer lays it out; each field can be made wrong.
struct RecordPlan {
    std::int32_t frame_count = 0;
    std::int32_t version = rec_version;
    std::int32_t multi = 0;
    std::string level_name = "QWQUU001.LEV";  // NUL-padded to 16 bytes, cut at 16
    std::vector<RecEvent> events;
    std::optional<std::int32_t> declared_event_count;  // written instead of events.size()
    std::optional<std::int64_t> frame_bytes;           // written instead of 27 per frame
    bool end_marker = true;
};

using Bytes = std::vector<unsigned char>;

Bytes rec_bytes(const std::vector<RecordPlan>& records);

// A one-player and a two-player file, records' multi set to match.
Bytes single_player(RecordPlan record);
Bytes two_player(RecordPlan first, RecordPlan second);

RecEvent event(double time, std::int16_t kind = 0, std::int16_t extra_lo = 0, std::int16_t extra_hi = 0);

// A run of events as play makes them, finishing at finish_time when finished;
// otherwise its last event has a kind that is no finish.
std::vector<RecEvent> run_events(int count, double finish_time, bool finished);

// Plans for the records most tests want, named by what matters to them.

// Exactly these events on level, after frames frames of play.
RecordPlan record(std::vector<RecEvent> events, std::string level = "QWQUU001.LEV", std::int32_t frames = 0);

// A run of events as run_events plays it, on level, after frames frames.
RecordPlan play(std::string level, std::int32_t frames, int events, double finish, bool finished = true);

// A short run on level that finishes at finish, or stops there unfinished:
// for tests about the row that a level and a time make.
RecordPlan on_level(std::string level, double finish = 12, bool finished = true);

// A finished run with frame data before its events, on an external level
// unless one is given: for tests about anything but the level.
RecordPlan finishing_at(double time, std::string level = "Odd.lev", int events = 3);

void write_file(const std::string& path, const Bytes& bytes);

// The time text the reader writes for a finish at t.
std::string time_text(double t, bool three_digits);
