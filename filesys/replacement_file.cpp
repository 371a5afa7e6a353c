// The steps of a replacement, the same on every system; the calls they make
// are replacement_calls.h's, one file per system.
#include "filesys/replacement_file.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "filesys/file_names.h"
#include "filesys/positional_file.h"
#include "filesys/replacement_calls.h"

using namespace replacement_calls;

namespace {

// Temporary names tried beside the target before giving up.
constexpr int temp_names = 100;

ReplaceFault replace_fault = nullptr;

int fault_for(ReplaceStep step) { return replace_fault ? replace_fault(step) : 0; }

// Makes a new file named after target with make(name), into temp: the first
// free name of target.clockr-N.tmp, taking over a stale one of ours.
template <class Make>
bool claim_temp_name(const char* target, char* temp, Make make) {
    for (int n = 0; n < temp_names; ++n) {
        if (std::snprintf(temp, replace_path_room, "%s.clockr-%d.tmp", target, n) >= replace_path_room) {
            set_error(name_too_long);
            return false;
        }
        if (make(temp)) return true;
        const int error = last_error();
        if (!name_taken(error, temp)) return false;
        if (is_stale_leftover(temp) && remove_file(temp) && make(temp)) return true;
        set_error(error);
    }
    return false;
}

}  // namespace

void replacement_calls::folder_of(const char* path, char* folder) {
    const std::size_t n = folder_length(path);
    if (n == 0) {
        std::strcpy(folder, ".");
        return;
    }
    std::memcpy(folder, path, n);
    folder[n] = '\0';
}

void set_replace_fault(ReplaceFault fault) { replace_fault = fault; }

template <class Call>
bool ReplacementFile::run(ReplaceStep step, Call call) {
    int error = fault_for(step);
    if (error == 0) {
        if (call()) return true;
        error = last_error();
    }
    fail(step, error);
    return false;
}

bool ReplacementFile::open(const char* path) {
    discard();
    failed_ = false;
    target_exists_ = false;
    target_regular_ = false;
    link_refused_ = false;
    written_ = 0;
    buffered_ = 0;
    target_[0] = '\0';
    const bool fits = std::snprintf(path_, sizeof path_, "%s", path) < static_cast<int>(sizeof path_);
    if (!fits) path_[0] = '\0';
    const auto find = [&] {
        if (fits) return find_target();
        set_error(name_too_long);
        return false;
    };
    if (!run(ReplaceStep::Target, find)) return false;
    if (target_exists_ && !target_regular_) {
        open_in_place();
        return file_open_;
    }
    const int fault = fault_for(ReplaceStep::Create);
    if (fault == 0 && create_temporary()) return true;
    const int error = fault ? fault : last_error();
    if (target_exists_ && no_new_file_allowed(error))
        open_in_place();
    else
        fail(ReplaceStep::Create, error);
    return file_open_;
}

// An unnamed file where the system makes them, else the first free name.
bool ReplacementFile::create_temporary() {
    char folder[replace_path_room];
    folder_of(target_, folder);
    temp_[0] = '\0';
    if (create_unnamed(folder, file_)) {
        mode_ = Mode::Unnamed;
    } else if (!unnamed_unsupported(last_error())) {
        return false;
    } else if (!claim_temp_name(target_, temp_,
                                [this](const char* name) { return create_new(name, file_); })) {
        temp_[0] = '\0';
        return false;
    } else {
        mode_ = Mode::Named;
    }
    file_open_ = true;
    if (settle_temporary()) return true;
    const int error = last_error();
    discard();
    set_error(error);
    return false;
}

void ReplacementFile::open_in_place() {
    const bool regular = target_regular_;
    if (!run(ReplaceStep::OpenInPlace, [&] { return open_existing(target_, regular, file_); })) return;
    file_open_ = true;
    mode_ = Mode::InPlace;
    // Two writers at once would interleave their lines.
    if (regular && !run(ReplaceStep::Lock, [this] { return lock_file(file_); })) discard();
}

bool ReplacementFile::write(const char* data, std::size_t size) {
    if (!file_open_ || failed_) return false;
    if (holds_content()) {
        held_.append(data, size);
        return true;
    }
    if (buffered_ + size > sizeof buffer_ && !flush_buffer()) return false;
    if (size > sizeof buffer_) {
        // Too big to buffer: straight to the file.
        if (!run(ReplaceStep::Write, [&] { return write_all(file_, data, size); })) return false;
        written_ += size;
        return true;
    }
    std::memcpy(buffer_ + buffered_, data, size);
    buffered_ += size;
    return true;
}

bool ReplacementFile::flush_buffer() {
    if (buffered_ == 0) return true;
    if (!run(ReplaceStep::Write, [this] { return write_all(file_, buffer_, buffered_); })) return false;
    written_ += buffered_;
    buffered_ = 0;
    return true;
}

bool ReplacementFile::commit() {
    const bool kept = file_open_ && !failed_ && flush_buffer() && finish();
    discard();
    return kept;
}

// Truncate (in place), flush, name, close, rename: the order in which a
// failure at any step leaves the old file as it was (in place: as far as it
// was written).
bool ReplacementFile::finish() {
    const bool in_place = mode_ == Mode::InPlace;
    if (holds_content()) {
        if (!run(ReplaceStep::Reserve, [this] { return reserve_space(file_, held_.size()); }) ||
            !run(ReplaceStep::Write, [this] { return write_all(file_, held_.data(), held_.size()); }))
            return false;
        written_ = held_.size();
    }
    // A special file has no length to cut, and may not flush.
    if (in_place && target_regular_ &&
        !run(ReplaceStep::Truncate, [this] { return truncate_file(file_, written_); }))
        return false;
    if ((!in_place || target_regular_) && !run(ReplaceStep::Flush, [this] { return sync_file(file_); }))
        return false;
    if (mode_ == Mode::Unnamed) {
        const auto link_it = [this](const char* name) { return link_unnamed(file_, name); };
        if (!run(ReplaceStep::Link, [&] { return claim_temp_name(target_, temp_, link_it); })) {
            temp_[0] = '\0';
            return false;
        }
    }
    // The file is closed whatever close says; only then is a fault taken.
    const int fault = fault_for(ReplaceStep::Close);
    if (mode_ == Mode::Named && !keep_when_closed(file_) && fault == 0) {
        fail(ReplaceStep::Close, last_error());
        return false;
    }
    const bool closed = close_file(file_);
    file_open_ = false;
    if (fault != 0 || !closed) {
        fail(ReplaceStep::Close, fault ? fault : last_error());
        return false;
    }
    if (in_place) return true;
    if (!run(ReplaceStep::Rename, [this] { return replace_file(temp_, target_); })) return false;
    temp_[0] = '\0';
    sync_folder(target_);
    return true;
}

// Closes what is still open and removes the temporary file while it has a
// name: only ever one this replacement made.
void ReplacementFile::discard() {
    // Removed while still open where it is: no other file can have taken
    // the name in between (Windows deletes it when the handle closes).
    if (temp_[0]) remove_file(temp_);
    if (file_open_) close_file(file_);
    file_open_ = false;
    temp_[0] = '\0';
    buffered_ = 0;
    std::string().swap(held_);
    mode_ = Mode::Closed;
}

void ReplacementFile::fail(ReplaceStep step, int error) {
    if (failed_) return;
    failed_ = true;
    failed_step_ = step;
    error_ = error;
    absolute_folder(target_[0] ? target_ : path_, folder_, sizeof folder_);
}

// The readers' words for the same errors, without a final period.
void ReplacementFile::describe_error(char* text, std::size_t size) const {
    if (size > 0) system_error_text({static_cast<std::uint32_t>(error_)}, text, size - 1);
}

void ReplacementFile::describe_failure(char* text, std::size_t size, const char* name,
                                       const char* what) const {
    if (!failed_) {
        std::snprintf(text, size, "%s could not be written.", name);
        return;
    }
    if (link_refused_) {
        std::snprintf(
            text, size,
            "%s could not be written. The symbolic link %s in %s was made by another user in a folder "
            "that everyone may write to, and is not followed.",
            name, target_ + folder_length(target_), folder_);
        return;
    }
    // One for each ReplaceStep, in its order; %1 is the file's name, %2 what it holds.
    static const char* const actions[] = {
        "Opening %1 for writing",
        "Making a new file",
        "Opening %1 for rewriting",
        "Waiting for another writer of %1",
        "Reserving the space for %2",
        "Writing %2",
        "Cutting %1 to its length",
        "Flushing %2 to the disk",
        "Naming the new file",
        "Closing %2",
        "Replacing %1",
    };
    static_assert(std::size(actions) == static_cast<std::size_t>(ReplaceStep::Rename) + 1);
    // The folder is named after the action: the file's own name is enough there.
    const char* file = name + folder_length(name);
    std::string action;
    for (const char* c = actions[static_cast<int>(failed_step_)]; *c; ++c) {
        if (*c != '%') {
            action += *c;
            continue;
        }
        action += *++c == '1' ? file : what;
    }
    char reason[256];
    describe_error(reason, sizeof reason);
    std::snprintf(text, size, "%s could not be written. %s in %s failed: %s.", name, action.c_str(), folder_,
                  reason);
}
