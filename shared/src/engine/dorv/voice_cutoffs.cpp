// The filter cutoffs of every voice as lanes, for a stretch in which they move on every sample
// (cutoff modulation by the control oscillator or the control envelope).
//
// A voice on its own works out exp2, tan and the coefficients only where the exponent moved and
// keeps the last ones otherwise; here every sample's are worked out. Both give the same bits: the
// same inputs give the same results.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "engine/dorv/batch_math.h"
#include "engine/dorv/dorv_engine.h"
#include "engine/dorv/lane_dispatch.h"

namespace dorv {

namespace {

constexpr double pi = 3.141592653589793;

}  // namespace

DORV_CLONES void DorvEngine::lane_cutoffs(const VoiceRuns& runs, std::uint32_t mask,
                                          const StretchControl& c) {
    if (mask == 0) return;
    std::size_t begin = stretch;
    std::size_t end = 0;
    std::array<double, voice_count> key_term{};
    std::array<double, voice_count> damping{};
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(mask & (1u << v))) continue;
        begin = std::min(begin, runs.from[v]);
        end = std::max(end, runs.stop[v]);
        key_term[v] = voices_[v].key_term;
        damping[v] = voices_[v].damping;
    }
    if (begin >= end) return;
    const Voice& first = voices_[static_cast<std::size_t>(std::countr_zero(mask))];
    const EngineParams& p = first.params;
    const double cutoff = p.filter_cutoff;
    const double rate = first.filter.sample_rate;
    const double high = 0.45 * rate;
    StretchBuffers& b = scratch_;
    const std::size_t lo = begin * voice_count;
    const std::size_t n = (end - begin) * voice_count;
    for (std::size_t k = begin; k < end; ++k) {
        const double lfo_term = p.filter_mod * c.lfo[k];
        for (std::size_t v = 0; v < voice_count; ++v) {
            const std::size_t e = k * voice_count + v;
            b.exponent[e] = key_term[v] + (lfo_term + b.ctrl[e] * p.filter_control);
            b.g[e] = b.exponent[e];
        }
    }
    batch::exp2(b.g.data() + lo, n);
    for (std::size_t e = lo; e < lo + n; ++e) {
        // VoiceFilter::cutoff_hz, then the tangent's argument.
        const double fc = cutoff * b.g[e];
        const double low = fc > 20.0 ? fc : 20.0;
        b.g[e] = pi * (low < high ? low : high) / rate;
    }
    batch::tan(b.g.data() + lo, n);
    for (std::size_t k = begin; k < end; ++k) {
        for (std::size_t v = 0; v < voice_count; ++v) {
            // VoiceFilter::set_g.
            const std::size_t e = k * voice_count + v;
            const double g = b.g[e];
            b.a1[e] = 1.0 / ((g + damping[v]) * g + 1.0);
            b.a2[e] = g * b.a1[e];
            b.a3[e] = g * b.a2[e];
            b.k[e] = damping[v];
        }
    }
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(mask & (1u << v)) || runs.from[v] >= runs.stop[v]) continue;
        const std::size_t e = (runs.stop[v] - 1) * voice_count + v;
        voices_[v].filter.commit_coefficients(cutoff, b.exponent[e], damping[v], b.g[e], b.a1[e],
                                              b.a2[e], b.a3[e]);
    }
}

}  // namespace dorv
