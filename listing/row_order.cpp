#include "listing/row_order.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "filesys/file_names.h"

namespace {

// A signed decimal of at most 10 digits at *p, which is moved past it.
bool take_number(const char*& p, std::int64_t& value) {
    const bool negative = *p == '-';
    if (negative) ++p;
    int digits = 0;
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == 10) return false;
        value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    return digits > 0;
}

int three_way(std::int64_t a, std::int64_t b) { return (a > b) - (a < b); }

int s_m_rank(const char* s) {
    if (std::strcmp(s, "s") == 0) return 0;
    if (std::strcmp(s, "m") == 0) return 1;
    return 2;
}

const char* column_text(const ListRow& row, SortColumn column) {
    switch (column) {
        case SortColumn::RecFile: return row.rec_file;
        case SortColumn::LevFile: return row.lev_file;
        case SortColumn::SM: return row.s_m;
        case SortColumn::Time: return row.time;
    }
    return row.rec_file;
}

}  // namespace

std::optional<std::int64_t> time_text_value(const char* text, bool three_digits) {
    // "%ld:%02ld.%02ld": each part carries the product's sign, so the parts
    // weighted back together give the product exactly.
    std::int64_t minutes, seconds, fraction;
    const char* p = text;
    if (!take_number(p, minutes) || *p++ != ':' || !take_number(p, seconds) || *p++ != '.' ||
        !take_number(p, fraction) || *p != '\0')
        return std::nullopt;
    return three_digits ? minutes * 60000 + seconds * 1000 + fraction
                        : minutes * 6000 + seconds * 100 + fraction;
}

std::optional<int> internal_level_number(const char* lev_text) {
    // As classify_level writes it: "internal %d" with 1 to internal_level_count.
    constexpr char prefix[] = "internal ";
    if (std::strncmp(lev_text, prefix, sizeof prefix - 1) != 0) return std::nullopt;
    const char* p = lev_text + sizeof prefix - 1;
    if (*p < '1' || *p > '9') return std::nullopt;
    int n = *p++ - '0';
    if (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
    if (*p != '\0' || n > internal_level_count) return std::nullopt;
    return n;
}

SortKey sort_key(SortColumn column, const char* text, bool three_digits) {
    SortKey key;
    key.text = text;
    switch (column) {
        case SortColumn::RecFile: break;
        case SortColumn::LevFile:
            if (const std::optional<int> n = internal_level_number(text))
                key.number = *n;
            else
                key.rank = 1;
            break;
        case SortColumn::SM: key.rank = s_m_rank(text); break;
        case SortColumn::Time:
            if (const std::optional<std::int64_t> value = time_text_value(text, three_digits))
                key.number = *value;
            else
                key.rank = 1;
            break;
    }
    return key;
}

int compare_keys(SortColumn column, const SortKey& a, const SortKey& b) {
    if (column == SortColumn::RecFile) return compare_names(a.text, b.text);
    if (a.rank != b.rank) return three_way(a.rank, b.rank);
    // Internal levels and finished times by number alone; the rest by bytes.
    const bool by_number = (column == SortColumn::LevFile || column == SortColumn::Time) && a.rank == 0;
    return by_number ? three_way(a.number, b.number) : std::strcmp(a.text, b.text);
}

int compare_texts(SortColumn column, const char* a, const char* b, bool three_digits) {
    return compare_keys(column, sort_key(column, a, three_digits), sort_key(column, b, three_digits));
}

std::vector<std::size_t> sorted_rows(const std::vector<ListRow>& rows, SortColumn column, bool reverse,
                                     bool three_digits) {
    ClickedOrder order;
    order.keys[0] = {column, reverse};
    order.count = 1;
    return sorted_rows(rows, order, three_digits);
}

void ClickedOrder::click(SortColumn column) {
    if (count > 0 && keys[0].column == column) {
        keys[0].descending = !keys[0].descending;
        return;
    }
    // An earlier click on the column decides no tie once it leads.
    int at = 0;
    while (at < count && keys[at].column != column) ++at;
    if (at == count && count < most) ++count;
    for (int i = std::min(at, count - 1); i > 0; --i) keys[i] = keys[i - 1];
    keys[0] = {column, false};
}

std::vector<std::size_t> sorted_rows(std::size_t count, const ClickedOrder& order, bool three_digits,
                                     const std::function<const char*(std::size_t, SortColumn)>& text_of) {
    std::vector<std::size_t> indexes(count);
    for (std::size_t i = 0; i < count; ++i) indexes[i] = i;
    const auto columns = static_cast<std::size_t>(order.count);
    // Each row's keys made once, not at every comparison: row i's key for
    // order.keys[k] at i * columns + k.
    std::vector<SortKey> keys(count * columns);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t k = 0; k < columns; ++k)
            keys[i * columns + k] =
                sort_key(order.keys[k].column, text_of(i, order.keys[k].column), three_digits);
    std::stable_sort(indexes.begin(), indexes.end(), [&](std::size_t i, std::size_t j) {
        for (std::size_t k = 0; k < columns; ++k) {
            const int c = compare_keys(order.keys[k].column, keys[i * columns + k], keys[j * columns + k]);
            if (c != 0) return order.keys[k].descending ? c > 0 : c < 0;
        }
        return false;
    });
    return indexes;
}

std::vector<std::size_t> sorted_rows(const std::vector<ListRow>& rows, const ClickedOrder& order,
                                     bool three_digits) {
    return sorted_rows(rows.size(), order, three_digits,
                       [&rows](std::size_t i, SortColumn column) { return column_text(rows[i], column); });
}

std::vector<LevelGroup> level_groups(std::size_t count,
                                     const std::function<const char*(std::size_t, SortColumn)>& text_of,
                                     bool three_digits, std::vector<std::size_t>* row_groups) {
    // Rows share a group exactly when their lev and s/m texts are equal (the
    // keys below tell no two texts apart as equal): one pass counts the
    // groups, then the few groups are sorted, not the many rows.
    struct Counted {
        LevelGroup group;
        std::int64_t best_value = 0;  // once group.best is set
        SortKey level, s_m;
        std::size_t found = 0;  // its place in the order found
    };
    std::vector<Counted> counted;
    if (row_groups) row_groups->resize(count);
    std::unordered_map<std::string, std::size_t> by_texts;
    std::string texts;  // the lookup's key, reused
    for (std::size_t i = 0; i < count; ++i) {
        const char* lev = text_of(i, SortColumn::LevFile);
        const char* s_m = text_of(i, SortColumn::SM);
        texts.assign(lev).push_back('\0');
        texts.append(s_m);
        const auto found = by_texts.try_emplace(texts, counted.size());
        if (found.second) {
            counted.push_back({{},
                               0,
                               sort_key(SortColumn::LevFile, lev, three_digits),
                               sort_key(SortColumn::SM, s_m, three_digits),
                               counted.size()});
            counted.back().group.first = i;
        }
        if (row_groups) (*row_groups)[i] = found.first->second;
        Counted& c = counted[found.first->second];
        ++c.group.runs;
        const std::optional<std::int64_t> value = time_text_value(text_of(i, SortColumn::Time), three_digits);
        if (!value) continue;
        ++c.group.finished;
        // The earliest of the lowest: a later equal time is no better.
        if (!c.group.best || *value < c.best_value) {
            c.best_value = *value;
            c.group.best = i;
        }
    }
    std::sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) {
        const int by_level = compare_keys(SortColumn::LevFile, a.level, b.level);
        return by_level != 0 ? by_level < 0 : compare_keys(SortColumn::SM, a.s_m, b.s_m) < 0;
    });
    std::vector<LevelGroup> groups;
    groups.reserve(counted.size());
    std::vector<std::size_t> place(counted.size());  // by the order found
    for (const Counted& c : counted) {
        place[c.found] = groups.size();
        groups.push_back(c.group);
    }
    if (row_groups)
        for (std::size_t& g : *row_groups) g = place[g];
    return groups;
}

std::vector<LevelGroup> level_groups(const std::vector<ListRow>& rows, bool three_digits) {
    return level_groups(
        rows.size(), [&rows](std::size_t i, SortColumn column) { return column_text(rows[i], column); },
        three_digits);
}

std::vector<std::size_t> best_per_level(const std::vector<ListRow>& rows, bool three_digits) {
    std::vector<std::size_t> best;
    for (const LevelGroup& group : level_groups(rows, three_digits))
        if (group.best) best.push_back(*group.best);
    return best;
}
