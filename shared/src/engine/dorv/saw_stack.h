// SawStack: the 14 super-saw slots of a voice (seven detuned saws behind each DCO), kept as
// lanes of plain arrays so that one sample of all of them is a straight loop without branches,
// which the compiler turns into vector instructions. Lanes 0..6 are the DCO 1 stack, lanes 8..14
// the DCO 2 stack; lanes 7 and 15 only pad the arrays and stay silent.
#pragma once

#include <array>
#include <cstddef>

namespace dorv {

// 1 / f for the increments' reciprocals, 0 where f is not above 0. Written for one stack
// (T = double) and for the stacks of several voices side by side (T = a vector of doubles), so
// that both compute the same operations.
template <typename T>
[[gnu::always_inline]] inline T saw_inverse_frequency(T f) {
    return f > 0.0 ? 1.0 / f : T{};
}

// One saw's increment for the base frequency f (Hz) and its reciprocal for the edge correction
// (0 where the increment is 0); inverse_f is saw_inverse_frequency(f).
template <typename T>
[[gnu::always_inline]] inline void saw_increment(T f, T inverse_f, double ratio_step,
                                                 double inverse_ratio_step, double max_increment,
                                                 T& increment, T& inverse) {
    // A frequency so small that 1 / f overflows leaves the saw practically frozen; the
    // reciprocal is capped so that the edge correction stays finite (0 x inf would be NaN).
    constexpr double max_inverse = 1e300;
    const T zero{};
    const T raw = f * ratio_step;
    // NaN and negative give 0 (the saw stands still), beyond the cap the cap.
    const T positive = raw > 0.0 ? raw : zero;
    const auto capped = positive > max_increment;
    increment = capped ? zero + max_increment : positive;
    const T product = inverse_f * inverse_ratio_step;
    const T bounded = product < max_inverse ? product : zero + max_inverse;
    const T reciprocal = positive > 0.0 ? bounded : zero;
    inverse = capped ? zero + 1.0 / max_increment : reciprocal;
}

struct SawStack {
    static constexpr std::size_t size = 7;  // saws per stack
    static constexpr std::size_t lanes = 16;
    static constexpr std::size_t second = 8;  // first lane of the DCO 2 stack
    static constexpr double max_increment = 0.49;
    using Lanes = std::array<double, lanes>;

    // Lane of slot 0..13 in the voice's slot numbering.
    static constexpr std::size_t lane(std::size_t slot) {
        return slot < size ? slot : slot - size + second;
    }

    // Detune ratios (one per saw, the same for both stacks) and the weights of the sum; called
    // when the parameters or the sample rate change.
    void set_shape(const std::array<double, size>& ratios, const std::array<double, size>& weights,
                   double sample_rate);
    // Increments from the two base frequencies (Hz): f x ratio / rate, clamped to 0..0.49.
    void set_increments(double f1, double f2);
    // All phases to 0 (the saws start in phase).
    void restart();
    // Phases and increments to 0, anti-aliasing off.
    void reset();
    // One sample of every saw; returns each stack's weighted sum, added in slot order, times
    // scale.
    std::array<double, 2> step(double scale);

    alignas(64) Lanes phase{};
    alignas(64) Lanes increment{};
    alignas(64) Lanes inverse_increment{};   // for the edge correction; 0 where increment is 0
    alignas(64) Lanes ratio_step{};          // ratio / sample rate
    alignas(64) Lanes inverse_ratio_step{};  // sample rate / ratio
    alignas(64) Lanes weight{};
    bool anti_alias = false;
};

}  // namespace dorv
