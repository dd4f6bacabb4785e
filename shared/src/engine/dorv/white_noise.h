// The engine's noise source: a 32-bit xorshift generator. Every source starts from the same seed,
// so a voice's noise is reproducible from its creation on.
#pragma once

#include <cstdint>

namespace dorv {

inline constexpr std::uint32_t noise_seed = 0x12345679u;

// The generator's step on its own; noise_value turns the new state into the drawn value.
inline std::uint32_t xorshift_step(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Takes the state widened to double, so that a loop over many states can vectorise.
inline double noise_value(double state) {
    return state / 4294967295.0 * 2.0 - 1.0;
}

// One draw: advances the state and returns a value in -1..1.
inline double white_noise(std::uint32_t& state) {
    state = xorshift_step(state);
    return noise_value(static_cast<double>(state));
}

}  // namespace dorv
