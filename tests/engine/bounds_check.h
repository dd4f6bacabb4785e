// Generic bounds check for the engine's DSP units: a seeded source of awkward inputs (zero, huge,
// tiny, negative, infinite, NaN, and plain random values in a unit's working range) and the check
// that an output is finite and within a bound. Each unit's bounds test drives the unit with these
// inputs and checks every output.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace dorv::testing_support {

class AwkwardInputs {
  public:
    explicit AwkwardInputs(std::uint64_t seed) : rng_(seed) {}

    // A value from the edge set about a third of the time, else uniform in lo..hi.
    double value(double lo, double hi) {
        static constexpr double edges[] = {0.0,
                                           -0.0,
                                           1e300,
                                           -1e300,
                                           1e-300,
                                           std::numeric_limits<double>::denorm_min(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN(),
                                           -1.0};
        if (std::uniform_int_distribution<int>(0, 2)(rng_) == 0) {
            return edges[std::uniform_int_distribution<std::size_t>(0, std::size(edges) - 1)(rng_)];
        }
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  private:
    std::mt19937_64 rng_;
};

inline ::testing::AssertionResult finite_within(double value, double bound) {
    if (std::isfinite(value) && std::abs(value) <= bound) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << value << " is not finite within +-" << bound;
}

}  // namespace dorv::testing_support
