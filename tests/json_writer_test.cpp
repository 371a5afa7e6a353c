#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/outputs/json_writer.h"

namespace {

// One document of every shape: nested objects and arrays, empty ones,
// every kind of value, and texts that need escapes.
void write_document(JsonWriter& json) {
    json.begin_object();
    json.text("text", "q\"b\\s/\x01\x08\x09\x0a\x0c\x0d\x1f\x7f \xe8\xb7\x91");
    json.number("int", std::int64_t{-9007199254740993});
    json.number("real", 0.1 + 0.2);
    json.number("big", 1e300);
    json.number("whole", 26.0);
    json.boolean("yes", true);
    json.null("none");
    json.begin_array("empty array");
    json.end_array();
    json.begin_object("empty object");
    json.end_object();
    json.begin_array("levels");
    for (int i = 0; i < 2; ++i) {
        json.begin_object();
        json.number("n", std::int64_t{i});
        json.begin_array("missing");
        json.number(nullptr, std::int64_t{1});
        json.number(nullptr, std::int64_t{55});
        json.end_array();
        json.end_object();
    }
    json.end_array();
    json.end_object();
}

nlohmann::ordered_json the_document() {
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    for (int i = 0; i < 2; ++i) levels.push_back({{"n", i}, {"missing", {1, 55}}});
    return {{"text", "q\"b\\s/\x01\x08\x09\x0a\x0c\x0d\x1f\x7f \xe8\xb7\x91"},
            {"int", std::int64_t{-9007199254740993}},
            {"real", 0.1 + 0.2},
            {"big", 1e300},
            {"whole", 26.0},
            {"yes", true},
            {"none", nullptr},
            {"empty array", nlohmann::ordered_json::array()},
            {"empty object", nlohmann::ordered_json::object()},
            {"levels", levels}};
}

// Compact for the rows, indented for the summary: byte for byte what
// nlohmann writes of the same document either way.
TEST(JsonWriter, WritesWhatNlohmannDumpsOfTheSameDocument) {
    for (const int indent : {0, 2, 4}) {
        SCOPED_TRACE(indent);
        std::string written;
        JsonWriter json(written, indent);
        write_document(json);
        EXPECT_EQ(written, indent == 0 ? the_document().dump() : the_document().dump(indent));
    }
}

}  // namespace
