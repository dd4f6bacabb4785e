/*
 * Writes the editor's stored saves to the preset bank's file on a writer thread started when first
 * needed, or on the caller's thread when none can be started. Two counters carry the work:
 * `requested_` rises with a request, and `tried_` follows once a write that covers it has ended,
 * whether or not it succeeded. `mutex_` guards the counters, the last error and the closing
 * deadline, and `changed_` wakes both the writer and those waiting for it. What is still unsaved
 * is read from the bank's own `unwritten` list, under the bank mutex.
 */
#include "editor_kit/bank_writer.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "editor_kit/kit_state.h"
#include "framework/logging.h"
#include "presets/bank_file.h"

namespace editor_kit {

namespace {

using Clock = std::chrono::steady_clock;

// The write itself may take a while past the lock's wait (a large bank, a slow disk).
constexpr std::chrono::seconds write_grace{2};

}  // namespace

// Called with `mutex_` held, so two callers cannot both start a thread. After a failed start
// `thread_` stays unjoinable, and the next call tries again.
bool BankWriter::start(std::unique_lock<std::mutex>&) {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
        return true;
    } catch (const std::system_error& e) {
        fw::log().warn("the preset bank's writer could not start ({}): saving in the pump",
                       e.code().message());
        return false;
    }
}

// The lock must be let go around the write because `write_once` takes `mutex_` itself; holding it
// would deadlock.
void BankWriter::write_here(std::unique_lock<std::mutex>& hold, std::uint64_t upto) {
    hold.unlock();
    std::optional<std::string> error = write_once({});
    hold.lock();
    last_error_ = std::move(error);
    // Another thread may have moved `tried_` on while the lock was open, so it must not be set
    // back.
    tried_ = std::max(tried_, upto);
}

void BankWriter::request() {
    std::unique_lock hold(mutex_);
    const std::uint64_t upto = ++requested_;
    if (start(hold)) {
        changed_.notify_all();
        return;
    }
    write_here(hold, upto);
    changed_.notify_all();
}

// Compares with `requested_` as it stands at each wake-up, so a save requested during the wait is
// waited for too. True means tried, not written.
bool BankWriter::wait_idle(std::chrono::milliseconds bound) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, bound, [this] { return tried_ >= requested_; });
}

// With 3 requested and 2 tried, waits for number 3. With 3 and 3 nothing is pending, so the count
// goes to 4, which is what wakes the idle writer for another try.
void BankWriter::finish(std::chrono::milliseconds limit) {
    const Clock::time_point by = Clock::now() + limit;
    {
        const std::lock_guard bank(d_.bank_mutex);
        if (d_.bank.unwritten.empty()) return;  // every save reached the file
    }
    std::optional<std::string> why;
    {
        std::unique_lock hold(mutex_);
        finish_by_ = by;
        // A write under way takes the new limit and every save stored before it builds its
        // text; an idle writer tries once more.
        const std::uint64_t upto = busy_ || tried_ < requested_ ? requested_ : ++requested_;
        if (start(hold)) {
            changed_.notify_all();
            changed_.wait_until(hold, by + write_grace, [&] { return tried_ >= upto; });
        } else {
            write_here(hold, upto);
        }
        // Later writes go back to the usual lock wait and log their own failures.
        finish_by_.reset();
        why = tried_ >= upto ? last_error_ : std::optional<std::string>("still writing");
    }
    std::string names;
    {
        // Read again after the write: the bank tells which saves are left, even when the wait ran
        // out.
        const std::lock_guard bank(d_.bank_mutex);
        for (const PresetBank::Unwritten& u : d_.bank.unwritten)
            names += (names.empty() ? "\"" : ", \"") + u.name + "\"";
    }
    if (!names.empty())
        fw::log().warn("Preset bank {} ({}): these presets did not reach the file: {}",
                       preset_bank_path().string(), why.value_or("not written"), names);
}

void BankWriter::run(std::stop_token stop) {
    std::unique_lock hold(mutex_);
    for (;;) {
        // The wait gives false only when a stop is requested and nothing is pending; a request
        // still open at that moment gets one more try.
        if (!changed_.wait(hold, stop, [this] { return requested_ > tried_; })) return;
        // Taken before the write: if request 5 comes in while 4 is being written, `tried_` becomes
        // 4 and the loop goes round again.
        const std::uint64_t upto = requested_;
        busy_ = true;
        hold.unlock();
        std::optional<std::string> error = write_once(stop);
        hold.lock();
        busy_ = false;
        last_error_ = std::move(error);
        tried_ = std::max(tried_, upto);
        changed_.notify_all();
    }
}

std::optional<std::string> BankWriter::write_once(std::stop_token stop) {
    const std::filesystem::path path = preset_bank_path();
    const Clock::time_point start = Clock::now();
    // The deadline is worked out afresh at each call, so a closing limit or a stop set during the
    // wait still counts. A stop moves it back to `start`, which has already passed.
    BankTurn turn{&d_.bank_mutex, [&] {
                      Clock::time_point until = start + bank_file::lock_wait_limit();
                      const std::lock_guard hold(mutex_);
                      if (finish_by_) until = std::min(until, *finish_by_);
                      if (stop.stop_requested()) until = start;
                      return until;
                  }};
    const auto written = d_.bank.write(
        path, [this](PresetBank&) { show_taken_in(); }, turn);
    if (written) return std::nullopt;
    bool finishing = false;
    {
        const std::lock_guard hold(mutex_);
        finishing = finish_by_.has_value();
    }
    // The saves stay in the bank, unwritten, and go out with the next write.
    if (!finishing)
        fw::log().warn("Preset bank {} could not be written: {}", path.string(), written.error());
    return written.error();
}

void BankWriter::show_taken_in() {
    const PresetBank::TakenIn& taken = d_.bank.taken_in;
    if (!taken.added && taken.renamed.empty()) return;
    std::optional<std::string> current;
    {
        // Renames are followed in order: with A to B and then B to C, a current preset A ends as
        // C. `current` stays empty when the current preset kept its name.
        const std::lock_guard hold(d_.current_preset_mutex);
        for (const auto& [before, now] : taken.renamed)
            if (d_.current_preset == before) current = d_.current_preset = now;
    }
    d_.ui->set_preset_list(preset_browser_names(d_.bank), std::move(current));
}

}  // namespace editor_kit
