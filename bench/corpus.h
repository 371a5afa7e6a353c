// bench: benchmarks of the reader and the listing pass against the floor of
// system calls they cannot avoid, and the writer of their corpus of rec files.
// Run by scripts/bench, never by the tests. This header: the corpus.
#pragma once

#include <cstdint>
#include <string>

struct CorpusOptions {
    int file_count = 10000;  // at most max_corpus_files
    std::uint64_t seed = 1;
    // The external levels' names are drawn from this many: a player's year
    // of runs goes back to far fewer levels than the default's.
    int external_levels = 100000;
};

// The names have five digits.
constexpr int max_corpus_files = 100000;

// The year the files' modification times are spread over: 2025 (UTC).
constexpr std::int64_t corpus_year_start = 1735689600;
constexpr std::int64_t corpus_year_seconds = 365 * 86400;

// Fills dir with rec files named r00000.rec, r00001.rec, ... shaped like real
// play: mostly single-player, mostly 300 to 3,600 frames with a tail to 30,000,
// tens to hundreds of events, about half internal levels, most finished; each
// modified at a time of its own in corpus_year, in no order of the names.
// The same options give the same bytes and times; a folder already complete
// for these options is left as it is, and one written before the files had
// their times only gets the times. False when a file could not be written.
bool ensure_corpus(const std::string& dir, const CorpusOptions& options);

// Name of the i-th corpus file, without directory.
std::string corpus_file_name(int i);
