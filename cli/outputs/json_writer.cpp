/*
 * Appends JSON tokens to the caller's string as the calls come, keeping only a stack of the open
 * objects and arrays. Each value first goes through member, which writes the comma, line break and
 * key that its place calls for. Calls must nest: close pops what open pushed, so it needs an open
 * container.
 */
#include "cli/outputs/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

void JsonWriter::member(const char* key) {
    // The stack is empty at the top level, where a value gets neither comma nor line break.
    if (!empty_.empty()) {
        if (!empty_.back()) out_ += ',';
        empty_.back() = false;
        if (indent_ > 0) {
            out_ += '\n';
            out_.append(empty_.size() * static_cast<std::size_t>(indent_), ' ');
        }
    }
    if (!key) return;
    quoted(key);
    out_ += indent_ > 0 ? ": " : ":";
}

void JsonWriter::open(const char* key, char bracket) {
    member(key);
    out_ += bracket;
    empty_.push_back(true);
}

void JsonWriter::close(char bracket) {
    // Read before the pop; the indent is taken after it, so the bracket lines up with the line
    // that opened the container.
    const bool empty = empty_.back();
    empty_.pop_back();
    if (!empty && indent_ > 0) {
        out_ += '\n';
        out_.append(empty_.size() * static_cast<std::size_t>(indent_), ' ');
    }
    out_ += bracket;
}

void JsonWriter::text(const char* key, std::string_view utf8) {
    member(key);
    quoted(utf8);
}

void JsonWriter::number(const char* key, std::int64_t value) {
    member(key);
    char digits[24];
    // An int64 takes at most 20 characters, sign included, and to_chars adds no null.
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Through nlohmann, whose shortest form of a double is not the standard library's.
void JsonWriter::number(const char* key, double value) {
    member(key);
    out_ += nlohmann::json(value).dump();
}

void JsonWriter::boolean(const char* key, bool value) {
    member(key);
    out_ += value ? "true" : "false";
}

void JsonWriter::null(const char* key) {
    member(key);
    out_ += "null";
}

void JsonWriter::quoted(std::string_view utf8) {
    out_ += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                // The cast keeps UTF-8 bytes, negative where char is signed, from passing as
                // control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out_ += escape;
                } else {
                    out_ += c;
                }
        }
    }
    out_ += '"';
}
