// The mixer stage of the voices as lanes (lanes::mix) where a DCO plays a sine or an Enh wave.
// The C library's sin and tanh cannot be replaced by vector versions (they round differently),
// so the run goes in three passes: the phases and the slot values as vectors (a sine's phase,
// an Enh wave's saw; beside them the super-saw stacks' sums), then sine_of_phase, the blend with
// the stacks and enh_shape entry by entry with nothing else live across the calls, then the
// mixer as vectors. Built on their own, so that the saw and pulse
// kernels the engine inlines stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/dorv/lane_dispatch.h"
#include "engine/dorv/oscillator.h"
#include "engine/dorv/voice_lanes.h"

namespace dorv::lanes {

// A DCO's wave: its slot's shape, and for Enh a saw through enh_shape.
enum class Wave : std::uint8_t {
    sine = static_cast<std::uint8_t>(OscShape::sine),
    saw = static_cast<std::uint8_t>(OscShape::saw),
    pulse = static_cast<std::uint8_t>(OscShape::pulse),
    enh,
};

constexpr Wave wave_of(OscShape shape, bool enh_wave) {
    return enh_wave ? Wave::enh : static_cast<Wave>(shape);
}

constexpr OscShape slot_shape(Wave wave) {
    return wave == Wave::enh ? OscShape::saw : static_cast<OscShape>(wave);
}

// A sine or an Enh wave on either DCO: mix_waves runs the mixer, not the inlined kernels.
constexpr bool shaped(Wave wave1, Wave wave2) {
    return wave1 == Wave::sine || wave1 == Wave::enh || wave2 == Wave::sine || wave2 == Wave::enh;
}

// Beside the super-saw stacks (`blended`: below a stack mix of 1) mix_waves runs the mixer where
// an Enh wave shapes a DCO signal or a sine is blended in.
constexpr bool shaped_beside_stacks(Wave wave1, Wave wave2, bool blended) {
    return wave1 == Wave::enh || wave2 == Wave::enh ||
           (blended && (wave1 == Wave::sine || wave2 == Wave::sine));
}

// lanes::mix<W, ..., false> for the waves given: without stacks (StackMode::none, `stacks` null)
// shaped(wave1, wave2) holds, with them shaped_beside_stacks(...). The
// settings and rows come by value: the caller's own stay out of reach of the call, so that its
// inlined kernels keep them in registers. One version per width, built for the instruction set
// of that width's lanes (lane_dispatch.h).
template <std::size_t W>
void mix_waves(Wave wave1, Wave wave2, std::size_t begin, std::size_t end, Columns columns,
               RunMask running, double* phase1, double* phase2, std::uint32_t* rng, MixSettings m,
               MixRows r, StackMode stack_mode, StackLanes* stacks);

template <>
void mix_waves<2>(Wave wave1, Wave wave2, std::size_t begin, std::size_t end, Columns columns,
                  RunMask running, double* phase1, double* phase2, std::uint32_t* rng,
                  MixSettings m, MixRows r, StackMode stack_mode, StackLanes* stacks);
template <>
DORV_WIDTH_4 void mix_waves<4>(Wave wave1, Wave wave2, std::size_t begin, std::size_t end,
                               Columns columns, RunMask running, double* phase1, double* phase2,
                               std::uint32_t* rng, MixSettings m, MixRows r, StackMode stack_mode,
                               StackLanes* stacks);
template <>
DORV_WIDTH_4 void mix_waves<8>(Wave wave1, Wave wave2, std::size_t begin, std::size_t end,
                               Columns columns, RunMask running, double* phase1, double* phase2,
                               std::uint32_t* rng, MixSettings m, MixRows r, StackMode stack_mode,
                               StackLanes* stacks);

}  // namespace dorv::lanes
