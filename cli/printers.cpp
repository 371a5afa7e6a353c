/*
 * Writes rows in one of four formats through an Output, which remembers the first write error so
 * that printers need not check each call. make_printer picks the RowPrinter; begin, print for each
 * row and end are then called in that order. The text, CSV and JSON printers write each row as it
 * comes, while the table printer holds all rows until end, because its column widths depend on
 * every one of them.
 */
#include "cli/printers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "filesys/file_names.h"
#include "listing/row_order.h"
#include "listing/text_report.h"

void Output::put(const char* text) {
    // Only the first error is kept, since later ones may just follow from it. EIO stands in when
    // errno says nothing, so a failure never looks like the 0 of success.
    if (std::fputs(text, file) == EOF && error == 0) error = errno != 0 ? errno : EIO;
}

void Output::put(char c) {
    if (std::fputc(c, file) == EOF && error == 0) error = errno != 0 ? errno : EIO;
}

bool Output::flush() {
    // Buffered text may fail only now, so the result is not final before this call. ferror then
    // catches a failure the stream has noted but no call here has recorded.
    if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (std::ferror(file) && error == 0) error = EIO;
    return error == 0;
}

std::string csv_field(const char* s) {
    // A field without a comma, quote or line break goes out bare. Otherwise it is quoted and each
    // inner quote doubled, so a"b becomes "a""b".
    if (!std::strpbrk(s, ",\"\r\n")) return s;
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"') out += '"';
        out += *s;
    }
    return out + '"';
}

void format_utc(std::int64_t seconds, char* text) {
    // Days to a civil date, proleptic Gregorian, for any day count.
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    // days was rounded down, not towards zero, so in_day lies in 0 to 86399 for times before 1970
    // too: -1 second is day -1 and second 86399, which reads 1969-12-31T23:59:59Z.
    const std::int64_t in_day = seconds - days * 86400;
    // Counts days from 0000-03-01 instead. With years that begin in March, the leap day is the
    // last day of its year and shifts no month after it.
    const std::int64_t z = days + 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats. It too is rounded
    // down, so day_of_era is never negative.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // mp counts months from March: 0 is March, 9 December, 10 January and 11 February. The last
    // two belong to the next civil year, hence the 1 added to year below.
    const std::int64_t mp = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    // Years past 9999 do not fit; the clamp keeps the text's shape.
    const auto two = [](std::int64_t n) { return static_cast<int>(n); };
    char wide[64];
    std::snprintf(wide, sizeof wide, "%04d-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<int>(std::clamp<std::int64_t>(year, 0, 9999)), two(month), two(day),
                  two(in_day / 3600), two(in_day / 60 % 60), two(in_day % 60));
    // text must have room for utc_text_room characters, the closing NUL included.
    std::memcpy(text, wide, utc_text_room - 1);
    text[utc_text_room - 1] = '\0';
}

namespace {

class TextPrinter final : public RowPrinter {
public:
    explicit TextPrinter(Output& out) : out_(out) {}

    void print(const ListRow& row, const char*) override {
        // The extra character is for the closing NUL.
        char line[report_line_capacity + 1];
        format_report_line(line, row);
        out_.put(line);
        out_.put('\n');
    }

private:
    Output& out_;
};

class CsvPrinter final : public RowPrinter {
public:
    explicit CsvPrinter(Output& out) : out_(out) {}

    void begin() override { out_.put("rec file,lev file,s/m,time,path,modified,size\r\n"); }

    void print(const ListRow& row, const char* folder) override {
        // folder and file name are joined as they are, so folder has to bring its own separator.
        // Names keep their bytes here, while the JSON and table printers convert them to UTF-8.
        std::string line = csv_field(row.rec_file) + ',' + csv_field(row.lev_file) + ',' +
                           csv_field(row.s_m) + ',' + csv_field(row.time) + ',' +
                           csv_field((std::string(folder) + row.rec_file).c_str()) + ',';
        if (row.facts_known) {
            char modified[utc_text_room];
            format_utc(row.modified, modified);
            line += std::string(modified) + ',' + std::to_string(row.size);
        } else {
            // The path already ended with a comma, so one more leaves modified and size empty and
            // the row still has seven fields.
            line += ',';
        }
        out_.put((line + "\r\n").c_str());
    }

private:
    Output& out_;
};

// The four texts as shown, then the same facts typed, then the file's.
nlohmann::ordered_json json_row(const ListRow& row, const char* folder) {
    // ordered_json keeps the keys in the order they are added. The names are converted first
    // because dump throws on text that is not valid UTF-8.
    nlohmann::ordered_json object = {{"rec_file", name_to_utf8(row.rec_file)},
                                     {"lev_file", name_to_utf8(row.lev_file)},
                                     {"s_m", row.s_m},
                                     {"time", row.time},
                                     {"players", std::strcmp(row.s_m, "m") == 0 ? 2 : 1}};
    const std::optional<int> level = internal_level_number(row.lev_file);
    object["internal_level"] = level ? nlohmann::ordered_json(*level) : nullptr;
    object["finished"] = row.finished;
    // JSON has no infinity or NaN, so such a time becomes null, as does the time of an unfinished
    // run.
    object["time_units"] =
        row.finished && std::isfinite(row.finish_time) ? nlohmann::ordered_json(row.finish_time) : nullptr;
    object["time_ms"] = row.finished ? nlohmann::ordered_json(time_product(row.finish_time, true)) : nullptr;
    object["time_cs"] = row.finished ? nlohmann::ordered_json(time_product(row.finish_time, false)) : nullptr;
    object["path"] = name_to_utf8((std::string(folder) + row.rec_file).c_str());
    char modified[utc_text_room];
    format_utc(row.modified, modified);
    object["modified"] = row.facts_known ? nlohmann::ordered_json(modified) : nullptr;
    object["size"] = row.facts_known ? nlohmann::ordered_json(row.size) : nullptr;
    return object;
}

// One object a line, so that the array can be printed row by row.
class JsonPrinter final : public RowPrinter {
public:
    explicit JsonPrinter(Output& out) : out_(out) {}

    void print(const ListRow& row, const char* folder) override {
        // The separator goes before each object, not after it, so the last one has no trailing
        // comma. end must follow to close the array, and without rows it puts an empty one.
        out_.put(any_ ? ",\n  " : "[\n  ");
        out_.put(json_row(row, folder).dump().c_str());
        any_ = true;
    }

    void end() override { out_.put(any_ ? "\n]\n" : "[]\n"); }

private:
    Output& out_;
    bool any_ = false;
};

// Columns a terminal gives a code point: none for a combining mark, two for
// the wide East Asian characters and emoji, one for the rest.
int columns_of(char32_t c) {
    if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F)) return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The width of valid UTF-8 text as a terminal shows it, not its bytes.
std::size_t shown_width(const std::string& utf8) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length, and the shift drops its marker bits: C3 A9 has length 2,
        // keeps 3 from the lead and gives 3 * 64 + 0x29 = 0xE9, one column wide.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        width += static_cast<std::size_t>(columns_of(c));
        i += length;
    }
    return width;
}

// For people: the texts as UTF-8, each column as wide as its widest value,
// so that a long name never runs into the next column.
class TablePrinter final : public RowPrinter {
public:
    explicit TablePrinter(Output& out) : out_(out) {
        // The header is an ordinary row, so its titles count towards the widths too.
        rows_.push_back({"rec file", "lev file", "s/m", "time"});
    }

    void print(const ListRow& row, const char*) override {
        rows_.push_back({name_to_utf8(row.rec_file), name_to_utf8(row.lev_file), row.s_m, row.time});
    }

    void end() override {
        std::size_t widths[columns] = {};
        for (const auto& row : rows_)
            for (std::size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], shown_width(row[c]));
        for (const auto& row : rows_) {
            std::string line;
            for (std::size_t c = 0; c < columns; ++c) {
                line += row[c];
                // Padding fills up to the widest value plus two spaces: a value 5 wide in a column
                // of 8 gets 5 spaces. The last column gets none, so lines have no trailing blanks.
                if (c + 1 < columns) line.append(widths[c] - shown_width(row[c]) + 2, ' ');
            }
            out_.put((line + '\n').c_str());
        }
        rows_.clear();
    }

private:
    static constexpr std::size_t columns = 4;
    Output& out_;
    std::vector<std::array<std::string, columns>> rows_;  // the header first
};

}  // namespace

// The printer keeps a reference to out, so out must outlive it.
std::unique_ptr<RowPrinter> make_printer(Format format, Output& out) {
    switch (format) {
        case Format::Csv: return std::make_unique<CsvPrinter>(out);
        case Format::Json: return std::make_unique<JsonPrinter>(out);
        case Format::Table: return std::make_unique<TablePrinter>(out);
        case Format::Text: break;
    }
    return std::make_unique<TextPrinter>(out);
}
