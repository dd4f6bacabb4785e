// The per-sample DSP of all 16 voices side by side: the voices are the lanes of vectors of W
// doubles (8 with AVX-512, 4 with AVX2, 2 with SSE2), and each sample runs over those of the
// 16 / W vectors of every stage that hold a running voice (Columns). The arithmetic is that of Oscillator::next_sample, the engine's mixer and
// VoiceFilter::process, operation for operation, so the results are the same bits.
//
// Layout: every per-sample row holds one value per voice (entry k x 16 + v for sample k). A lane
// runs where its entry in the run mask is -1 (0: it keeps its state and output).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/dorv/oscillator.h"
#include "engine/dorv/patch_mix.h"
#include "engine/dorv/saturating_cast.h"
#include "engine/dorv/saw_stack.h"
#include "engine/dorv/voice_filter.h"

namespace dorv::lanes {

inline constexpr std::size_t count = 16;

template <std::size_t W>
struct Pack {
    typedef double D __attribute__((vector_size(W * sizeof(double))));
    typedef std::int64_t I __attribute__((vector_size(W * sizeof(double))));
    typedef std::uint32_t U __attribute__((vector_size(W * sizeof(std::uint32_t))));
    typedef std::int32_t M __attribute__((vector_size(W * sizeof(std::int32_t))));
};

template <typename T, typename E>
[[gnu::always_inline]] inline T load(const E* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T, typename E>
[[gnu::always_inline]] inline void store(E* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Where the lanes run: a row per sample (stride count), or the same row on every sample (0).
struct RunMask {
    const std::int64_t* rows;
    std::size_t stride;

    template <std::size_t W>
    [[gnu::always_inline]] typename Pack<W>::I at(std::size_t k, std::size_t c) const {
        return load<typename Pack<W>::I>(rows + k * stride + c);
    }
    RunMask as_rows() const { return *this; }
};

// Every lane of every vector that runs does so on every sample of the run: the selects between
// a lane's new and old values fold away.
struct EveryLaneRuns {
    template <std::size_t W>
    [[gnu::always_inline]] typename Pack<W>::I at(std::size_t, std::size_t) const {
        return typename Pack<W>::I{} - 1;
    }
    // The same as rows, for the kernels built apart that take those.
    static RunMask as_rows() {
        static constexpr std::int64_t every[count] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                      -1, -1, -1, -1, -1, -1, -1, -1};
        return {every, 0};
    }
};

// The vectors of W lanes that hold a running voice (by their first lane); the others are
// skipped by every stage. The stages take them two at a time so that two chains overlap, and
// an odd one alone.
struct Columns {
    std::size_t at[count];
    std::size_t n = 0;

    template <std::size_t W>
    static Columns of(std::uint32_t mask) {
        Columns c;
        for (std::size_t v = 0; v < count; v += W) {
            if ((mask >> v) & ((1u << W) - 1u)) c.at[c.n++] = v;
        }
        return c;
    }
    // f.template operator()<N>(first, step) for N = 2 or 1 columns at first, first + step. With
    // every column running the offsets are the loop's own (constants to the compiler).
    template <std::size_t W, typename F>
    [[gnu::always_inline]] void each(F&& f) const {
        if (n == count / W) {
            for (std::size_t c = 0; c < count; c += 2 * W)
                f.template operator()<2>(c, W);
            return;
        }
        std::size_t i = 0;
        for (; i + 1 < n; i += 2)
            f.template operator()<2>(at[i], at[i + 1] - at[i]);
        if (i < n) f.template operator()<1>(at[i], std::size_t{0});
    }
};

// poly_blep: both polynomials, then the one that applies.
template <std::size_t W>
[[gnu::always_inline]] inline typename Pack<W>::D blep(typename Pack<W>::D t,
                                                       typename Pack<W>::D dt) {
    using D = typename Pack<W>::D;
    const D x1 = t / dt;
    const D rising = 2.0 * x1 - x1 * x1 - 1.0;
    const D x2 = (t - 1.0) / dt;
    const D falling = x2 * x2 + 2.0 * x2 + 1.0;
    const D zero{};
    const D late = t > 1.0 - dt ? falling : zero;
    const D edge = t < dt ? rising : late;
    return dt <= 0.0 ? zero : edge;
}

// The phase one increment on, wrapped into 0..1, where `on` (Oscillator::next_sample's step).
template <std::size_t W>
[[gnu::always_inline]] inline void advance(typename Pack<W>::D& phase, typename Pack<W>::D dt,
                                           typename Pack<W>::I on) {
    using D = typename Pack<W>::D;
    const D p = phase;
    const D next = p + dt;
    const D wrapped = next >= 1.0 ? next - 1.0 : next;
    phase = on ? wrapped : p;
}

// Oscillator::next_sample (saw or pulse): the value; the phase advances where `on`.
template <std::size_t W, OscShape shape>
[[gnu::always_inline]] inline typename Pack<W>::D oscillator(typename Pack<W>::D& phase,
                                                             typename Pack<W>::D dt, double width,
                                                             bool anti_alias,
                                                             typename Pack<W>::I on) {
    using D = typename Pack<W>::D;
    using I = typename Pack<W>::I;
    const D p = phase;
    D value;
    if constexpr (shape == OscShape::saw) {
        value = 2.0 * p - 1.0;
        if (anti_alias) value -= blep<W>(p, dt);
    } else {
        const D one = D{} + 1.0;
        value = p < width ? one : -one;
        if (anti_alias) {
            D q = p + 1.0 - width;
            q = (q >= 1.0) & (q < 2.0) ? q - 1.0 : q;
            const I odd = ~((q >= 0.0) & (q < 1.0));
            for (std::size_t i = 0; i < W; ++i) {
                // Only a phase outside 0..1 gets here: the remainder as Oscillator computes it.
                if (odd[i] == 0) continue;
                double r = std::fmod(q[i], 1.0);
                if (r < 0.0) r += 1.0;
                q[i] = r;
            }
            value += blep<W>(p, dt);
            value -= blep<W>(q, dt);
        }
    }
    advance<W>(phase, dt, on);
    return value;
}

// One envelope of every voice as lanes: the step's target and factor, and the level.
struct EnvelopeLanes {
    alignas(64) double target[count];
    alignas(64) double coef[count];
    alignas(64) double level[count];
};

// Envelope::next_sample of every lane of both envelopes while no lane changes stage: each stage
// is a one-pole step of the level towards a target (attack 1, decay and sustain the sustain
// level, release 0; hold is a step from 1 to 1 and delay one from the level to 0 at a factor of
// 1). Writes each sample's value (the new level) into the rows and leaves the levels in
// `level`. The two envelopes run in one loop, two vectors of voices at a time, so that four
// chains overlap. The caller checks afterwards where a lane would have changed stage.
// With `staggered` lane v runs from sample from[v] on only: before it, its level and its rows
// stay as they are (a voice that stepped on its own and rejoins the lanes).
template <std::size_t W, bool staggered = false>
[[gnu::always_inline]] inline void envelope_runs(std::size_t begin, std::size_t end,
                                                 const Columns& columns, EnvelopeLanes& a,
                                                 EnvelopeLanes& b, double* rows_a,
                                                 double* rows_b,
                                                 const std::int64_t* from = nullptr) {
    using D = typename Pack<W>::D;
    using I = typename Pack<W>::I;
    columns.template each<W>([&]<std::size_t N>(std::size_t first, std::size_t step)
                                  __attribute__((always_inline)) {
        const auto at = [&](std::size_t j) { return first + j * step; };
        D la[N], lb[N], ta[N], tb[N], ca[N], cb[N];
        I starts[N];
        for (std::size_t j = 0; j < N; ++j) {
            la[j] = load<D>(a.level + at(j));
            lb[j] = load<D>(b.level + at(j));
            ta[j] = load<D>(a.target + at(j));
            tb[j] = load<D>(b.target + at(j));
            ca[j] = load<D>(a.coef + at(j));
            cb[j] = load<D>(b.coef + at(j));
            if constexpr (staggered) starts[j] = load<I>(from + at(j));
        }
        for (std::size_t k = begin; k < end; ++k) {
            for (std::size_t j = 0; j < N; ++j) {
                const D na = la[j] + (ta[j] - la[j]) * ca[j];
                const D nb = lb[j] + (tb[j] - lb[j]) * cb[j];
                double* ra = rows_a + k * count + at(j);
                double* rb = rows_b + k * count + at(j);
                if constexpr (staggered) {
                    const I on = (I{} + static_cast<std::int64_t>(k)) >= starts[j];
                    la[j] = on ? na : la[j];
                    lb[j] = on ? nb : lb[j];
                    store(ra, on ? na : load<D>(ra));
                    store(rb, on ? nb : load<D>(rb));
                } else {
                    la[j] = na;
                    lb[j] = nb;
                    store(ra, na);
                    store(rb, nb);
                }
            }
        }
        for (std::size_t j = 0; j < N; ++j) {
            store(a.level + at(j), la[j]);
            store(b.level + at(j), lb[j]);
        }
    });
}

// Where the DCO signals come from: the DCOs alone, or the super-saw stacks (blended with the
// DCOs below a stack mix of 1) with increments that hold through the run or follow each sample's
// frequencies.
enum class StackMode : std::uint8_t { none, steady, moving };

// The super-saw stacks of all voices: slot lane i (SawStack's numbering) of voice v at [i][v].
struct StackLanes {
    alignas(64) double phase[SawStack::lanes][count];
    alignas(64) double increment[SawStack::lanes][count];
    alignas(64) double inverse[SawStack::lanes][count];
    // The same for every voice.
    double weight[SawStack::lanes];
    double ratio_step[SawStack::lanes];
    double inverse_ratio_step[SawStack::lanes];
    double scale;
    // The stacks' share of the DCO signals: below 1 the DCOs are blended in beside them.
    double stack_mix;
    bool anti_alias;
    // StackMode::moving: the base frequencies of each sample (rows as the mixer's), from which
    // the increments are worked out as SawStack::set_increments does.
    const double* f1;
    const double* f2;
};

// SawStack::step for the voices at c, both stacks, on sample k: the weighted sums in slot order,
// times the scale; the phases advance where `on`.
template <std::size_t W, bool moving>
[[gnu::always_inline]] inline void stack_step(StackLanes& s, std::size_t k, std::size_t c,
                                              typename Pack<W>::I on, typename Pack<W>::D& d1,
                                              typename Pack<W>::D& d2) {
    using D = typename Pack<W>::D;
    const D zero{};
    D sums[2] = {zero, zero};
    for (std::size_t half = 0; half < 2; ++half) {
        D f = zero;
        D inverse_f = zero;
        if constexpr (moving) {
            f = load<D>((half == 0 ? s.f1 : s.f2) + k * count + c);
            inverse_f = saw_inverse_frequency(f);
        }
        for (std::size_t j = 0; j < SawStack::size; ++j) {
            const std::size_t i = half * SawStack::second + j;
            const D p = load<D>(s.phase[i] + c);
            D dt;
            D inv = zero;
            if constexpr (moving) {
                saw_increment(f, inverse_f, s.ratio_step[i], s.inverse_ratio_step[i],
                              SawStack::max_increment, dt, inv);
            } else {
                dt = load<D>(s.increment[i] + c);
            }
            D v = 2.0 * p - 1.0;
            if (s.anti_alias) {
                if constexpr (!moving) inv = load<D>(s.inverse[i] + c);
                const D x1 = p * inv;
                const D rising = 2.0 * x1 - x1 * x1 - 1.0;
                const D x2 = (p - 1.0) * inv;
                const D falling = x2 * x2 + 2.0 * x2 + 1.0;
                const D late = p > 1.0 - dt ? falling : zero;
                v -= p < dt ? rising : late;
            }
            const D next = p + dt;
            const D wrapped = next >= 1.0 ? next - 1.0 : next;
            store(s.phase[i] + c, on ? wrapped : p);
            sums[half] += v * s.weight[i];
        }
    }
    d1 = sums[0] * s.scale;
    d2 = sums[1] * s.scale;
}

// The settings of the mixer stage (the same for every voice).
struct MixSettings {
    double width1;
    double width2;
    bool anti_alias;
    bool noise_sh;
    std::uint8_t patch_target;
    double noise_level;
    double osc1_level;
    double osc2_level;
    double ext_level;
    double ring_mod;
    double ring_mod_lfo;
    // The noise is not in the mix and every lane runs all of the run or none of it: the
    // generators then advance once for the whole run (noise_jump).
    bool noise_later;

    // No stacks, no band-limited edges, no noise in the mix, the patch input on the external
    // path and no ring modulation: the mixer is the sum of the levels alone.
    bool plain_mix(bool stacks) const {
        return !stacks && !anti_alias && noise_level == 0.0 &&
               patch_target != EngineParams::patch_replaces_dco1 &&
               patch_target != EngineParams::patch_replaces_dco2 && !(ring_mod > 0.0) &&
               ring_mod_lfo == 0.0;
    }
};

// xorshift_step is linear in the bits of the state: after[n][b] is the state n steps on from the
// state with only bit b set, and the state n steps on from any state is the exclusive or of
// those of its set bits.
struct NoiseJump {
    std::uint32_t after[65][32];
};
constexpr NoiseJump make_noise_jump() {
    NoiseJump j{};
    for (std::size_t b = 0; b < 32; ++b) {
        std::uint32_t x = 1u << b;
        for (std::size_t n = 0; n <= 64; ++n) {
            j.after[n][b] = x;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
        }
    }
    return j;
}
inline constexpr NoiseJump noise_jump = make_noise_jump();

// n steps (n <= 64) of every lane's generator.
template <std::size_t W>
[[gnu::always_inline]] inline typename Pack<W>::U noise_steps(typename Pack<W>::U x,
                                                              std::size_t n) {
    using U = typename Pack<W>::U;
    U out{};
    for (std::size_t b = 0; b < 32; ++b)
        out ^= -((x >> static_cast<std::uint32_t>(b)) & 1u) & noise_jump.after[n][b];
    return out;
}

// Per-sample inputs shared by all voices, and the rows the mixer reads and writes.
struct MixRows {
    const double* lfo;          // per sample
    const double* sample_hold;  // per sample
    const double* external;     // per sample
    const double* inc1;         // per voice (and sample, see stride): DCO increments
    const double* inc2;
    std::size_t stride;  // count: a row per sample; 0: the same row on every sample
    double* mix;         // per voice and sample: filter input
};

// DCO signals worked out before the mixer, per voice and sample (entry k x count + v).
struct DcoRows {
    const double* d1;
    const double* d2;
};

// One sample of DCO 1 and 2, noise, patch routing, mixer and ring modulation for the voices at
// c; `in` is the patch input, `ring` the ring modulation amount of the sample. With `given` the
// DCO signals are read from `dcos` (the phases are then left alone).
template <std::size_t W, OscShape shape1, OscShape shape2, bool plain, StackMode stack_mode,
          bool given = false, typename Run>
[[gnu::always_inline]] inline void mix_sample(std::size_t k, std::size_t c,
                                              Run running, typename Pack<W>::D& p1,
                                              typename Pack<W>::D& p2, typename Pack<W>::U& rng,
                                              const MixSettings& m, const MixRows& r,
                                              StackLanes* stacks, bool blend,
                                              typename Pack<W>::D in, double ring,
                                              const DcoRows* dcos = nullptr) {
    using D = typename Pack<W>::D;
    using U = typename Pack<W>::U;
    using M = typename Pack<W>::M;
    const std::size_t e = k * count + c;
    const auto on = running.template at<W>(k, c);
    if constexpr (plain) {
        // The same operations as below for plain DCOs without band-limited edges, with the
        // noise not in the mix, the patch input on the external path and no ring modulation.
        const std::size_t at = k * r.stride + c;
        const D d1 = oscillator<W, shape1>(p1, load<D>(r.inc1 + at), m.width1, false, on);
        const D d2 = oscillator<W, shape2>(p2, load<D>(r.inc2 + at), m.width2, false, on);
        if (!m.noise_later && !m.noise_sh) {
            U x = rng;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            rng = __builtin_convertvector(on, M) ? x : rng;
        }
        const D noise_term{};
        store(r.mix + e,
              noise_term + (m.osc1_level * d1 + m.osc2_level * d2) + m.ext_level * in);
        (void)stacks;
        (void)blend;
        (void)ring;
        return;
    }
    static_assert(!(plain && given));
    D d1;
    D d2;
    if constexpr (given) {
        d1 = load<D>(dcos->d1 + e);
        d2 = load<D>(dcos->d2 + e);
    } else if constexpr (stack_mode != StackMode::none) {
        stack_step<W, stack_mode == StackMode::moving>(*stacks, k, c, on, d1, d2);
        if (blend) {  // DcoStage::next's blend of the stacks and the DCOs
            const std::size_t at = k * r.stride + c;
            const D a1 =
                oscillator<W, shape1>(p1, load<D>(r.inc1 + at), m.width1, m.anti_alias, on);
            const D a2 =
                oscillator<W, shape2>(p2, load<D>(r.inc2 + at), m.width2, m.anti_alias, on);
            d1 = d1 * stacks->stack_mix + a1 * (1.0 - stacks->stack_mix);
            d2 = d2 * stacks->stack_mix + a2 * (1.0 - stacks->stack_mix);
        }
    } else {
        const std::size_t at = k * r.stride + c;
        d1 = oscillator<W, shape1>(p1, load<D>(r.inc1 + at), m.width1, m.anti_alias, on);
        d2 = oscillator<W, shape2>(p2, load<D>(r.inc2 + at), m.width2, m.anti_alias, on);
    }
    D noise_term{};
    if (m.noise_later) {
        // Advanced after the run (mix).
    } else if (!m.noise_sh) {
        U x = rng;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        rng = __builtin_convertvector(on, M) ? x : rng;
        // No noise in the mix: its value is not needed (the generator still advances).
        if (m.noise_level != 0.0) {
            const D state = __builtin_convertvector(rng, D);
            noise_term = m.noise_level * (state / 4294967295.0 * 2.0 - 1.0);
        }
    } else if (m.noise_level != 0.0) {
        noise_term = m.noise_level * (D{} + r.sample_hold[k]);
    }
    store(r.mix + e, patch_mix<D>(m.patch_target, d1, d2, in, noise_term, m.osc1_level,
                                  m.osc2_level, m.ext_level, ring));
}

// DCO 1 and 2, noise, patch routing, mixer and ring modulation, two vectors of voices at a time
// with their phases and generator states held through the run.
// Other than with StackMode::none the DCO signals are the super-saw `stacks`, blended with the
// DCOs below a stack mix of 1 (the shapes are unused without them).
// `plain`: as mix_sample, which MixSettings::plain_mix tells; `given`: as mix_sample.
template <std::size_t W, OscShape shape1, OscShape shape2, bool plain, StackMode stack_mode,
          bool given = false, typename Run>
[[gnu::always_inline]] inline void mix(std::size_t begin, std::size_t end, const Columns& columns,
                                       Run running, double* phase1, double* phase2,
                                       std::uint32_t* rng, const MixSettings& m, const MixRows& r,
                                       StackLanes* stacks, const DcoRows* dcos = nullptr) {
    using D = typename Pack<W>::D;
    using U = typename Pack<W>::U;
    const bool blend = stack_mode != StackMode::none && stacks->stack_mix < 1.0;
    columns.template each<W>([&]<std::size_t N>(std::size_t first, std::size_t step)
                                  __attribute__((always_inline)) {
        const auto at = [&](std::size_t j) { return first + j * step; };
        D p1[N], p2[N];
        U rc[N];
        for (std::size_t j = 0; j < N; ++j) {
            p1[j] = load<D>(phase1 + at(j));
            p2[j] = load<D>(phase2 + at(j));
            rc[j] = load<U>(rng + at(j));
        }
        for (std::size_t k = begin; k < end; ++k) {
            const double ring =
                plain ? 0.0
                      : clamp_low_first(m.ring_mod + m.ring_mod_lfo * (r.lfo[k] * 0.5 + 0.5), 0.0,
                                        1.0);
            const D in = D{} + r.external[k];
            for (std::size_t j = 0; j < N; ++j)
                mix_sample<W, shape1, shape2, plain, stack_mode, given>(
                    k, at(j), running, p1[j], p2[j], rc[j], m, r, stacks, blend, in, ring, dcos);
        }
        for (std::size_t j = 0; j < N; ++j) {
            if (m.noise_later) {
                using M = typename Pack<W>::M;
                rc[j] = __builtin_convertvector(running.template at<W>(begin, at(j)), M)
                            ? noise_steps<W>(rc[j], end - begin)
                            : rc[j];
            }
            store(phase1 + at(j), p1[j]);
            store(phase2 + at(j), p2[j]);
            store(rng + at(j), rc[j]);
        }
    });
}

// The rows the filter stage reads and writes.
struct FilterRows {
    const double* mix;  // filter input
    const double* a1;   // coefficients, per voice (and sample, see stride)
    const double* a2;
    const double* a3;
    const double* k;     // damping
    std::size_t stride;  // count: a row per sample; 0: the same row on every sample
    const double* vca;
    double* out;  // limiter input
};

// One sample of the filter and VCA for the voices at e (row entry) and at (coefficients).
template <std::size_t W, VoiceFilter::Mode mode>
[[gnu::always_inline]] inline void filter_sample(const FilterRows& r, std::size_t e,
                                                 std::size_t at, typename Pack<W>::I on,
                                                 typename Pack<W>::D& s1, typename Pack<W>::D& s2,
                                                 typename Pack<W>::D gain, double level) {
    using D = typename Pack<W>::D;
    const D x = load<D>(r.mix + e);
    const D a1 = load<D>(r.a1 + at);
    const D a2 = load<D>(r.a2 + at);
    const D a3 = load<D>(r.a3 + at);
    const D y3 = x - s2;
    const D y1 = a2 * y3 + a1 * s1;
    const D y2 = a3 * y3 + (a2 * s1 + s2);
    D filtered;
    if constexpr (mode == VoiceFilter::band_pass) {
        filtered = y1;
    } else if constexpr (mode == VoiceFilter::high_pass) {
        filtered = x - load<D>(r.k + at) * y1 - y2;
    } else if constexpr (mode == VoiceFilter::notch) {
        filtered = x - load<D>(r.k + at) * y1;
    } else {
        filtered = y2;
    }
    s1 = on ? 2.0 * y1 - s1 : s1;
    s2 = on ? 2.0 * y2 - s2 : s2;
    const D y = gain * (load<D>(r.vca + e) * filtered * level);
    store(r.out + e, on ? y : load<D>(r.out + e));
}

// Filter and VCA: out = gain x (vca x filtered x level). Two vectors of voices at a time, their
// states held through the run, so that two chains overlap.
template <std::size_t W, VoiceFilter::Mode mode, typename Run>
[[gnu::always_inline]] inline void filter(std::size_t begin, std::size_t end,
                                          const Columns& columns, Run running, double* ic1,
                                          double* ic2, const double* gain, double level,
                                          const FilterRows& r) {
    using D = typename Pack<W>::D;
    columns.template each<W>([&]<std::size_t N>(std::size_t first, std::size_t step)
                                  __attribute__((always_inline)) {
        const auto at = [&](std::size_t j) { return first + j * step; };
        D s1[N], s2[N], g[N];
        for (std::size_t j = 0; j < N; ++j) {
            s1[j] = load<D>(ic1 + at(j));
            s2[j] = load<D>(ic2 + at(j));
            g[j] = load<D>(gain + at(j));
        }
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t e = k * count;
            const std::size_t x = k * r.stride;
            for (std::size_t j = 0; j < N; ++j)
                filter_sample<W, mode>(r, e + at(j), x + at(j), running.template at<W>(k, at(j)), s1[j],
                                       s2[j], g[j], level);
        }
        for (std::size_t j = 0; j < N; ++j) {
            store(ic1 + at(j), s1[j]);
            store(ic2 + at(j), s2[j]);
        }
    });
}

}  // namespace dorv::lanes
