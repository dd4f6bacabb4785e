/*
 * Lends the caller's state to the audio thread by pointer, which stays valid because offer returns
 * only once nobody is using it. The atomic flag merely lets serve skip the mutex when idle;
 * status_, guarded by mutex_, decides.
 */
#include "standalone/state_handoff.h"

StateHandoff::Outcome StateHandoff::offer(const fw::SavedState& state,
                                          std::chrono::milliseconds timeout) {
    std::lock_guard turn(offer_mutex_);
    std::unique_lock lock(mutex_);
    if (!open_) return Outcome::NotTaken;
    state_ = &state;
    status_ = Status::Offered;
    offered_.store(true, std::memory_order_release);
    const bool done = cv_.wait_for(
        lock, timeout, [this] { return status_ != Status::Offered && status_ != Status::Taken; });
    if (!done) {
        // Still untouched after the timeout, so it can be withdrawn; a late serve finds Idle and
        // leaves.
        if (status_ == Status::Offered) {
            offered_.store(false, std::memory_order_relaxed);
            status_ = Status::Idle;
        } else {
            // Taken: the audio thread is applying it right now and hands it back shortly.
            cv_.wait(lock, [this] { return status_ != Status::Taken; });
        }
    }
    const Outcome outcome = status_ == Status::Applied ? Outcome::Applied : Outcome::NotTaken;
    status_ = Status::Idle;
    state_ = nullptr;
    return outcome;
}

void StateHandoff::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
}

void StateHandoff::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    // Idle ends the wait in offer as NotTaken; a Taken state is left to finish.
    if (status_ == Status::Offered) {
        offered_.store(false, std::memory_order_relaxed);
        status_ = Status::Idle;
    }
    cv_.notify_all();
}
