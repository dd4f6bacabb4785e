// Helpers shared by the engine tests: render a stretch of samples and look at it.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/dorv/dorv_engine.h"

namespace dorv::test {

// Everything that costs on: super saw, noise, ring modulation, a resonant filter under both
// modulations, band-limited edges.
inline EngineParams heavy_patch() {
    EngineParams p;
    p.osc1_level = 1.0;
    p.osc2_level = 1.0;
    p.super_saw = 1.0;
    p.super_detune = 1.0;
    p.noise = 1.0;
    p.ring_mod = 0.5;
    p.filter_resonance = 1.0;
    p.filter_control = 6.0;
    p.filter_mod = 6.0;
    p.control_rate = 7.0;
    p.anti_alias = true;
    p.vca_level = 1.0;
    p.output_level = 1.0;
    return p;
}

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;

    double peak() const {
        double p = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            p = std::fmax(p, std::fabs(left[i]));
            p = std::fmax(p, std::fabs(right[i]));
        }
        return p;
    }
    double rms() const {
        double s = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i)
            s += left[i] * left[i] + right[i] * right[i];
        return left.empty() ? 0.0 : std::sqrt(s / (2.0 * static_cast<double>(left.size())));
    }
    bool finite() const {
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
        }
        return true;
    }
};

// Renders `samples` samples in blocks of `block` (the plugin renders in blocks too).
inline Stereo render(DorvEngine& engine, std::size_t samples, std::size_t block = 512) {
    Stereo out{std::vector<float>(samples), std::vector<float>(samples)};
    for (std::size_t pos = 0; pos < samples; pos += block) {
        const std::size_t len = std::min(block, samples - pos);
        engine.process_block({out.left.data() + pos, len}, {out.right.data() + pos, len});
    }
    return out;
}

inline std::size_t seconds(double s, double rate) {
    return static_cast<std::size_t>(std::lround(s * rate));
}

}  // namespace dorv::test
