#include "cli/modes/copies.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "filesys/positional_file.h"

namespace {

// The order of may_be_copies' keys; equal keys sort together, in pass order.
int compare_keys(const HeldRow& a, const HeldRow& b) {
    if (a.internal != b.internal) return a.internal < b.internal ? -1 : 1;
    if (a.internal == 0)
        if (const int names = std::strcmp(a.lev_file, b.lev_file); names != 0) return names;
    if (a.players != b.players) return a.players < b.players ? -1 : 1;
    if (a.finished != b.finished) return a.finished ? 1 : -1;
    // The finish event's time as its bits: equal runs have equal bits.
    std::uint64_t a_bits = 0, b_bits = 0;
    std::memcpy(&a_bits, &a.finish_time, sizeof a_bits);
    std::memcpy(&b_bits, &b.finish_time, sizeof b_bits);
    if (a_bits != b_bits) return a_bits < b_bits ? -1 : 1;
    if (a.facts_known && b.facts_known && a.size != b.size) return a.size < b.size ? -1 : 1;
    return a.facts_known == b.facts_known ? 0 : (a.facts_known ? 1 : -1);
}

}  // namespace

bool may_be_copies(const HeldRow& a, const HeldRow& b) { return compare_keys(a, b) == 0; }

namespace {

// FNV-1a over may_be_copies' keys: equal keys, equal hashes.
std::uint64_t key_hash(const HeldRow& row) {
    std::uint64_t hash = 0xcbf29ce484222325;
    const auto mix = [&hash](const void* bytes, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            hash ^= static_cast<const unsigned char*>(bytes)[k];
            hash *= 0x100000001b3;
        }
    };
    const std::int8_t fields[] = {row.internal, row.players, static_cast<std::int8_t>(row.finished),
                                  static_cast<std::int8_t>(row.facts_known)};
    mix(fields, sizeof fields);
    if (row.internal == 0) mix(row.lev_file, std::strlen(row.lev_file));
    mix(&row.finish_time, sizeof row.finish_time);
    if (row.facts_known) mix(&row.size, sizeof row.size);
    return hash;
}

}  // namespace

void CopiesMerged::add(const ListRow& row, std::uint32_t pass, bool) { rows_.add(row, pass); }

void CopiesMerged::mark_copies(std::vector<Candidate>& alike, std::size_t from, std::size_t to,
                               std::vector<std::uint32_t>& original) const {
    const auto path = [this](std::uint32_t i) { return outputs_.path(rows_.pass(i), rows_[i].rec_file); };
    std::vector<Candidate> printed;
    for (std::size_t k = from; k < to; ++k)
        if (const std::optional<ContentPrint> print = content_print(path(alike[k].row).c_str()))
            printed.push_back({alike[k].size, *print, alike[k].row});
    std::sort(printed.begin(), printed.end(), [](const Candidate& a, const Candidate& b) {
        return a.print.hash != b.print.hash ? a.print.hash < b.print.hash : a.row < b.row;
    });
    // Within equal prints, each file is a copy of the first before it (in
    // pass order) with its keys and bytes; the bytes are compared, not trusted
    // to the print.
    std::vector<std::uint32_t> originals;
    for (std::size_t k = 0; k < printed.size(); ++k) {
        if (k == 0 || !(printed[k].print == printed[k - 1].print)) originals.clear();
        const std::uint32_t i = printed[k].row;
        for (const std::uint32_t o : originals) {
            if ((!within_pass_ || rows_.pass(o) == rows_.pass(i)) && may_be_copies(rows_[o], rows_[i]) &&
                same_content(path(o).c_str(), path(i).c_str())) {
                original[i] = o;
                break;
            }
        }
        if (original[i] == i) originals.push_back(i);
    }
}

std::optional<std::string> CopiesMerged::finish(const PassesDone& done) {
    const std::size_t count = rows_.size();
    // Each run's original: itself, unless it is a copy.
    std::vector<std::uint32_t> original(count);
    for (std::size_t i = 0; i < count; ++i) original[i] = static_cast<std::uint32_t>(i);
    // Candidates by a hash of their keys: a sort of numbers, each row read
    // once. A run of equal hashes then asks for its files' sizes where the
    // pass did not, and for a print of their bytes where those agree too:
    // each file is read whole at most once, however many are alike.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> hashed(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Within a pass alone, the pass is a key too.
        const std::uint64_t pass = within_pass_ ? rows_.pass(i) : 0;
        hashed[i] = {key_hash(rows_[i]) ^ (pass * 0x9e3779b97f4a7c15), static_cast<std::uint32_t>(i)};
    }
    std::sort(hashed.begin(), hashed.end());
    std::vector<Candidate> alike;
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && hashed[end].first == hashed[start].first) ++end;
        alike.clear();
        for (std::size_t k = start; end - start > 1 && k < end; ++k) {
            const std::uint32_t i = hashed[k].second;
            const HeldRow row = rows_[i];
            const std::optional<std::int64_t> size =
                row.facts_known ? row.size : size_now(outputs_.path(rows_.pass(i), row.rec_file).c_str());
            if (size) alike.push_back({*size, {}, i});
        }
        start = end;
        std::sort(alike.begin(), alike.end(), [](const Candidate& a, const Candidate& b) {
            return a.size != b.size ? a.size < b.size : a.row < b.row;
        });
        for (std::size_t from = 0; from < alike.size();) {
            std::size_t to = from + 1;
            while (to < alike.size() && alike[to].size == alike[from].size) ++to;
            if (to - from > 1) mark_copies(alike, from, to, original);
            from = to;
        }
    }
    std::vector<std::int64_t> earliest(count);
    for (std::size_t i = 0; i < count; ++i) earliest[i] = rows_[i].modified;
    for (std::size_t i = 0; i < count; ++i) {
        const HeldRow row = rows_[i];
        if (original[i] != i && row.facts_known && rows_[original[i]].facts_known)
            earliest[original[i]] = std::min(earliest[original[i]], row.modified);
    }
    ListRow row;
    for (std::size_t i = 0; i < count; ++i) {
        rows_.get(i, row);
        const bool own_window = window_.holds(row);
        if (original[i] != i) {
            mode_->add_copy(row, rows_.pass(i), own_window);
            continue;
        }
        row.modified = earliest[i];
        mode_->add(row, rows_.pass(i), window_.holds(row));
    }
    return mode_->finish(done);
}
