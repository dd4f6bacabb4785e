// When the dummy clock's blocks are due on the wall clock. Each period is due one period after
// the one before it. A period longer than the block buffers is rendered in pieces, each due at the
// time of its own first sample, so that a long period keeps the pace of the audio rather than
// rendering its pieces back to back. A clock that falls further behind a due time than the
// catch-up limit counts again from there instead of bursting to make the time up.
#pragma once

#include <chrono>
#include <cstdint>

class DummySchedule {
  public:
    using Clock = std::chrono::steady_clock;

    // The first period begins at `start`.
    DummySchedule(Clock::time_point start, std::chrono::nanoseconds period, float sample_rate,
                  Clock::duration catch_up_limit);

    // The wall-clock length of `samples` samples, rounded to the nanosecond.
    static std::chrono::nanoseconds length_of(std::uint64_t samples, float sample_rate);

    // When the piece that begins `done` samples into the current period is due.
    Clock::time_point piece_due(std::uint64_t done) const;
    // When the next period is due.
    Clock::time_point period_end() const { return start_ + period_; }
    // The current period is rendered: the next one begins at its due time.
    void next_period() { start_ += period_; }

    // Whether `due` has passed at `now`. When it has by more than the catch-up limit, the schedule
    // moves on so that `due` falls on `now`.
    bool passed(Clock::time_point due, Clock::time_point now);

  private:
    Clock::time_point start_;
    std::chrono::nanoseconds period_;
    float sample_rate_;
    Clock::duration catch_up_limit_;
};
