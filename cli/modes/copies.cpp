#include "cli/modes/copies.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>
#include <unordered_map>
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
    // A file listed twice (by two patterns that match it) is its own copy, which
    // no read need tell: each path is printed once.
    struct Listed {
        std::uint32_t pass;  // 0 where any pass's copy counts
        std::string path;
        std::uint32_t row;
        bool operator<(const Listed& other) const {
            return std::tie(pass, path, row) < std::tie(other.pass, other.path, other.row);
        }
    };
    std::vector<Listed> listed;
    for (std::size_t k = from; k < to; ++k) {
        const std::uint32_t i = alike[k].row;
        listed.push_back({within_pass_ ? rows_.pass(i) : 0, path(i), i});
    }
    std::sort(listed.begin(), listed.end());
    std::vector<Candidate> printed;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        if (k > 0 && listed[k].pass == listed[k - 1].pass && listed[k].path == listed[k - 1].path) {
            original[listed[k].row] = original[listed[k - 1].row];
            continue;
        }
        if (const std::optional<ContentPrint> print = content_print(listed[k].path.c_str()))
            printed.push_back({0, *print, listed[k].row});
    }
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
    // A path listed again follows its first listing to that one's original.
    for (const Listed& l : listed) original[l.row] = original[original[l.row]];
}

std::optional<std::string> CopiesMerged::finish(const PassesDone& done) {
    const std::size_t count = rows_.size();
    // Each run's original: itself, unless it is a copy.
    std::vector<std::uint32_t> original(count);
    std::iota(original.begin(), original.end(), std::uint32_t{0});
    // Candidates by a hash of their keys: a sort of 8-byte records, each row
    // read once (a few more alike by chance cost only a look at their keys).
    // A run of equal hashes then asks for its files' sizes where the pass did
    // not, and for a print of their bytes where those agree too: each file is
    // read whole at most once, however many are alike.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hashed(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Within a pass alone, the pass is a key too.
        const std::uint64_t pass = within_pass_ ? rows_.pass(i) : 0;
        const std::uint64_t hash = key_hash(rows_[i]) ^ (pass * 0x9e3779b97f4a7c15);
        hashed[i] = {static_cast<std::uint32_t>(hash ^ hash >> 32), static_cast<std::uint32_t>(i)};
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
    hashed = {};  // not held while the mode holds the rows
    // The earliest file time of each original that has a copy.
    std::unordered_map<std::uint32_t, std::int64_t> earliest;
    for (std::size_t i = 0; i < count; ++i) {
        if (original[i] == i) continue;
        const HeldRow copy = rows_[i], first = rows_[original[i]];
        if (!copy.facts_known || !first.facts_known) continue;
        const auto at = earliest.try_emplace(original[i], first.modified).first;
        at->second = std::min(at->second, copy.modified);
    }
    ListRow row;
    for (std::size_t i = 0; i < count; ++i) {
        // The mode may hold what it is handed: what it has is not held here too.
        rows_.release_before(i);
        rows_.get(i, row);
        const bool own_window = window_.holds(row);
        if (original[i] != i) {
            mode_->add_copy(row, rows_.pass(i), own_window);
            continue;
        }
        if (const auto at = earliest.find(static_cast<std::uint32_t>(i)); at != earliest.end())
            row.modified = at->second;
        mode_->add(row, rows_.pass(i), window_.holds(row));
    }
    return mode_->finish(done);
}
