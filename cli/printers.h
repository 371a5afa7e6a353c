// cli/printers: the listing's output formats, a printer each, that write the
// rows to a stream as they are given.
#pragma once

#include <cstdio>
#include <memory>

#include "listing/listing.h"

enum class Format : int { Text, Csv, Json };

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
    virtual void print(const ListRow& row) = 0;
    virtual void end() {}
};

// text: each row as its stat.txt line ending in LF; csv: a header and RFC 4180
// lines; json: one array of objects, the texts and the same facts typed.
std::unique_ptr<RowPrinter> make_printer(Format format, Output& out);
