// The voice filter: a trapezoidal (zero-delay-feedback) state-variable filter with low-pass,
// high-pass, band-pass and notch outputs. The coefficients follow the cutoff every sample; they are
// recomputed only when the cutoff exponent, the base cutoff or the damping actually changed, which
// gives the same values as recomputing them every time.
#pragma once

#include <cmath>
#include <cstdint>

namespace dorv {

struct VoiceFilter {
    enum Mode : std::uint8_t { low_pass, high_pass, band_pass, notch };

    // Filter mode code from the EngineParams filter_mode byte (Lowpass, Bandpass, Highpass,
    // Notch); an unknown byte reads as low-pass.
    static constexpr Mode mode_from_param(std::uint8_t filter_mode) {
        switch (filter_mode) {
            case 1:
                return band_pass;
            case 2:
                return high_pass;
            case 3:
                return notch;
            default:
                return low_pass;
        }
    }

    // Back to the resting state of a new rate: cutoff min(0.475 x rate, 1000) Hz, k = 2,
    // integrators 0.
    void set_sample_rate(double rate) {
        sample_rate = rate;
        k = 2.0;
        set_g(std::tan(std::fmin(0.475 * rate, 1000.0) * 3.141592653589793 / rate));
        ic1eq = 0.0;
        ic2eq = 0.0;
        cached = false;
    }

    static double damping(double resonance) {
        return 2.0 - 2.0 * std::fmin(0.999, std::fmax(0.0, resonance));  // NaN gives 2
    }
    // The cutoff in Hz for base x 2^exponent, given 2^exponent; kept within 20 .. 0.45 x rate.
    double cutoff_hz(double base_cutoff, double exp2_exponent) const {
        // Written out rather than fmax/fmin (a library call per sample); NaN gives 20 Hz.
        const double fc = base_cutoff * exp2_exponent;
        const double low = fc > 20.0 ? fc : 20.0;
        const double high = 0.45 * sample_rate;
        return low < high ? low : high;
    }
    // False when the coefficients already belong to these inputs.
    bool needs_tune(double base_cutoff, double exponent, double new_k) const {
        return !cached || exponent != last_exponent || base_cutoff != last_cutoff || new_k != k;
    }
    // Stores the new coefficients; tan_value = tan(pi x cutoff_hz / rate).
    void commit_tune(double base_cutoff, double exponent, double new_k, double tan_value) {
        k = new_k;
        set_g(tan_value);
        last_exponent = exponent;
        last_cutoff = base_cutoff;
        cached = true;
    }
    // commit_tune with the coefficients already worked out (a1..a3 as set_g computes them).
    void commit_coefficients(double base_cutoff, double exponent, double new_k, double new_g,
                             double new_a1, double new_a2, double new_a3) {
        k = new_k;
        g = new_g;
        a1 = new_a1;
        a2 = new_a2;
        a3 = new_a3;
        last_exponent = exponent;
        last_cutoff = base_cutoff;
        cached = true;
    }
    // The whole update in one voice, with the standard library's functions.
    void tune(double base_cutoff, double exponent, double resonance) {
        const double new_k = damping(resonance);
        if (!needs_tune(base_cutoff, exponent, new_k)) return;
        const double fc = cutoff_hz(base_cutoff, std::exp2(exponent));
        commit_tune(base_cutoff, exponent, new_k, std::tan(3.141592653589793 * fc / sample_rate));
    }

    void set_g(double new_g) {
        g = new_g;
        a1 = 1.0 / ((g + k) * g + 1.0);
        a2 = g * a1;
        a3 = g * a2;
    }

    double process(double x) {
        const double y3 = x - ic2eq;
        const double y1 = a2 * y3 + a1 * ic1eq;
        const double y2 = a3 * y3 + (a2 * ic1eq + ic2eq);
        ic1eq = 2.0 * y1 - ic1eq;
        ic2eq = 2.0 * y2 - ic2eq;
        switch (mode) {
            case band_pass:
                return y1;
            case high_pass:
                return x - k * y1 - y2;
            case notch:
                return x - k * y1;
            default:
                return y2;
        }
    }

    double sample_rate = 44100.0;
    double g = 0.0;
    double k = 2.0;
    double a1 = 1.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double ic1eq = 0.0;
    double ic2eq = 0.0;
    Mode mode = low_pass;
    // What the coefficients were last computed from.
    bool cached = false;
    double last_exponent = 0.0;
    double last_cutoff = 0.0;
};

}  // namespace dorv
