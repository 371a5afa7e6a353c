#include "listing/text_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* report_name = "stat.txt";
constexpr int padded_width = 14;

char* put_padded(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    out = std::copy_n(text, n, out);  // no NUL: the next text follows
    for (std::size_t i = n; i < padded_width; ++i) *out++ = ' ';
    return out;
}

}  // namespace

void format_report_line(char* line, const ListRow& row) {
    char* out = put_padded(line, row.rec_file);
    out = put_padded(out, row.lev_file);
    std::snprintf(out, static_cast<std::size_t>(line + report_line_capacity + 1 - out), "%s   %s", row.s_m,
                  row.time);
}

void TextReport::open() {
    succeeded_ = false;
    file_.open(report_name);
}

void TextReport::write_row(const ListRow& row) {
    char line[report_line_capacity + 3];
    format_report_line(line, row);
    std::strcat(line, "\r\n");
    file_.write(line, std::strlen(line));
}

void TextReport::close() { succeeded_ = file_.commit(); }

void TextReport::describe_failure(char* text, std::size_t size) const {
    file_.describe_failure(text, size, report_name, "the report");
}

void describe_unlisted_folder(char* text, std::size_t size, const char* folder, SystemError why) {
    char reason[256];
    system_error_text(why, reason, sizeof reason - 1);
    std::snprintf(text, size, "stat.txt was left as it was. The folder %s could not be read: %s.",
                  *folder ? folder : ".", reason);
}
