// The control oscillator's random period variation, drawn once per stretch of beats.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plugin/src/dsp/synth_plugin.h"

namespace {

constexpr std::uint64_t kSecondSeed = 0xa5a55a5a12345678ull;

// The first output of SplitMix64 started from `state`, as a fraction in [0, 1).
double splitmix_unit(std::uint64_t state) {
    std::uint64_t z = state + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z = z ^ (z >> 31);
    return static_cast<double>(z >> 11) * 0x1p-53;
}

}  // namespace

double SynthPlugin::variation_multiplier(std::int64_t stretch, double amount) {
    const auto state = static_cast<std::uint64_t>(stretch);
    const double a = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
    // `amount` is the chance that the stretch varies at all.
    if (splitmix_unit(state) >= a) return 1.0;
    const double u2 = splitmix_unit(state ^ kSecondSeed);
    if (u2 < 0.45) return 2.0;
    if (u2 < 0.75) return 1.5;
    if (u2 < 0.92) return 2.0 / 3.0;
    return 0.5;
}
