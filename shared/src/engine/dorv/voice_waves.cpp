#include "engine/dorv/voice_waves.h"

#include "engine/dorv/lane_dispatch.h"

namespace dorv::lanes {
namespace {

constexpr std::size_t stretch = 64;  // the engine's samples per stretch at the most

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

// The slot's value where the wave needs no library call; a sine's phase (its value follows).
template <std::size_t W, Wave wave>
[[gnu::always_inline]] inline typename Pack<W>::D slot_value(typename Pack<W>::D& phase,
                                                             typename Pack<W>::D dt, double width,
                                                             bool anti_alias,
                                                             typename Pack<W>::I on) {
    if constexpr (wave == Wave::sine) {
        const typename Pack<W>::D p = phase;
        advance<W>(phase, dt, on);
        return p;
    } else {
        return oscillator<W, slot_shape(wave)>(phase, dt, width, anti_alias, on);
    }
}

// The slot values of both DCOs through the run into d1 and d2; the phases advance.
template <std::size_t W, Wave wave1, Wave wave2>
[[gnu::always_inline]] inline void slot_values(std::size_t begin, std::size_t end,
                                               const Columns& columns, RunMask running,
                                               double* phase1, double* phase2, const MixSettings& m,
                                               const MixRows& r, double* d1, double* d2) {
    using D = typename Pack<W>::D;
    columns.template each<W>([&]<std::size_t N>(std::size_t first,
                                                std::size_t step) __attribute__((always_inline)) {
        const auto at = [&](std::size_t j) { return first + j * step; };
        D p1[N], p2[N];
        for (std::size_t j = 0; j < N; ++j) {
            p1[j] = load<D>(phase1 + at(j));
            p2[j] = load<D>(phase2 + at(j));
        }
        for (std::size_t k = begin; k < end; ++k) {
            for (std::size_t j = 0; j < N; ++j) {
                const auto on = running.at<W>(k, at(j));
                const std::size_t x = k * r.stride + at(j);
                const std::size_t e = k * count + at(j);
                store(d1 + e,
                      slot_value<W, wave1>(p1[j], load<D>(r.inc1 + x), m.width1, m.anti_alias, on));
                store(d2 + e,
                      slot_value<W, wave2>(p2[j], load<D>(r.inc2 + x), m.width2, m.anti_alias, on));
            }
        }
        for (std::size_t j = 0; j < N; ++j) {
            store(phase1 + at(j), p1[j]);
            store(phase2 + at(j), p2[j]);
        }
    });
}

// A slot value as the DCO signal of its wave.
template <Wave wave>
[[gnu::always_inline]] inline double signal(double value) {
    if constexpr (wave == Wave::sine) return sine_of_phase(value);
    if constexpr (wave == Wave::enh) return enh_shape(value);
    return value;
}

// f(e) for the entry e of every running lane of the run; the others are never read.
template <std::size_t W, typename F>
[[gnu::always_inline]] inline void each_running(std::size_t begin, std::size_t end,
                                                const Columns& columns, RunMask running, F&& f) {
    for (std::size_t k = begin; k < end; ++k) {
        for (std::size_t i = 0; i < columns.n; ++i) {
            for (std::size_t lane = columns.at[i]; lane < columns.at[i] + W; ++lane) {
                if (running.rows[k * running.stride + lane] != 0) f(k * count + lane);
            }
        }
    }
}

// The library calls of the running entries.
template <std::size_t W, Wave wave1, Wave wave2>
[[gnu::always_inline]] inline void signals(std::size_t begin, std::size_t end,
                                           const Columns& columns, RunMask running, double* d1,
                                           double* d2) {
    each_running<W>(
        begin, end, columns, running, [&](std::size_t e) __attribute__((always_inline)) {
            d1[e] = signal<wave1>(d1[e]);
            d2[e] = signal<wave2>(d2[e]);
        });
}

// The super-saw stacks' sums of both DCOs through the run into s1 and s2; their phases advance.
template <std::size_t W, bool moving>
[[gnu::always_inline]] inline void stack_values(std::size_t begin, std::size_t end,
                                                const Columns& columns, RunMask running,
                                                StackLanes& stacks, double* s1, double* s2) {
    using D = typename Pack<W>::D;
    columns.template each<W>([&]<std::size_t N>(std::size_t first,
                                                std::size_t step) __attribute__((always_inline)) {
        for (std::size_t k = begin; k < end; ++k) {
            for (std::size_t j = 0; j < N; ++j) {
                const std::size_t at = first + j * step;
                D d1;
                D d2;
                stack_step<W, moving>(stacks, k, at, running.at<W>(k, at), d1, d2);
                store(s1 + k * count + at, d1);
                store(s2 + k * count + at, d2);
            }
        }
    });
}

// A DCO's signal beside the stacks (DcoStage::next): the stacks' sum `s`, below a stack mix of 1
// blended with the DCO's own value (a sine's of its phase, an Enh wave's saw), then for an Enh
// wave through the shaper.
template <Wave wave>
[[gnu::always_inline]] inline double stacked(double s, double slot, double stack_mix, bool blend) {
    double d = s;
    if (blend) {
        const double own = wave == Wave::sine ? sine_of_phase(slot) : slot;
        d = s * stack_mix + own * (1.0 - stack_mix);
    }
    return wave == Wave::enh ? enh_shape(d) : d;
}

// The library calls and blends of the running entries beside the stacks: d1 and d2 hold the
// stacks' sums, a1 and a2 the DCOs' slot values (read only when blending).
template <std::size_t W, Wave wave1, Wave wave2>
[[gnu::always_inline]] inline void stacked_signals(std::size_t begin, std::size_t end,
                                                   const Columns& columns, RunMask running,
                                                   const double* a1, const double* a2,
                                                   double stack_mix, bool blend, double* d1,
                                                   double* d2) {
    each_running<W>(
        begin, end, columns, running, [&](std::size_t e) __attribute__((always_inline)) {
            d1[e] = stacked<wave1>(d1[e], a1[e], stack_mix, blend);
            d2[e] = stacked<wave2>(d2[e], a2[e], stack_mix, blend);
        });
}

// mix_waves at the width W.
template <std::size_t W>
[[gnu::always_inline]] inline void waves(Wave wave1, Wave wave2, std::size_t begin, std::size_t end,
                                         const Columns& columns, RunMask running, double* phase1,
                                         double* phase2, std::uint32_t* rng, const MixSettings& m,
                                         const MixRows& r, StackMode stack_mode,
                                         StackLanes* stacks) {
    alignas(64) double d1[stretch * count];
    alignas(64) double d2[stretch * count];
    alignas(64) double a1[stretch * count];  // the DCOs' slot values beside the stacks
    alignas(64) double a2[stretch * count];
    with_wave(
        wave1, [&]<Wave a>() __attribute__((always_inline)) {
            with_wave(
                wave2, [&]<Wave b>() __attribute__((always_inline)) {
                    // Saw and pulse alone run inlined in the engine, with or without stacks.
                    if constexpr (shaped(a, b)) {
                        if (stack_mode == StackMode::none) {
                            slot_values<W, a, b>(begin, end, columns, running, phase1, phase2, m, r,
                                                 d1, d2);
                            signals<W, a, b>(begin, end, columns, running, d1, d2);
                            return;
                        }
                        // Below a stack mix of 1 the DCOs step beside the stacks.
                        const bool blend = stacks->stack_mix < 1.0;
                        if (blend)
                            slot_values<W, a, b>(begin, end, columns, running, phase1, phase2, m, r,
                                                 a1, a2);
                        if (stack_mode == StackMode::moving) {
                            stack_values<W, true>(begin, end, columns, running, *stacks, d1, d2);
                        } else {
                            stack_values<W, false>(begin, end, columns, running, *stacks, d1, d2);
                        }
                        stacked_signals<W, a, b>(begin, end, columns, running, a1, a2,
                                                 stacks->stack_mix, blend, d1, d2);
                    }
                });
        });
    const DcoRows dcos{d1, d2};
    mix<W, OscShape::saw, OscShape::saw, false, StackMode::none, true>(
        begin, end, columns, running, phase1, phase2, rng, m, r, nullptr, &dcos);
}

}  // namespace

template <>
void mix_waves<2>(Wave wave1, Wave wave2, std::size_t begin, std::size_t end, Columns columns,
                  RunMask running, double* phase1, double* phase2, std::uint32_t* rng,
                  MixSettings m, MixRows r, StackMode stack_mode, StackLanes* stacks) {
    waves<2>(wave1, wave2, begin, end, columns, running, phase1, phase2, rng, m, r, stack_mode,
             stacks);
}

template <>
DORV_WIDTH_4 void mix_waves<4>(Wave wave1, Wave wave2, std::size_t begin, std::size_t end,
                               Columns columns, RunMask running, double* phase1, double* phase2,
                               std::uint32_t* rng, MixSettings m, MixRows r, StackMode stack_mode,
                               StackLanes* stacks) {
    waves<4>(wave1, wave2, begin, end, columns, running, phase1, phase2, rng, m, r, stack_mode,
             stacks);
}

// GCC 12 stops with an internal error on the 8-lane version built for AVX-512, so that one is
// built for AVX2 (its vectors then run as two halves, with the same results).
template <>
DORV_WIDTH_4 void mix_waves<8>(Wave wave1, Wave wave2, std::size_t begin, std::size_t end,
                               Columns columns, RunMask running, double* phase1, double* phase2,
                               std::uint32_t* rng, MixSettings m, MixRows r, StackMode stack_mode,
                               StackLanes* stacks) {
    waves<8>(wave1, wave2, begin, end, columns, running, phase1, phase2, rng, m, r, stack_mode,
             stacks);
}

}  // namespace dorv::lanes
