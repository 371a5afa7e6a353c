// cli/outputs/output: where the command line prints, in which format, and the
// few texts every output shares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class Format : int { Text, Csv, Json, Table, Tsv };

// Where a printer writes: a stream, and why its first write failed (errno; 0
// while none has). On a terminal, names are shown with their controls
// escaped (shown_text); elsewhere as their bytes.
struct Output {
    std::FILE* file;
    int error = 0;
    bool terminal = false;

    void put(const char* text);
    void put(char c);
    void put(const std::string& text) { put(text.c_str()); }
    // Flushes; true when every write so far succeeded.
    bool flush();
};

// The words of text, each on the line it fits on within width columns, the
// lines after the first indented; the first begins at column used. A word
// longer than a line stands on a line of its own. No LF at the end.
std::string wrapped(const std::string& text, std::size_t used, std::size_t indent, std::size_t width);

// "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970-01-01 UTC.
std::string utc_text(std::int64_t seconds);
