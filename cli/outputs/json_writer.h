// cli/outputs/json_writer: the command line's one way to JSON. Written directly, byte
// for byte as nlohmann's dump() writes the same document (compact, or with
// each member on a line of its own), without building one: a listing's JSON
// is a hundred thousand rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
