// cli/printers: the listing's output formats, a printer each, that write the
// rows to a stream as they are given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "listing/listing.h"

enum class Format : int { Text, Csv, Json, Table };

// Where a printer writes: a stream, and why its first write failed (errno; 0
// while none has).
struct Output {
    std::FILE* file;
    int error = 0;

    void put(const char* text);
    void put(char c);
    // Flushes; true when every write so far succeeded.
    bool flush();
};

class RowPrinter {
public:
    virtual ~RowPrinter() = default;
    virtual void begin() {}
    // folder: the pattern's folder part, as read, that row's file was found in.
    virtual void print(const ListRow& row, const char* folder) = 0;
    virtual void end() {}
};

// text: each row as its stat.txt line ending in LF; csv: a header and RFC 4180
// lines; json: one array of objects, the texts and the same facts typed. csv
// and json also give each file's path, modification time and size, as the
// read found them (ListOptions::file_facts); table: a header
// and the four columns aligned to their widest value, printed at the end.
std::unique_ptr<RowPrinter> make_printer(Format format, Output& out);

// RFC 4180: s as it is, or quoted when it holds a comma, a quote or a line break.
std::string csv_field(const char* s);

// "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970-01-01 UTC, into text (21 bytes).
constexpr int utc_text_room = 21;
void format_utc(std::int64_t seconds, char* text);
