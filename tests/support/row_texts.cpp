/*
 * Turns the texts a list row shows back into the row's fields, and orders such rows by the same
 * keys the list uses. row_of_texts reads the level and time through the two parsers, and
 * compare_texts builds a row from each text that way before it compares their sort keys. Text a
 * parser refuses is no error: it stays a level's file name, or makes the row unfinished.
 */
#include "support/row_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A signed decimal of at most 10 digits at *p, which is moved past it.
bool take_number(const char*& p, std::int64_t& value) {
    const bool negative = *p == '-';
    if (negative) ++p;
    int digits = 0;
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        // Refusing the eleventh digit keeps value below 10^10, far from overflowing 64 bits.
        if (digits == 10) return false;
        value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    // An empty part or a lone minus sign has no digits and fails.
    return digits > 0;
}

}  // namespace

std::optional<std::int64_t> time_text_value(const char* text, bool three_digits) {
    // Each part carries the product's sign, so the parts weighted back
    // together give the product exactly.
    std::int64_t minutes, seconds, fraction;
    const char* p = text;
    // The first mismatch ends the chain, so nothing behind the terminating NUL is read.
    if (!take_number(p, minutes) || *p++ != ':' || !take_number(p, seconds) || *p++ != '.' ||
        !take_number(p, fraction) || *p != '\0')
        return std::nullopt;
    // The fraction counts as a whole number, not by its digits' places: "0:27.47" gives 2747, but
    // "0:1.5" gives 105.
    return three_digits ? minutes * 60000 + seconds * 1000 + fraction
                        : minutes * 6000 + seconds * 100 + fraction;
}

std::optional<int> internal_level_number(const char* lev_text) {
    constexpr char prefix[] = "internal ";
    if (std::strncmp(lev_text, prefix, sizeof prefix - 1) != 0) return std::nullopt;
    const char* p = lev_text + sizeof prefix - 1;
    // A leading zero is refused, so "internal 0" and "internal 07" are taken as file names; a
    // third digit fails the end check below.
    if (*p < '1' || *p > '9') return std::nullopt;
    int n = *p++ - '0';
    if (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
    if (*p != '\0' || n > internal_level_count) return std::nullopt;
    return n;
}

ListRow row_of_texts(const char* rec, const char* lev, const char* s_m, const char* time, bool three_digits) {
    ListRow r;
    std::snprintf(r.rec_file, sizeof r.rec_file, "%s", rec);
    const std::optional<int> internal = internal_level_number(lev);
    // An internal level is held by its number alone, with lev_file empty; any other level has
    // internal 0 and its text here.
    std::snprintf(r.lev_file, sizeof r.lev_file, "%s", internal ? "" : lev);
    r.internal = static_cast<std::int8_t>(internal.value_or(0));
    r.players = static_cast<std::int8_t>(std::strcmp(s_m, "m") == 0 ? 2 : 1);
    const std::optional<std::int64_t> value = time_text_value(time, three_digits);
    r.finished = value.has_value();
    r.three_digits = three_digits;
    r.time = static_cast<std::int32_t>(value.value_or(0));
    // A finish event's time that the shown time is made from: the middle of
    // its hundredth (thousandth), which truncates to it.
    if (r.finished) {
        const double units_per_step = 0.4368 / (three_digits ? 1000 : 100);
        // The half step points away from zero because truncation goes towards it: 2747 gives
        // 2747.5 * 0.004368 = 12.00108, and -228 uses -228.5.
        r.finish_time = (r.time + (r.time < 0 ? -0.5 : 0.5)) * units_per_step;
        // Stops the program rather than let a test go on with a finish_time and a time that
        // disagree.
        if (time_product(r.finish_time, three_digits) != r.time) std::abort();
    }
    return r;
}

int compare_texts(SortColumn column, const char* a, const char* b, bool three_digits) {
    // Each text in the column it is of, the others alike.
    const auto keys = [&](const char* text) {
        const char* rec = column == SortColumn::RecFile ? text : "";
        const char* lev = column == SortColumn::LevFile ? text : "";
        const char* s_m = column == SortColumn::SM ? text : "s";
        const char* time = column == SortColumn::Time ? text : "not finished";
        return row_of_texts(rec, lev, s_m, time, three_digits);
    };
    const ListRow x = keys(a), y = keys(b);
    return compare_keys(column, sort_key(column, row_keys(x)), sort_key(column, row_keys(y)));
}

// Wraps the column in a one-key order, so both overloads sort by the same path.
std::vector<std::size_t> sorted_rows(const std::vector<ListRow>& rows, SortColumn column, bool reverse) {
    ClickedOrder order;
    order.keys[0] = {column, reverse};
    order.count = 1;
    return sorted_rows(rows, order);
}

std::vector<std::size_t> sorted_rows(const std::vector<ListRow>& rows, const ClickedOrder& order) {
    return sorted_rows(rows.size(), order, [&rows](std::size_t i) { return row_keys(rows[i]); });
}
