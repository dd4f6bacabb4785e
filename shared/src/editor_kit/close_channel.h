// The close-notice channel: any number of senders (the window's close handler), one receiver
// (the editor handle). A receive returns at the first notice or once every sender is gone.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace editor_kit {

class CloseChannel {
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        int senders = 0;
        int notices = 0;
        bool receiver = true;
    };

  public:
    class Sender {
      public:
        explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) { add(1); }
        Sender(const Sender& other) : state_(other.state_) { add(1); }
        Sender& operator=(const Sender&) = delete;
        ~Sender() { add(-1); }
        // [any thread] False when the receiver is gone.
        bool send() {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver) return false;
            ++state_->notices;
            state_->cv.notify_all();
            return true;
        }

      private:
        void add(int n) {
            std::lock_guard lock(state_->mutex);
            state_->senders += n;
            state_->cv.notify_all();
        }
        std::shared_ptr<State> state_;
    };

    class Receiver {
      public:
        explicit Receiver(std::shared_ptr<State> s) : state_(std::move(s)) {}
        // [any thread] Blocks until a notice arrives or no sender is left.
        void wait() {
            std::unique_lock lock(state_->mutex);
            state_->cv.wait(lock, [&] { return state_->notices > 0 || state_->senders == 0; });
            if (state_->notices > 0) --state_->notices;
        }
        // [any thread] From now on every send fails.
        void release() {
            std::lock_guard lock(state_->mutex);
            state_->receiver = false;
        }

      private:
        std::shared_ptr<State> state_;
    };

    CloseChannel() : state_(std::make_shared<State>()) {}
    Sender sender() const { return Sender(state_); }
    Receiver receiver() const { return Receiver(state_); }

  private:
    std::shared_ptr<State> state_;
};

}  // namespace editor_kit
