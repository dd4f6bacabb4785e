// The stages of DorvEngine::run_lanes as vectors of W lanes: the voices take their lanes, then
// the mixer (the DCOs or the super-saw stacks, noise, patch input, ring modulation), then the
// filter and VCA. Included by the one file per width that builds them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/dorv/dorv_engine.h"
#include "engine/dorv/voice_lanes.h"
#include "engine/dorv/voice_waves.h"

namespace dorv {

// Where the voices of a run sit: voice v in lane v, or gathered, the j-th voice of the mask in
// lane j with its rows copied into the gather rows (and its output rows copied back).
template <bool gathered>
class LaneMap {
  public:
    static constexpr std::size_t none = lanes::count;  // a voice without a lane

    // When gathered, running voices take lanes in voice order: mask 0b10010 (voices 1 and 4) puts
    // voice 1 in lane 0 and voice 4 in lane 1, the others get `none`, and lanes_ becomes 0b11.
    // Otherwise the loop ends at once and lanes_ is the mask itself.
    LaneMap(std::uint32_t mask, std::size_t begin, std::size_t end) : begin_(begin), end_(end) {
        for (std::size_t v = 0, j = 0; gathered && v < lanes::count; ++v)
            lane_of_[v] = (mask & (1u << v)) ? j++ : none;
        lanes_ = gathered ? (1u << std::popcount(mask)) - 1u : mask;
    }
    // The lanes that hold a voice of the run.
    std::uint32_t lanes() const { return lanes_; }
    // Without gathering this returns v for voices outside the mask too, never `none`. Code that
    // writes back to the voices therefore has to test the mask rather than the lane.
    [[gnu::always_inline]] std::size_t lane(std::size_t v) const {
        return gathered ? lane_of_[v] : v;
    }
    // Per-sample rows of the run (samples begin..end-1) as the lanes read them: `from` itself,
    // or gathered into `into`.
    template <typename T>
    [[gnu::always_inline]] const T* rows(const T* from, T* into) const {
        if (!gathered) return from;
        // Only the samples of this run are copied, at the same sample index k as in the source.
        // Lanes without a voice and samples outside the run keep whatever `into` held before.
        for (std::size_t k = begin_; k < end_; ++k) {
            for (std::size_t v = 0; v < lanes::count; ++v) {
                if (lane(v) != none) into[k * lanes::count + lane(v)] = from[k * lanes::count + v];
            }
        }
        return into;
    }
    // A value per voice as the lanes read it.
    [[gnu::always_inline]] const double* values(const double* from, double* into) const {
        if (!gathered) return from;
        for (std::size_t v = 0; v < lanes::count; ++v) {
            if (lane(v) != none) into[lane(v)] = from[v];
        }
        return into;
    }

  private:
    std::size_t begin_;
    std::size_t end_;
    // Filled only when gathered; lane() does not read it otherwise.
    std::array<std::size_t, lanes::count> lane_of_;
    std::uint32_t lanes_;
};

// What every stage of a run's lanes reads: the voices' lanes, the vectors that hold them, where
// the lanes run, and the filter inputs.
template <bool gathered_lanes, typename Run>
struct LaneSet {
    // Lets a stage that knows only the set's type choose between the gather rows and the voices'
    // own rows at compile time.
    static constexpr bool gathered = gathered_lanes;
    // The map and the columns are held by reference, so a set must not outlive the locals of
    // run_lanes_as it is built from.
    const LaneMap<gathered_lanes>& map;
    const lanes::Columns& columns;
    Run running;
    double* mix;
};

// Turns the run-time layout into template arguments, so the kernels are built for each case.
// full_slots needs every vector that holds a running voice to be full of voices that run on all
// samples, because EveryLaneRuns ignores the mask: at W = 4, mask 0x0070 would also overwrite the
// output of voice 7.
template <std::size_t W>
[[gnu::always_inline]] inline void DorvEngine::run_lanes_in(const LaneRuns& r,
                                                            const StretchControl& c,
                                                            LaneLayout layout) {
    switch (layout) {
        case LaneLayout::gathered:
            run_lanes_as<W, true, lanes::RunMask>(r, c);
            break;
        case LaneLayout::full_slots:
            run_lanes_as<W, false, lanes::EveryLaneRuns>(r, c);
            break;
        default:
            run_lanes_as<W, false, lanes::RunMask>(r, c);
            break;
    }
}

// Sets up what both stages share, then runs the mixer before the filter, which reads the mix rows
// the mixer has just written.
template <std::size_t W, bool gathered, typename Run>
[[gnu::always_inline]] inline void DorvEngine::run_lanes_as(const LaneRuns& r,
                                                            const StretchControl& c) {
    LaneGather& g = gather_;
    const LaneMap<gathered> map(r.mask, r.begin, r.end);
    // Built from lanes, not voices, which is where gathering saves work: at W = 4, voices 0, 5 and
    // 10 touch three vectors in their own lanes but only one once they sit in lanes 0 to 2.
    const lanes::Columns columns = lanes::Columns::of<W>(map.lanes());
    Run running{};
    if constexpr (std::is_same_v<Run, lanes::RunMask>) {
        // With the same voices running on every sample, one row read at stride 0 is enough. Three
        // gathered voices give -1 in lanes 0 to 2; the row is cleared first because an earlier run
        // may have set more lanes.
        if (gathered && r.same) {
            g.row.fill(0);
            std::fill_n(g.row.begin(), std::popcount(r.mask), std::int64_t{-1});
        }
        running = r.same
                      ? lanes::RunMask{gathered ? g.row.data() : r.row.data(), 0}
                      : lanes::RunMask{map.rows(r.running.data(), g.running.data()), voice_count};
    }
    // The mix only carries samples from the mixer to the filter, so the gathered mix is never
    // copied back.
    const LaneSet<gathered, Run> set{map, columns, running,
                                     gathered ? g.mix.data() : scratch_.mix.data()};
    mix_lanes<W>(r, c, set);
    filter_lanes<W>(r, set);
}

// Copies the voices' oscillator and noise state into lane arrays, picks the kernel instance for
// the shapes and the stack mode, and copies the advanced state back. The kernels load neighbouring
// lanes as one vector, which separate Voice objects cannot offer.
template <std::size_t W, typename Set>
[[gnu::always_inline]] inline void DorvEngine::mix_lanes(const LaneRuns& r, const StretchControl& c,
                                                         const Set& set) {
    StretchBuffers& b = scratch_;
    LaneGather& g = gather_;
    const auto& map = set.map;
    // Every voice has the same parameters, so the same DCO shapes, filter mode and levels.
    const Voice& first = voices_[r.first];
    const EngineParams& p = first.params;
    const bool with_stacks = r.mixer == MixerPath::stack_lanes;
    // The last field is noise_later: the generators then jump end - begin steps at once after the
    // run. The jump table stops at 64 steps, so such a run must not be longer than that.
    const lanes::MixSettings m{
        first.dcos.width1, first.dcos.width2, first.dcos.dco1.anti_alias,
        p.noise_sh,        p.patch_target,    first.noise_level,
        first.osc1_level,  first.osc2_level,  first.ext_level,
        p.ring_mod,        p.ring_mod_lfo,    !p.noise_sh && first.noise_level == 0.0 && r.same};
    // Steady increments are one value per voice, read with stride 0; otherwise there is a row per
    // sample. The stride has to agree with the pointers chosen here.
    const lanes::MixRows rows{c.lfo.data(),
                              c.sample_hold.data(),
                              c.external.data(),
                              r.steady ? map.values(b.steady_inc1.data(), g.steady_inc1.data())
                                       : map.rows(b.inc1.data(), g.inc1.data()),
                              r.steady ? map.values(b.steady_inc2.data(), g.steady_inc2.data())
                                       : map.rows(b.inc2.data(), g.inc2.data()),
                              r.steady ? 0 : voice_count,
                              set.mix};
    std::array<double, voice_count> phase1{};
    std::array<double, voice_count> phase2{};
    std::array<std::uint32_t, voice_count> rng{};
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (map.lane(v) == map.none) continue;
        phase1[map.lane(v)] = voices_[v].dcos.dco1.phase;
        phase2[map.lane(v)] = voices_[v].dcos.dco2.phase;
        rng[map.lane(v)] = voices_[v].noise_rng;
    }
    // The stacks of all voices, slot by slot (on the stack-lanes path only).
    lanes::StackLanes stacks;
    // The stack lanes stay unset without stacks, and the kernels then get a null pointer in their
    // place.
    if (with_stacks) {
        const SawStack& model = first.dcos.stack;
        for (std::size_t i = 0; i < SawStack::lanes; ++i) {
            stacks.weight[i] = model.weight[i];
            stacks.ratio_step[i] = model.ratio_step[i];
            stacks.inverse_ratio_step[i] = model.inverse_ratio_step[i];
            for (std::size_t v = 0; v < voice_count; ++v) {
                if (map.lane(v) == map.none) continue;
                const SawStack& own = voices_[v].dcos.stack;
                stacks.phase[i][map.lane(v)] = own.phase[i];
                stacks.increment[i][map.lane(v)] = own.increment[i];
                stacks.inverse[i][map.lane(v)] = own.inverse_increment[i];
            }
        }
        stacks.scale = first.dcos.scale;
        stacks.stack_mix = first.dcos.stack_mix;
        stacks.anti_alias = model.anti_alias;
        // The base frequencies are read only in the moving mode, so a steady run leaves them null
        // and uses the increments loaded above.
        stacks.f1 = r.stack_rows ? map.rows(b.f1.data(), g.f1.data()) : nullptr;
        stacks.f2 = r.stack_rows ? map.rows(b.f2.data(), g.f2.data()) : nullptr;
    }
    const bool plain_mix = m.plain_mix(with_stacks);
    const auto mix = [&]<OscShape shape1, OscShape shape2, lanes::StackMode stack_mode>()
        __attribute__((always_inline)) {
        if constexpr (stack_mode != lanes::StackMode::none) {
            lanes::mix<W, shape1, shape2, false, stack_mode>(
                r.begin, r.end, set.columns, set.running, phase1.data(), phase2.data(), rng.data(),
                m, rows, &stacks);
        } else if (plain_mix) {
            lanes::mix<W, shape1, shape2, true, stack_mode>(
                r.begin, r.end, set.columns, set.running, phase1.data(), phase2.data(), rng.data(),
                m, rows, nullptr);
        } else {
            lanes::mix<W, shape1, shape2, false, stack_mode>(
                r.begin, r.end, set.columns, set.running, phase1.data(), phase2.data(), rng.data(),
                m, rows, nullptr);
        }
    };
    const lanes::Wave wave1 = lanes::wave_of(first.dcos.shape1, first.dcos.enh1);
    const lanes::Wave wave2 = lanes::wave_of(first.dcos.shape2, first.dcos.enh2);
    const bool saw1 = first.dcos.shape1 == OscShape::saw;
    const bool saw2 = first.dcos.shape2 == OscShape::saw;
    // Written as a negated comparison to agree with the blend test in lanes::mix: a NaN stack mix
    // counts as stacks alone in both.
    const bool stacks_alone = with_stacks && !(first.dcos.stack_mix < 1.0);
    const auto by_shapes = [&]<lanes::StackMode stack_mode>() __attribute__((always_inline)) {
        // Stacks alone never read the DCO shapes, so all such runs share the saw/saw instance.
        if (stacks_alone || (saw1 && saw2)) {
            mix.template operator()<OscShape::saw, OscShape::saw, stack_mode>();
        } else if (saw1) {
            mix.template operator()<OscShape::saw, OscShape::pulse, stack_mode>();
        } else if (saw2) {
            mix.template operator()<OscShape::pulse, OscShape::saw, stack_mode>();
        } else {
            mix.template operator()<OscShape::pulse, OscShape::pulse, stack_mode>();
        }
    };
    const lanes::StackMode stack_mode = !with_stacks   ? lanes::StackMode::none
                                        : r.stack_rows ? lanes::StackMode::moving
                                                       : lanes::StackMode::steady;
    // This test has to come before by_shapes, which treats every shape other than saw as a pulse.
    if (with_stacks ? lanes::shaped_beside_stacks(wave1, wave2, !stacks_alone)
                    : lanes::shaped(wave1, wave2)) {
        lanes::mix_waves<W>(wave1, wave2, r.begin, r.end, set.columns, set.running.as_rows(),
                            phase1.data(), phase2.data(), rng.data(), m, rows, stack_mode,
                            with_stacks ? &stacks : nullptr);
    } else if (stack_mode == lanes::StackMode::none) {
        by_shapes.template operator()<lanes::StackMode::none>();
    } else if (stack_mode == lanes::StackMode::moving) {
        by_shapes.template operator()<lanes::StackMode::moving>();
    } else {
        by_shapes.template operator()<lanes::StackMode::steady>();
    }
    // The mask test keeps voices outside the run untouched and, when gathered, keeps `none` from
    // being used as an index. Of the stacks only the phases go back, as stack_step does not change
    // the increments.
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(r.mask & (1u << v))) continue;
        voices_[v].dcos.dco1.phase = phase1[map.lane(v)];
        voices_[v].dcos.dco2.phase = phase2[map.lane(v)];
        voices_[v].noise_rng = rng[map.lane(v)];
        if (!with_stacks) continue;
        for (std::size_t i = 0; i < SawStack::lanes; ++i)
            voices_[v].dcos.stack.phase[i] = stacks.phase[i][map.lane(v)];
    }
}

// Runs filter and VCA over the mix rows, with the integrators held in lane arrays between a load
// and a masked write-back. Level and filter mode come from the first voice and apply to the whole
// run.
template <std::size_t W, typename Set>
[[gnu::always_inline]] inline void DorvEngine::filter_lanes(const LaneRuns& r, const Set& set) {
    StretchBuffers& b = scratch_;
    LaneGather& g = gather_;
    const auto& map = set.map;
    std::array<double, voice_count> ic1{};
    std::array<double, voice_count> ic2{};
    std::array<double, voice_count> gain{};
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (map.lane(v) == map.none) continue;
        ic1[map.lane(v)] = voices_[v].filter.ic1eq;
        ic2[map.lane(v)] = voices_[v].filter.ic2eq;
        gain[map.lane(v)] = voices_[v].velocity_gain;
    }
    // Picks the source that fits the stride given below: one value per voice when steady, a row
    // per sample otherwise.
    const auto coefficients = [&](const auto& steady, const auto& per_sample, auto& steady_into,
                                  auto& per_sample_into) __attribute__((always_inline)) {
        return r.steady ? map.values(steady.data(), steady_into.data())
                        : map.rows(per_sample.data(), per_sample_into.data());
    };
    double* const out = Set::gathered ? g.out.data() : b.out.data();
    // The kernel stores the old output again for a lane that is off, and the copy at the end takes
    // every sample of the run. Without this load, samples on which a voice pauses would come back
    // as leftovers of an earlier run. Ungathered, the call copies nothing.
    map.rows(b.out.data(), g.out.data());  // lanes that do not run keep their output
    const lanes::FilterRows rows{set.mix,
                                 coefficients(b.steady_a1, b.a1, g.steady_a1, g.a1),
                                 coefficients(b.steady_a2, b.a2, g.steady_a2, g.a2),
                                 coefficients(b.steady_a3, b.a3, g.steady_a3, g.a3),
                                 coefficients(b.steady_k, b.k, g.steady_k, g.k),
                                 r.steady ? 0 : voice_count,
                                 map.rows(b.vca.data(), g.vca.data()),
                                 out};
    const double level = voices_[r.first].params.vca_level;
    const auto run = [&]<VoiceFilter::Mode mode>() __attribute__((always_inline)) {
        lanes::filter<W, mode>(r.begin, r.end, set.columns, set.running, ic1.data(), ic2.data(),
                               gain.data(), level, rows);
    };
    // The mode becomes a template argument, so the per-sample loop has no branch on it; the
    // damping row is read only for high-pass and notch.
    switch (voices_[r.first].filter.mode) {
        case VoiceFilter::band_pass:
            run.template operator()<VoiceFilter::band_pass>();
            break;
        case VoiceFilter::high_pass:
            run.template operator()<VoiceFilter::high_pass>();
            break;
        case VoiceFilter::notch:
            run.template operator()<VoiceFilter::notch>();
            break;
        default:
            run.template operator()<VoiceFilter::low_pass>();
            break;
    }
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(r.mask & (1u << v))) continue;
        voices_[v].filter.ic1eq = ic1[map.lane(v)];
        voices_[v].filter.ic2eq = ic2[map.lane(v)];
        if (!Set::gathered) continue;
        // Moves each output from its lane to its voice: with 16 lanes, voice 5 in lane 1 at sample
        // 2 goes from entry 33 to entry 37.
        for (std::size_t k = r.begin; k < r.end; ++k)
            b.out[k * voice_count + v] = g.out[k * voice_count + map.lane(v)];
    }
}

}  // namespace dorv
