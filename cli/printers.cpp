#include "cli/printers.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "filesys/file_names.h"
#include "listing/row_order.h"
#include "listing/text_report.h"

namespace {

class TextPrinter final : public RowPrinter {
public:
    explicit TextPrinter(std::FILE* out) : out_(out) {}

    void print(const ListRow& row) override {
        char line[report_line_capacity + 1];
        format_report_line(line, row);
        std::fputs(line, out_);
        std::fputc('\n', out_);
    }

private:
    std::FILE* out_;
};

// RFC 4180: quoted when it holds a comma, a quote or a line break.
std::string csv_field(const char* s) {
    if (!std::strpbrk(s, ",\"\r\n")) return s;
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"') out += '"';
        out += *s;
    }
    return out + '"';
}

class CsvPrinter final : public RowPrinter {
public:
    explicit CsvPrinter(std::FILE* out) : out_(out) {}

    void begin() override { std::fputs("rec file,lev file,s/m,time\r\n", out_); }

    void print(const ListRow& row) override {
        std::fputs((csv_field(row.rec_file) + ',' + csv_field(row.lev_file) + ',' + csv_field(row.s_m) + ',' +
                    csv_field(row.time) + "\r\n")
                       .c_str(),
                   out_);
    }

private:
    std::FILE* out_;
};

// The four texts as shown, then the same facts typed.
nlohmann::ordered_json json_row(const ListRow& row) {
    nlohmann::ordered_json object = {{"rec_file", name_to_utf8(row.rec_file)},
                                     {"lev_file", name_to_utf8(row.lev_file)},
                                     {"s_m", row.s_m},
                                     {"time", row.time},
                                     {"players", std::strcmp(row.s_m, "m") == 0 ? 2 : 1}};
    const std::optional<int> level = internal_level_number(row.lev_file);
    object["internal_level"] = level ? nlohmann::ordered_json(*level) : nullptr;
    object["finished"] = row.finished;
    object["time_units"] =
        row.finished && std::isfinite(row.finish_time) ? nlohmann::ordered_json(row.finish_time) : nullptr;
    object["time_ms"] = row.finished ? nlohmann::ordered_json(time_product(row.finish_time, true)) : nullptr;
    object["time_cs"] = row.finished ? nlohmann::ordered_json(time_product(row.finish_time, false)) : nullptr;
    return object;
}

// One object a line, so that the array can be printed row by row.
class JsonPrinter final : public RowPrinter {
public:
    explicit JsonPrinter(std::FILE* out) : out_(out) {}

    void print(const ListRow& row) override {
        std::fputs(any_ ? ",\n  " : "[\n  ", out_);
        std::fputs(json_row(row).dump().c_str(), out_);
        any_ = true;
    }

    void end() override { std::fputs(any_ ? "\n]\n" : "[]\n", out_); }

private:
    std::FILE* out_;
    bool any_ = false;
};

}  // namespace

std::unique_ptr<RowPrinter> make_printer(Format format, std::FILE* out) {
    switch (format) {
        case Format::Csv: return std::make_unique<CsvPrinter>(out);
        case Format::Json: return std::make_unique<JsonPrinter>(out);
        case Format::Text: break;
    }
    return std::make_unique<TextPrinter>(out);
}
