// The one place where the engine turns doubles into integer counts (samples from seconds, steps,
// indices) and clamps stored values. Use these helpers instead of a plain static_cast: a cast of
// NaN or of a value outside the integer's range is undefined behaviour, and every count here must
// saturate instead.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace dorv {

namespace detail {
// 2^digits as a double: the first value that no longer fits the integer type.
template <class Int>
constexpr double integer_end() {
    double end = 1.0;
    for (int i = 0; i < std::numeric_limits<Int>::digits; ++i)
        end *= 2.0;
    return end;
}
}  // namespace detail

// Truncates towards zero, saturating at the integer's limits. NaN gives 0.
template <class Int>
constexpr Int saturating_cast(double x) noexcept {
    static_assert(std::is_integral_v<Int>);
    constexpr double end = detail::integer_end<Int>();
    if (x != x) return 0;
    if (x >= end) return std::numeric_limits<Int>::max();
    if constexpr (std::is_signed_v<Int>) {
        if (x <= -end) return std::numeric_limits<Int>::min();
    } else {
        if (x <= 0.0) return 0;
    }
    return static_cast<Int>(x);
}

// Rounds to the nearest integer, halves away from zero, then saturates like saturating_cast.
template <class Int>
inline Int saturating_round(double x) noexcept {
    return saturating_cast<Int>(std::round(x));
}

// A count of samples from a time: round(seconds x rate), halves away from zero; negative or NaN
// gives 0, an infinite or too large time gives the largest count.
inline std::uint64_t samples_from_seconds(double seconds, double sample_rate) noexcept {
    return saturating_round<std::uint64_t>(seconds * sample_rate);
}

// Clamps x to lo..hi, the lower bound applied first. NaN gives lo, so a bad value entering a
// stored setting lands on the safe end of its range.
constexpr double clamp_low_first(double x, double lo, double hi) noexcept {
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}

}  // namespace dorv
