// The filter cutoffs of several voices side by side, for a stretch in which they move on every
// sample (cutoff modulation by the control oscillator or the control envelope).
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
    // Only the voices of the mask, side by side: entry (k - begin) x m + j for the j-th of them.
    std::array<std::uint8_t, voice_count> lane_voice;
    std::size_t m = 0;
    std::size_t begin = stretch;
    std::size_t end = 0;
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(mask & (1u << v))) continue;
        lane_voice[m++] = static_cast<std::uint8_t>(v);
        begin = std::min(begin, runs.from[v]);
        end = std::max(end, runs.stop[v]);
    }
    if (begin >= end) return;
    std::array<double, voice_count> key_term;
    std::array<double, voice_count> damping;
    for (std::size_t j = 0; j < m; ++j) {
        key_term[j] = voices_[lane_voice[j]].key_term;
        damping[j] = voices_[lane_voice[j]].damping;
    }
    const Voice& first = voices_[lane_voice[0]];
    const EngineParams& p = first.params;
    const double cutoff = p.filter_cutoff;
    const double rate = first.filter.sample_rate;
    const double high = 0.45 * rate;
    StretchBuffers& b = scratch_;
    const std::size_t n = (end - begin) * m;
    // With every voice in the mask the loops run over all of them (a fixed count).
    const auto rows = [&]<bool every>() __attribute__((always_inline)) {
        const std::size_t count = every ? voice_count : m;
        for (std::size_t k = begin; k < end; ++k) {
            const double lfo_term = p.filter_mod * c.lfo[k];
            for (std::size_t j = 0; j < count; ++j) {
                const std::size_t v = every ? j : lane_voice[j];
                const std::size_t i = (k - begin) * count + j;
                b.exponent[i] =
                    key_term[j] + (lfo_term + b.ctrl[k * voice_count + v] * p.filter_control);
                b.g[i] = b.exponent[i];
            }
        }
        batch::exp2(b.g.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            // VoiceFilter::cutoff_hz, then the tangent's argument.
            const double fc = cutoff * b.g[i];
            const double low = fc > 20.0 ? fc : 20.0;
            b.g[i] = pi * (low < high ? low : high) / rate;
        }
        batch::tan(b.g.data(), n);
        for (std::size_t k = begin; k < end; ++k) {
            for (std::size_t j = 0; j < count; ++j) {
                // VoiceFilter::set_g.
                const std::size_t v = every ? j : lane_voice[j];
                const std::size_t e = k * voice_count + v;
                const double g = b.g[(k - begin) * count + j];
                b.a1[e] = 1.0 / ((g + damping[j]) * g + 1.0);
                b.a2[e] = g * b.a1[e];
                b.a3[e] = g * b.a2[e];
                b.k[e] = damping[j];
            }
        }
    };
    if (m == voice_count) {
        rows.template operator()<true>();
    } else {
        rows.template operator()<false>();
    }
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t v = lane_voice[j];
        if (runs.from[v] >= runs.stop[v]) continue;
        const std::size_t i = (runs.stop[v] - 1 - begin) * m + j;
        const std::size_t e = (runs.stop[v] - 1) * voice_count + v;
        voices_[v].filter.commit_coefficients(cutoff, b.exponent[i], damping[j], b.g[i], b.a1[e],
                                              b.a2[e], b.a3[e]);
    }
}

}  // namespace dorv
