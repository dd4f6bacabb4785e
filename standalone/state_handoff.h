// The hand-over of a restored state from the editor to the audio thread: the editor offers the
// state and waits; the audio thread takes it at the end of a block, applies it and hands it back.
// The wait is bounded, so a restore never hangs when the audio thread has stopped or stalls.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/saved_state.h"

class StateHandoff {
  public:
    enum class Outcome { Applied, NotTaken };

    // [any thread but the audio thread] Applied once the audio thread has applied the state;
    // NotTaken when no audio thread serves the hand-over or none took it within `timeout`.
    // Concurrent offers take turns.
    Outcome offer(const fw::SavedState& state, std::chrono::milliseconds timeout);

    // [audio thread] Never waits for the editor: when a state is offered and the hand-over is
    // free, runs apply(state) and wakes the editor.
    template <typename Apply>
    void serve(Apply&& apply) {
        if (!offered_.load(std::memory_order_acquire)) return;
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock || status_ != Status::Offered) return;
        status_ = Status::Taken;
        offered_.store(false, std::memory_order_relaxed);
        const fw::SavedState* state = state_;
        lock.unlock();
        apply(*state);
        lock.lock();  // the editor holds it only between its checks
        status_ = Status::Applied;
        cv_.notify_all();
    }

    // [audio thread] Opened while an audio thread serves the hand-over; closing withdraws a state
    // on offer, whose editor then hears NotTaken at once.
    void open();
    void close();

  private:
    enum class Status { Idle, Offered, Taken, Applied };

    std::mutex offer_mutex_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> offered_{false};
    Status status_ = Status::Idle;
    const fw::SavedState* state_ = nullptr;
    bool open_ = false;
};
