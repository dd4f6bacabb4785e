// The file work of the editor's saves, on a thread of its own, so that a save that waits for the
// folder's lock or writes a large bank holds up nothing else the pump carries. The pump stores
// each save in the bank at once (the window shows it as saved) and hands the writing over here:
// one write takes every save stored since the file last took the bank, in the order they were
// made. A write that failed or gave up leaves its saves stored and unwritten: the next save
// writes them too, and so does the last try when the editor closes or the program quits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace editor_kit {

struct KitEditorStateData;

class BankWriter {
  public:
    explicit BankWriter(KitEditorStateData& d) : d_(d) {}
    BankWriter(const BankWriter&) = delete;
    BankWriter& operator=(const BankWriter&) = delete;
    // Stops the thread: a wait for the lock ends within 100 ms, a write under way is finished;
    // what is unwritten stays so (finish first).
    ~BankWriter() = default;

    // [pump thread, not holding the bank mutex] The bank holds a save to write.
    void request();
    // [any thread] Waits until every save requested so far has had its try; false when `bound`
    // passed first.
    bool wait_idle(std::chrono::milliseconds bound);
    // [any thread] The last try: writes what is unwritten, waiting for the folder's lock no
    // longer than `limit` (and for the write itself a little longer), then logs one line that
    // names the presets that did not reach the file, if any.
    void finish(std::chrono::milliseconds limit);

  private:
    void run(std::stop_token stop);
    // [writer thread, or the caller's where no thread could be started] Why the write failed,
    // or nothing; logged unless the last try is under way (it says why in its own line).
    std::optional<std::string> write_once(std::stop_token stop);
    // [holding the bank mutex] Shows what the write took in from another editor's file.
    void show_taken_in();
    // [holding mutex_] False when no thread could be started: the caller writes itself.
    bool start(std::unique_lock<std::mutex>& hold);
    // [holding mutex_, which it lets go meanwhile] The write on the calling thread.
    void write_here(std::unique_lock<std::mutex>& hold, std::uint64_t upto);

    KitEditorStateData& d_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::uint64_t requested_ = 0;
    std::uint64_t tried_ = 0;
    bool busy_ = false;  // a write under way
    std::optional<std::chrono::steady_clock::time_point> finish_by_;
    std::optional<std::string> last_error_;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace editor_kit
