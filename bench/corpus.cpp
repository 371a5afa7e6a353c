#include "corpus.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "listing/listing.h"
#include "support/rec_writer.h"

namespace {

// splitmix64: the same sequence on every platform and library, which the
// standard distributions do not promise.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    int between(int lo, int hi) { return lo + static_cast<int>(next() % std::uint64_t(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }
};

RecordPlan random_record(Random& r, const std::string& level_name) {
    const std::int32_t frames = r.chance(90) ? r.between(300, 3600) : r.between(3601, 30000);
    // In the order gcc drew them as call arguments, so that the corpus stays as it was.
    const bool finished = r.chance(85);
    const int events = r.between(10, 400);
    // About 30 frames a second, 0.4368 rec units a second.
    return play(level_name, frames, events, frames / 30.0 * 0.4368, finished);
}

// v1: the same bytes, the times of the writing.
std::string stamp_text(const CorpusOptions& o, int version) {
    std::ostringstream s;
    s << "rec corpus v" << version << " files " << o.file_count << " seed " << o.seed;
    if (o.external_levels != CorpusOptions{}.external_levels) s << " levels " << o.external_levels;
    s << '\n';
    return s.str();
}

const char* const stamp_name = "corpus.stamp";

// From a sequence of their own, so that the bytes stay those of v1.
bool set_times(const std::string& dir, const CorpusOptions& options) {
    namespace fs = std::filesystem;
    Random r{options.seed ^ 0x7469'6d65'7321'0000u};
    std::error_code ec;
    for (int i = 0; i < options.file_count; ++i) {
        const auto offset = static_cast<std::int64_t>(r.next() % std::uint64_t(corpus_year_seconds));
        const std::chrono::sys_seconds when{std::chrono::seconds{corpus_year_start + offset}};
        fs::last_write_time(fs::path(dir) / corpus_file_name(i), std::chrono::file_clock::from_sys(when), ec);
        if (ec) return false;
    }
    return true;
}

bool write_stamp(const std::string& dir, const CorpusOptions& options) {
    std::ofstream out(std::filesystem::path(dir) / stamp_name);
    out << stamp_text(options, 2);
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string corpus_file_name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "r%05d.rec", i);
    return name;
}

bool ensure_corpus(const std::string& dir, const CorpusOptions& options) {
    namespace fs = std::filesystem;
    const fs::path stamp = fs::path(dir) / stamp_name;
    std::string have;
    {
        std::ifstream in(stamp);
        std::stringstream text;
        text << in.rdbuf();
        if (in) have = text.str();
    }
    if (have == stamp_text(options, 2)) return true;
    std::error_code ec;
    if (have == stamp_text(options, 1)) {
        fs::remove(stamp, ec);
        return set_times(dir, options) && write_stamp(dir, options);
    }
    fs::create_directories(dir, ec);
    fs::remove(stamp, ec);  // a half-written folder is never taken as complete
    // Files of an earlier, larger corpus would change what the pattern matches.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 10 && name[0] == 'r' && name.ends_with(".rec")) fs::remove(entry.path(), ec);
    }
    Random r{options.seed};
    for (int i = 0; i < options.file_count; ++i) {
        char level[16];
        if (r.chance(50))
            std::snprintf(level, sizeof level, "QWQUU0%02d.LEV", r.between(1, internal_level_count));
        else
            std::snprintf(level, sizeof level, "LEV%05d.LEV", r.between(0, options.external_levels - 1));
        RecordPlan first = random_record(r, level);
        Bytes bytes;
        if (r.chance(15)) {
            RecordPlan second = random_record(r, level);
            second.frame_count = first.frame_count;  // both players share the frames
            bytes = two_player(first, second);
        } else {
            bytes = single_player(first);
        }
        const std::string path = (fs::path(dir) / corpus_file_name(i)).string();
        write_file(path, bytes);
        if (fs::file_size(path, ec) != bytes.size() || ec) return false;
    }
    return set_times(dir, options) && write_stamp(dir, options);
}
