// A one-shot report from one thread to another that waits for it, for a limited time and only
// until it is asked to stop. Once the waiting side has given up, a report is refused, so the
// sender learns that nobody will act on it (a window announced that late is not shown).
#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace editor_kit {

// Why a wait ended without a report.
enum class ReportWaitEnd {
    closed,     // the sending end went without a report
    timed_out,  // the time limit passed
    stopped,    // a stop was requested
};

template <class Report>
class ReportChannel {
    struct State {
        std::mutex mutex;
        std::condition_variable_any cv;
        std::optional<Report> report;
        bool sender_gone = false;
        bool receiver_gone = false;
    };

  public:
    class Sender {
      public:
        explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) {}
        Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
        Sender& operator=(Sender&& other) noexcept {
            if (this != &other) {
                close();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~Sender() { close(); }

        // [any thread] The first report only; false (the report dropped) once the receiver has
        // given up or gone.
        bool send(Report report) {
            if (!state_) return false;
            std::lock_guard lock(state_->mutex);
            if (state_->receiver_gone || state_->report) return false;
            state_->report = std::move(report);
            state_->cv.notify_all();
            return true;
        }

      private:
        void close() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->sender_gone = true;
            state_->cv.notify_all();
        }
        std::shared_ptr<State> state_;
    };

    class Receiver {
      public:
        explicit Receiver(std::shared_ptr<State> s) : state_(std::move(s)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) = delete;
        ~Receiver() { give_up(); }

        // [any thread] Blocks until the report arrives, the sender goes without one, `limit`
        // has passed or `stop` is requested. Without the report, gives up: later sends fail.
        std::expected<Report, ReportWaitEnd> receive(std::chrono::milliseconds limit,
                                                     std::stop_token stop = {}) {
            const auto until = std::chrono::steady_clock::now() + limit;
            std::unique_lock lock(state_->mutex);
            state_->cv.wait_until(lock, stop, until,
                                  [&] { return state_->report || state_->sender_gone; });
            if (state_->report) return std::move(*state_->report);
            state_->receiver_gone = true;
            if (state_->sender_gone) return std::unexpected(ReportWaitEnd::closed);
            return std::unexpected(stop.stop_requested() ? ReportWaitEnd::stopped
                                                         : ReportWaitEnd::timed_out);
        }

      private:
        void give_up() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receiver_gone = true;
        }
        std::shared_ptr<State> state_;
    };

    ReportChannel() : state_(std::make_shared<State>()) {}
    Sender sender() const { return Sender(state_); }
    Receiver receiver() const { return Receiver(state_); }

  private:
    std::shared_ptr<State> state_;
};

}  // namespace editor_kit
