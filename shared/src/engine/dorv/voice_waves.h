// The mixer stage of the voices as lanes (lanes::mix) for DCO waves with a sine or an Enh wave
// on either DCO. Their kernels spend most of their time in the C library's sine and tanh, lane by
// lane, so a call per run costs nothing beside them; built on their own, the saw and pulse
// kernels the engine inlines stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/dorv/voice_lanes.h"

namespace dorv::lanes {

// lanes::mix<W, wave1, wave2, false> for the waves given; shaped(wave1, wave2) holds.
template <std::size_t W>
void mix_waves(Wave wave1, Wave wave2, std::size_t begin, std::size_t end, const Columns& columns,
               RunMask running, double* phase1, double* phase2, std::uint32_t* rng,
               const MixSettings& m, const MixRows& r, StackLanes* stacks);

extern template void mix_waves<2>(Wave, Wave, std::size_t, std::size_t, const Columns&, RunMask,
                                  double*, double*, std::uint32_t*, const MixSettings&,
                                  const MixRows&, StackLanes*);
extern template void mix_waves<4>(Wave, Wave, std::size_t, std::size_t, const Columns&, RunMask,
                                  double*, double*, std::uint32_t*, const MixSettings&,
                                  const MixRows&, StackLanes*);
extern template void mix_waves<8>(Wave, Wave, std::size_t, std::size_t, const Columns&, RunMask,
                                  double*, double*, std::uint32_t*, const MixSettings&,
                                  const MixRows&, StackLanes*);

}  // namespace dorv::lanes
