// cli/outputs/json_writer: the command line's one way to JSON. Written directly, byte
// for byte as nlohmann's dump() writes the same document (compact, or with
// each member on a line of its own), without building one: a listing's JSON
// is a hundred thousand rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/list_row.h"

class JsonWriter {
public:
    // indent 0: all on one line, as dump(); n: as dump(n).
    explicit JsonWriter(std::string& out, int indent = 0) : out_(out), indent_(indent) {}

    // key names the member inside an object; null inside an array or at the top.
    void begin_object(const char* key = nullptr) { open(key, '{'); }
    void end_object() { close('}'); }
    void begin_array(const char* key = nullptr) { open(key, '['); }
    void end_array() { close(']'); }
    void text(const char* key, std::string_view utf8);
    void number(const char* key, std::int64_t value);
    void number(const char* key, double value);
    // value, or null where there is none.
    void number_or_null(const char* key, const std::optional<std::int64_t>& value);
    void boolean(const char* key, bool value);
    void null(const char* key);

private:
    void member(const char* key);  // the separator, the line break and the key before a value
    void open(const char* key, char bracket);
    void close(char bracket);
    void quoted(std::string_view utf8);

    std::string& out_;
    int indent_;
    std::vector<bool> empty_;  // of each open object or array, innermost last
};

// prefix + "time_units" (the finish event's time in the rec file's units;
// null where not finite), "time_ms" and "time_cs" (the truncated thousandths
// and hundredths the time texts are made from): all null without a finished
// row. The rows and the summary's best runs write them alike.
void time_fields(JsonWriter& json, const std::string& prefix, const ListRow* row);

// "internal_level": the internal level's number, or null for an external level.
void internal_level_field(JsonWriter& json, int internal);
