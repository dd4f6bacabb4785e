// The voice's mixer: the patch input routed by the patch target, the noise and both DCOs at
// their levels, then the ring modulator. Written once for one voice (T = double) and for the
// voices side by side (T = a vector of doubles), so that both compute the same operations.
#pragma once

#include <cstdint>

#include "engine/dorv/engine_params.h"

namespace dorv {

// `noise_term` is the noise at its level; `ring` the ring modulation amount (0..1).
template <typename T>
[[gnu::always_inline]] inline T patch_mix(std::uint8_t target, T d1, T d2, T in, T noise_term,
                                          double osc1_level, double osc2_level,
                                          double ext_level, double ring) {
    T ext{};
    switch (target) {
        case EngineParams::patch_replaces_dco1:
            d1 = in;
            break;
        case EngineParams::patch_replaces_dco2:
            d2 = in;
            break;
        default:  // the external path, and any unknown code
            ext = in;
            break;
    }
    T sum = noise_term + (osc1_level * d1 + osc2_level * d2) + ext_level * ext;
    if (ring > 0.0) sum = d1 * d2 * ring + (1.0 - ring) * sum;
    return sum;
}

}  // namespace dorv
