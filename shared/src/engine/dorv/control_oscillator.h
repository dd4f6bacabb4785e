// The control oscillator shared by all voices: one bipolar value per sample that modulates pitch,
// cutoff and ring modulation. Its frequency, increment and shape are set once per block by the
// engine; the owner may move its phase to follow the host's beat grid.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/dorv/white_noise.h"

namespace dorv {

struct ControlOscillator {
    enum Shape : std::uint8_t { sine, triangle, square, saw_up, saw_down, random_step };

    // Frequency kept within 0.0005 .. 0.49 x rate.
    void set_frequency(double hz) {
        const double f = std::fmax(0.0005, hz);  // fmax: NaN gives the lower bound
        frequency = std::fmin(0.49 * sample_rate, f);
        increment = frequency / sample_rate;
    }

    // One sample: the bipolar value, the phase then advanced (the random step advances first and
    // draws a new value on the sample where its cycle restarts).
    double next_sample() {
        double value;
        run(&value, 1, [](std::size_t) {});
        return value;
    }

    // n samples of next_sample, the shape chosen once; also(k) runs on each sample k too (other
    // per-sample chains of the caller, so that they overlap with this one).
    template <typename Also>
    void run(double* out, std::size_t n, Also&& also) {
        switch (shape) {
            case random_step:
                for (std::size_t k = 0; k < n; ++k) {
                    double q = phase + increment;
                    if (q >= 1.0) q -= 1.0;
                    const bool wrapped = q < phase;
                    phase = q;
                    if (wrapped) random_value = white_noise(random_rng);
                    out[k] = random_value;
                    also(k);
                }
                break;
            case sine:
                run_shape<sine>(out, n, also);
                break;
            case square:
                run_shape<square>(out, n, also);
                break;
            case saw_up:
                run_shape<saw_up>(out, n, also);
                break;
            case saw_down:
                run_shape<saw_down>(out, n, also);
                break;
            default:  // triangle, and any unknown code
                run_shape<triangle>(out, n, also);
                break;
        }
    }

    double sample_rate = 44100.0;
    double frequency = 1.0;
    double increment = 1.0 / 44100.0;
    double phase = 0.0;
    double random_value = 0.0;
    std::uint32_t random_rng = noise_seed;
    std::uint8_t shape = triangle;

  private:
    template <Shape S, typename Also>
    void run_shape(double* out, std::size_t n, Also& also) {
        double p = phase;
        for (std::size_t k = 0; k < n; ++k) {
            if constexpr (S == sine) {
                out[k] = std::sin(2.0 * 3.141592653589793 * p);
            } else if constexpr (S == square) {
                out[k] = p < 0.5 ? 1.0 : -1.0;
            } else if constexpr (S == saw_up) {
                out[k] = 2.0 * p - 1.0;
            } else if constexpr (S == saw_down) {
                out[k] = 1.0 - 2.0 * p;
            } else {
                out[k] = 1.0 - 4.0 * std::fabs(p - 0.5);
            }
            p += increment;
            if (p >= 1.0) p -= 1.0;
            also(k);
        }
        phase = p;
    }
};

}  // namespace dorv
