#include "cli/printers.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "filesys/file_names.h"
#include "listing/row_order.h"
#include "listing/text_report.h"

void Output::put(const char* text) {
    if (std::fputs(text, file) == EOF && error == 0) error = errno != 0 ? errno : EIO;
}

void Output::put(char c) {
    if (std::fputc(c, file) == EOF && error == 0) error = errno != 0 ? errno : EIO;
}

bool Output::flush() {
    if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (std::ferror(file) && error == 0) error = EIO;
    return error == 0;
}

namespace {

class TextPrinter final : public RowPrinter {
public:
    explicit TextPrinter(Output& out) : out_(out) {}

    void print(const ListRow& row) override {
        char line[report_line_capacity + 1];
        format_report_line(line, row);
        out_.put(line);
        out_.put('\n');
    }

private:
    Output& out_;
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
    explicit CsvPrinter(Output& out) : out_(out) {}

    void begin() override { out_.put("rec file,lev file,s/m,time\r\n"); }

    void print(const ListRow& row) override {
        out_.put((csv_field(row.rec_file) + ',' + csv_field(row.lev_file) + ',' + csv_field(row.s_m) + ',' +
                  csv_field(row.time) + "\r\n")
                     .c_str());
    }

private:
    Output& out_;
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
    explicit JsonPrinter(Output& out) : out_(out) {}

    void print(const ListRow& row) override {
        out_.put(any_ ? ",\n  " : "[\n  ");
        out_.put(json_row(row).dump().c_str());
        any_ = true;
    }

    void end() override { out_.put(any_ ? "\n]\n" : "[]\n"); }

private:
    Output& out_;
    bool any_ = false;
};

}  // namespace

std::unique_ptr<RowPrinter> make_printer(Format format, Output& out) {
    switch (format) {
        case Format::Csv: return std::make_unique<CsvPrinter>(out);
        case Format::Json: return std::make_unique<JsonPrinter>(out);
        case Format::Text: break;
    }
    return std::make_unique<TextPrinter>(out);
}
