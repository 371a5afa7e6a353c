#include "recfile/rec_summary.h"

#include <cmath>
#include <cstdio>

namespace {

// 1000 / 0.4368 and 100 / 0.4368: rec time units to thousandths and hundredths.
constexpr double thousandths_per_unit = 2289.3772893772893;
constexpr double hundredths_per_unit = 228.93772893772893;

bool is_finish_event(const RecEvent& e, double last_time) {
    return e.time == last_time && e.kind == 0 && e.extra_lo == 0 && e.extra_hi == 0;
}

// The game's own walk: a kind-4 event and the one before it are passed over,
// and the walk goes down to the first event unless a finish event stops it.
const RecEvent* find_finish_event(std::span<const RecEvent> e) {
    const auto count = static_cast<std::int64_t>(e.size());
    const double last_time = e[static_cast<std::size_t>(count - 1)].time;
    for (std::int64_t idx = count - 1; idx >= 0; --idx) {
        if (e[static_cast<std::size_t>(idx)].kind == 4) idx -= 2;
        if (idx >= 0 && is_finish_event(e[static_cast<std::size_t>(idx)], last_time))
            return &e[static_cast<std::size_t>(idx)];
    }
    return nullptr;
}

// Truncates toward zero as the x86 conversion does: NaN and anything beyond
// the 64-bit range give 0x8000000000000000.
std::int64_t truncate_to_i64(double product) {
    constexpr double two_to_63 = 9223372036854775808.0;
    if (!(std::fabs(product) < two_to_63)) return INT64_MIN;
    return static_cast<std::int64_t>(product);
}

}  // namespace

const RecEvent* finish_event(std::span<const RecEvent> player1, std::span<const RecEvent> player2) {
    if (player1.empty() && player2.empty()) return nullptr;
    if (player1.empty()) return find_finish_event(player2);
    if (player2.empty()) return find_finish_event(player1);
    const double t0 = player1.back().time;
    const double t1 = player2.back().time;
    if (t0 == t1) {
        const RecEvent* finish = find_finish_event(player1);
        return finish ? finish : find_finish_event(player2);
    }
    if (t0 > t1) return find_finish_event(player1);
    // Also where either time is NaN.
    return find_finish_event(player2);
}

std::int32_t time_product(double time, bool three_digits) {
    // The product is rounded to binary64 before truncation, never kept wider.
    volatile double product = time * (three_digits ? thousandths_per_unit : hundredths_per_unit);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncate_to_i64(product))));
}

SplitTime split_time(double time, bool three_digits) {
    return split_product(time_product(time, three_digits), three_digits);
}

SplitTime split_product(std::int32_t product, bool three_digits) {
    if (three_digits) return {product / 60000, (product / 1000) % 60, product % 1000};
    return {product / 6000, (product / 100) % 60, product % 100};
}

void format_time(char* text, SplitTime t, bool three_digits) {
    std::snprintf(text, time_text_capacity + 1, three_digits ? "%ld:%02ld.%03ld" : "%ld:%02ld.%02ld",
                  static_cast<long>(t.minutes), static_cast<long>(t.seconds), static_cast<long>(t.fraction));
}
