#include "engine/dorv/voice_waves.h"

#include "engine/dorv/lane_dispatch.h"

namespace dorv::lanes {
namespace {

// f.template operator()<w>() for the wave w.
template <typename F>
[[gnu::always_inline]] inline void with_wave(Wave wave, F&& f) {
    switch (wave) {
        case Wave::sine:
            f.template operator()<Wave::sine>();
            break;
        case Wave::saw:
            f.template operator()<Wave::saw>();
            break;
        case Wave::pulse:
            f.template operator()<Wave::pulse>();
            break;
        default:
            f.template operator()<Wave::enh>();
            break;
    }
}

}  // namespace

template <std::size_t W>
DORV_CLONES void mix_waves(Wave wave1, Wave wave2, std::size_t begin, std::size_t end,
                           const Columns& columns, RunMask running, double* phase1, double* phase2,
                           std::uint32_t* rng, const MixSettings& m, const MixRows& r,
                           StackLanes* stacks) {
    with_wave(
        wave1, [&]<Wave a>() __attribute__((always_inline)) {
            with_wave(
                wave2, [&]<Wave b>() __attribute__((always_inline)) {
                    // Saw and pulse on both DCOs run inlined in the engine instead.
                    if constexpr (shaped(a, b))
                        mix<W, a, b, false>(begin, end, columns, running, phase1, phase2, rng, m, r,
                                            stacks);
                });
        });
}

template void mix_waves<2>(Wave, Wave, std::size_t, std::size_t, const Columns&, RunMask, double*,
                           double*, std::uint32_t*, const MixSettings&, const MixRows&,
                           StackLanes*);
template void mix_waves<4>(Wave, Wave, std::size_t, std::size_t, const Columns&, RunMask, double*,
                           double*, std::uint32_t*, const MixSettings&, const MixRows&,
                           StackLanes*);
template void mix_waves<8>(Wave, Wave, std::size_t, std::size_t, const Columns&, RunMask, double*,
                           double*, std::uint32_t*, const MixSettings&, const MixRows&,
                           StackLanes*);

}  // namespace dorv::lanes
