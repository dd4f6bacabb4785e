/*
 * Keeps one moving point, the start of the current period, and derives the due times from it.
 */
#include "standalone/backends/dummy_schedule.h"

#include <cmath>

DummySchedule::DummySchedule(Clock::time_point start, std::chrono::nanoseconds period,
                             float sample_rate, Clock::duration catch_up_limit)
    : start_(start), period_(period), sample_rate_(sample_rate), catch_up_limit_(catch_up_limit) {}

std::chrono::nanoseconds DummySchedule::length_of(std::uint64_t samples, float sample_rate) {
    return std::chrono::nanoseconds(
        std::llround(static_cast<double>(samples) / static_cast<double>(sample_rate) * 1e9));
}

DummySchedule::Clock::time_point DummySchedule::piece_due(std::uint64_t done) const {
    return start_ + length_of(done, sample_rate_);
}

bool DummySchedule::passed(Clock::time_point due, Clock::time_point now) {
    if (now < due) return false;
    // With a limit of 10 ms, a block 30 ms late moves the start 30 ms on, and later due times with
    // it; 5 ms late changes nothing.
    if (now - due > catch_up_limit_) start_ += now - due;
    return true;
}
