// Oscillator: one oscillator slot (sine, saw, pulse; optional band-limited edges).
// DcoStage: a voice's 16 slots (DCO 1, DCO 2 and the two seven-saw super-saw stacks) and the
// settings derived from the voice's parameters.
//
// How Voice uses DcoStage (it holds one as a member):
//   Voice::set_params(p)       -> dcos.set_params(p)   (shapes, widths, anti-alias, super-saw
//                                                        weights, scale and detune ratios)
//   set_sample_rate(s)         -> dcos.set_sample_rate(s)  (all 16 slots back to phase 0)
//   Voice::start               -> dcos.start_note()    (stack phases to 0 when super saw is on)
//   Voice::next_dco_pair(f1,f2) -> dcos.next(f1, f2)   once per rendered sample, f1/f2 in Hz
// Everything that depends only on the parameters or the sample rate is computed in set_params /
// set_sample_rate; next() recomputes increments only when a frequency changed, then steps the
// slots. The 14 super-saw saws live in SawStack, laid out for vector instructions.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/dorv/engine_params.h"
#include "engine/dorv/saturating_cast.h"
#include "engine/dorv/saw_stack.h"

namespace dorv {

enum class OscShape : std::uint8_t { sine = 0, saw = 1, pulse = 2 };

// Slot shape for a DCO wave byte: Off plays a sine, Enh a saw that is shaped afterwards. A byte
// outside 0..3 reads as Off.
constexpr OscShape shape_for_wave(std::uint8_t wave) {
    switch (wave) {
        case 1:
        case 3:
            return OscShape::saw;
        case 2:
            return OscShape::pulse;
        default:
            return OscShape::sine;
    }
}

constexpr bool wave_is_enh(std::uint8_t wave) {
    return wave == 3;
}

// The Enh wave's shaper, applied to the finished DCO signal.
inline double enh_shape(double x) {
    return 0.18 * x * x + std::tanh(1.7 * x);
}

// The sine slot's value at phase p.
inline double sine_of_phase(double p) {
    return std::sin(2.0 * 3.141592653589793 * p);
}

// Two-sample polynomial residual of a unit step at phase 0 (t: phase, dt: increment).
inline double poly_blep(double t, double dt) {
    if (dt <= 0.0) return 0.0;
    if (t < dt) {
        const double x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }
    return 0.0;
}

struct Oscillator {
    double phase = 0.0;      // 0 <= phase < 1
    double increment = 0.0;  // cycles per sample, 0..0.49
    double pulse_width = 0.5;
    OscShape shape = OscShape::saw;
    bool anti_alias = false;

    // Value at the current phase, then the phase advances by one increment.
    double next_sample();
    // Phase 0, increment 0, width 0.5, anti-aliasing off.
    void reset(OscShape new_shape);
};

struct DcoPair {
    double d1;
    double d2;
};

struct DcoStage {
    static constexpr std::size_t stack_size = SawStack::size;
    static constexpr double max_increment = SawStack::max_increment;
    static constexpr double max_detune_cents = 45.0;
    // Detune of each stack slot as a multiple of the detune in cents.
    static constexpr std::array<double, stack_size> detune_steps = {-1.0, -0.66, -0.33, 0.0,
                                                                    0.33, 0.66,  1.0};

    explicit DcoStage(double sample_rate = 44100.0);

    // Takes osc1/2_wave, osc1/2_width, super_saw, super_detune and anti_alias.
    void set_params(const EngineParams& p);
    // All 16 slots to phase 0 and increment 0, anti-aliasing off until the next set_params.
    void set_sample_rate(double sample_rate);
    // A note starts: with the super saw on, the 14 stack slots restart in phase.
    void start_note();

    // One sample of both DCO signals for the frequencies f1, f2 (Hz).
    DcoPair next(double f1, double f2);
    // The DCO increments for the frequencies f1, f2 (Hz), recomputed only when one changed.
    void track(double f1, double f2);
    // No super saw: next() is dco1 and dco2 stepped, an Enh wave shaped afterwards (the engine
    // then runs the DCOs of all voices side by side; otherwise the stacks beside them).
    bool plain() const { return !(amount > 0.0); }
    // Steps both stacks once at f1 and f2 and returns their weighted, scaled sums.
    DcoPair super_saw(double f1, double f2);
    // The stack increments for the frequencies f1, f2 (Hz), recomputed only when one changed.
    void track_stack(double f1, double f2) {
        if (f1 != stack_f1 || f2 != stack_f2) {
            stack.set_increments(f1, f2);
            stack_f1 = f1;
            stack_f2 = f2;
        }
    }

    Oscillator dco1{.shape = OscShape::saw};
    Oscillator dco2{.shape = OscShape::pulse};
    SawStack stack;  // the 14 super-saw slots

    // Derived settings.
    double sample_rate = 44100.0;  // at least 1
    double amount = 0.0;           // super_saw as given; the stack runs when above 0
    double stack_mix = 0.0;        // min(1, amount): the stack's share of the DCO signal
    std::array<double, stack_size> weights{};
    double scale = 1.0;
    double detune_cents = 0.0;
    std::array<double, stack_size> ratios{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    double width1 = 0.5;
    double width2 = 0.5;
    OscShape shape1 = OscShape::saw;
    OscShape shape2 = OscShape::pulse;
    bool enh1 = false;
    bool enh2 = false;

  private:
    double increment_for(double frequency) const;
    DcoPair step_dcos(double f1, double f2);
    void update_stack_shape();

    // The frequencies the current increments were computed from (NaN: none yet).
    double dco_f1 = std::numeric_limits<double>::quiet_NaN();
    double dco_f2 = std::numeric_limits<double>::quiet_NaN();
    double stack_f1 = std::numeric_limits<double>::quiet_NaN();
    double stack_f2 = std::numeric_limits<double>::quiet_NaN();
};

inline double Oscillator::next_sample() {
    const double p = phase;
    const double dt = increment;
    double value;
    switch (shape) {
        case OscShape::sine:
            value = sine_of_phase(p);
            break;
        case OscShape::saw:
            value = 2.0 * p - 1.0;
            if (anti_alias) value -= poly_blep(p, dt);
            break;
        default:
            value = p < pulse_width ? 1.0 : -1.0;
            if (anti_alias) {
                // Phase measured from the falling edge; p and the width lie in 0..1, so the
                // remainder is at most one subtraction (exact, like fmod, for such values).
                double q = p + 1.0 - pulse_width;
                if (q >= 1.0 && q < 2.0) {
                    q -= 1.0;
                } else if (!(q >= 0.0 && q < 1.0)) {
                    q = std::fmod(q, 1.0);
                    if (q < 0.0) q += 1.0;
                }
                value += poly_blep(p, dt);
                value -= poly_blep(q, dt);
            }
            break;
    }
    double next = p + dt;
    if (next >= 1.0) next -= 1.0;
    phase = next;
    return value;
}

inline double DcoStage::increment_for(double frequency) const {
    return clamp_low_first(frequency / sample_rate, 0.0, max_increment);
}

inline void DcoStage::track(double f1, double f2) {
    if (f1 != dco_f1) {
        dco1.increment = increment_for(f1);
        dco_f1 = f1;
    }
    if (f2 != dco_f2) {
        dco2.increment = increment_for(f2);
        dco_f2 = f2;
    }
}

inline DcoPair DcoStage::step_dcos(double f1, double f2) {
    track(f1, f2);
    return {dco1.next_sample(), dco2.next_sample()};
}

inline DcoPair DcoStage::super_saw(double f1, double f2) {
    // The increments only change with the frequencies; a steady pitch reuses them.
    if (f1 != stack_f1 || f2 != stack_f2) {
        stack.set_increments(f1, f2);
        stack_f1 = f1;
        stack_f2 = f2;
    }
    const std::array<double, 2> s = stack.step(scale);
    return {s[0], s[1]};
}

inline DcoPair DcoStage::next(double f1, double f2) {
    DcoPair out;
    if (amount > 0.0) {
        const DcoPair s = super_saw(f1, f2);
        if (stack_mix >= 1.0) {
            out = s;
        } else {
            const DcoPair a = step_dcos(f1, f2);
            out = {s.d1 * stack_mix + a.d1 * (1.0 - stack_mix),
                   s.d2 * stack_mix + a.d2 * (1.0 - stack_mix)};
        }
    } else {
        out = step_dcos(f1, f2);
    }
    if (enh1) out.d1 = enh_shape(out.d1);
    if (enh2) out.d2 = enh_shape(out.d2);
    return out;
}

}  // namespace dorv
