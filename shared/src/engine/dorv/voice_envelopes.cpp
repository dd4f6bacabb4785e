// The steal fades and the two envelopes of every voice over a stretch: as lanes where no
// envelope changes stage, sample by sample otherwise.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/dorv/dorv_engine.h"
#include "engine/dorv/lane_dispatch.h"
#include "engine/dorv/voice_lanes.h"

namespace dorv {

namespace {

// One sample of a voice's steal fade and envelopes; false on the sample on which the voice ends
// (nothing else of it runs then).
inline bool step_voice_envelopes(Voice& voice, double& fade, double& vca, double& ctrl,
                                 bool& fade_done) {
    double f = 1.0;
    if (voice.fade_remaining > 0) {
        --voice.fade_remaining;
        if (voice.fade_remaining == 0) {
            fade_done = true;
            return false;
        }
        f = static_cast<double>(voice.fade_remaining) /
            static_cast<double>(std::max<std::uint64_t>(voice.fade_length, 1));
    }
    const EnvelopeSample a = voice.vca_env.next_sample();
    const EnvelopeSample e = voice.ctrl_env.next_sample();
    if (a.finished) {
        fade_done = false;
        return false;
    }
    fade = f;
    vca = a.value;
    ctrl = e.value;
    return true;
}

}  // namespace

namespace {

// How an envelope runs as a lane for the next n samples, if it can: the step's target and
// factor, and the threshold its stage ends at (checked on the values afterwards).
struct LanePlan {
    bool ok = false;
    double target = 0.0;
    double coef = 0.0;
    EnvelopeStage check = EnvelopeStage::idle;  // attack, decay or release: a level threshold
};

LanePlan plan_lane(const Envelope& e, std::size_t n) {
    LanePlan plan;
    switch (e.stage) {
        case EnvelopeStage::idle:
        case EnvelopeStage::delay:
            plan.ok =
                std::isfinite(e.level) && (e.stage == EnvelopeStage::idle || e.delay_count >= n);
            plan.coef = 1.0;
            break;
        case EnvelopeStage::attack:
            plan = {true, 1.0, e.attack_coef, EnvelopeStage::attack};
            break;
        case EnvelopeStage::hold:
            plan.ok = e.level == 1.0 && e.hold_count >= n;
            plan.target = 1.0;
            break;
        case EnvelopeStage::decay:
            plan = {true, e.sustain, e.decay_coef, EnvelopeStage::decay};
            break;
        case EnvelopeStage::sustain:
            plan.ok = !(e.gate && e.repeat > 0.0) || e.repeat_count >= n;
            plan.target = e.sustain;
            plan.coef = e.decay_coef;
            break;
        case EnvelopeStage::release:
            plan = {true, 0.0, e.release_coef, EnvelopeStage::release};
            break;
    }
    return plan;
}

// From a level in 0..1 and at a step factor in 0..1 (as all of them are), an attack's level never
// falls, a release's never rises, and a level past the threshold stays past it (below 2, or at 0
// or above); a decay's distance to a sustain level in 0..1 never grows (each step lands between
// the level and the sustain level, or within an ulp of the latter): once a value has crossed,
// all later ones have. So the last value says whether any has, and the first that has is found
// by halving.
inline bool monotone(const Envelope& e, EnvelopeStage check) {
    const bool in_range = e.level >= 0.0 && e.level <= 1.0;
    return (check == EnvelopeStage::attack || check == EnvelopeStage::release ||
            (check == EnvelopeStage::decay && e.sustain >= 0.0 && e.sustain <= 1.0 &&
             e.decay_coef >= 0.0 && e.decay_coef <= 1.0)) &&
           in_range;
}

// The thresholds at which the lanes' envelope stages end (NaN: none), and which lanes' last value
// says whether theirs ended within the run.
struct StageEnds {
    std::array<double, DorvEngine::voice_count> at_least;  // attack
    std::array<double, DorvEngine::voice_count> below;     // release
    std::array<double, DorvEngine::voice_count> sustain;   // decay: within the window of it
    std::uint32_t tested = 0;   // lanes with a threshold
    std::uint32_t by_last = 0;  // of those, the lanes whose last value decides

    void set(std::size_t v, const Envelope& e, EnvelopeStage check) {
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        at_least[v] = check == EnvelopeStage::attack ? Envelope::attack_end : none;
        below[v] = check == EnvelopeStage::release ? Envelope::release_end : none;
        sustain[v] = check == EnvelopeStage::decay ? e.sustain : none;
        if (check == EnvelopeStage::idle) return;
        tested |= 1u << v;
        if (monotone(e, check)) by_last |= 1u << v;
    }
    // Whether a value of lane v ended its stage.
    bool crossed(std::size_t v, double level) const {
        const double distance = level - sustain[v];
        return (level >= at_least[v]) | (level < below[v]) |
               ((distance < Envelope::sustain_window) & (distance > -Envelope::sustain_window));
    }
    // The first of the samples whose value would have ended lane v's stage, or `end`.
    std::size_t first(std::size_t v, const double* rows, std::size_t begin, std::size_t end) const {
        if (!((tested >> v) & 1u)) return end;
        const auto at = [&](std::size_t k) {
            return crossed(v, rows[k * DorvEngine::voice_count + v]);
        };
        if (!((by_last >> v) & 1u)) {
            for (std::size_t k = begin; k < end; ++k) {
                if (at(k)) return k;
            }
            return end;
        }
        if (end == begin || !at(end - 1)) return end;
        std::size_t low = begin;
        std::size_t high = end - 1;  // crossed
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (at(mid)) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        return low;
    }
};

// The counters of a stage that ran n samples without ending.
void advance_counts(Envelope& e, std::size_t n) {
    if (e.stage == EnvelopeStage::delay) e.delay_count -= n;
    if (e.stage == EnvelopeStage::hold) e.hold_count -= n;
    if (e.stage == EnvelopeStage::sustain && e.gate && e.repeat > 0.0) e.repeat_count -= n;
}

void set_lane(lanes::EnvelopeLanes& l, std::size_t v, const LanePlan& p, double level) {
    l.target[v] = p.target;
    l.coef[v] = p.coef;
    l.level[v] = level;
}

}  // namespace

// Most of the time no envelope changes stage within a stretch: the voices' envelopes then run as
// lanes, with the same arithmetic. A voice whose envelope would change stage keeps the lanes'
// samples before the change and goes on sample by sample from it, and so does a voice whose
// steal fade runs out. Those stay in `live`, with the sample they go on from in `from`; returns
// how many there are.
template <std::size_t W>
[[gnu::always_inline]] inline std::size_t DorvEngine::step_steady_envelopes(
    std::size_t begin, std::size_t end, bool defer_fades, std::uint8_t* live, std::size_t* from,
    std::size_t count) {
    const std::size_t n = end - begin;
    StretchBuffers& b = scratch_;
    std::array<std::size_t, voice_count>& unfaded_stop = b.unfaded_stop;  // begin: none to fill
    unfaded_stop.fill(begin);
    std::array<std::uint8_t, voice_count> lane_voices;
    std::size_t lane_count = 0;
    std::size_t rest = 0;
    lanes::EnvelopeLanes vca{};
    lanes::EnvelopeLanes ctrl{};
    StageEnds vca_ends;
    StageEnds ctrl_ends;
    std::uint32_t lane_mask = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t v = live[j];
        const Voice& voice = voices_[v];
        const LanePlan a = plan_lane(voice.vca_env, n);
        const LanePlan c = plan_lane(voice.ctrl_env, n);
        if (!a.ok || !c.ok) {
            from[rest] = begin;
            live[rest++] = live[j];
            continue;
        }
        lane_voices[lane_count++] = static_cast<std::uint8_t>(v);
        lane_mask |= 1u << v;
        set_lane(vca, v, a, voice.vca_env.level);
        set_lane(ctrl, v, c, voice.ctrl_env.level);
        vca_ends.set(v, voice.vca_env, a.check);
        ctrl_ends.set(v, voice.ctrl_env, c.check);
    }
    if (lane_count == 0) return count;
    lanes::envelope_runs<W>(begin, end, lanes::Columns::of<W>(lane_mask), vca, ctrl, b.vca.data(),
                            b.ctrl.data());
    // Lanes whose every sample must be looked at.
    const std::uint32_t look_at_each =
        (vca_ends.tested & ~vca_ends.by_last) | (ctrl_ends.tested & ~ctrl_ends.by_last);
    for (std::size_t j = 0; j < lane_count; ++j) {
        const std::size_t v = lane_voices[j];
        Voice& voice = voices_[v];
        // A steal fade ends the voice on the sample on which it runs out.
        const std::size_t fade_end =
            voice.fade_remaining > 0 && voice.fade_remaining <= n
                ? begin + static_cast<std::size_t>(voice.fade_remaining) - 1
                : end;
        std::size_t stop = end;
        double vca_level = vca.level[v];
        double ctrl_level = ctrl.level[v];
        // The lanes' levels are their last samples' values.
        const bool checks = ((look_at_each >> v) & 1u) | vca_ends.crossed(v, vca_level) |
                            ctrl_ends.crossed(v, ctrl_level);
        if (checks || fade_end < end) {
            stop = std::min(
                {fade_end,
                 vca_ends.first(v, b.vca.data(), begin, fade_end),
                 ctrl_ends.first(v, b.ctrl.data(), begin, fade_end)});
            if (stop > begin) {
                // The level after the last lane sample is that sample's value.
                vca_level = b.vca[(stop - 1) * voice_count + v];
                ctrl_level = b.ctrl[(stop - 1) * voice_count + v];
            } else {
                vca_level = voice.vca_env.level;
                ctrl_level = voice.ctrl_env.level;
            }
            if (stop < end) {
                from[rest] = stop;
                live[rest++] = static_cast<std::uint8_t>(v);  // goes on sample by sample
            }
        }
        voice.vca_env.level = vca_level;
        voice.ctrl_env.level = ctrl_level;
        advance_counts(voice.vca_env, stop - begin);
        advance_counts(voice.ctrl_env, stop - begin);
        if (voice.fade_remaining == 0) {
            unfaded_stop[v] = stop;  // filled by fill_unfaded_lanes, row by row
            continue;
        }
        const double length = static_cast<double>(std::max<std::uint64_t>(voice.fade_length, 1));
        for (std::size_t k = begin; k < stop; ++k) {
            --voice.fade_remaining;
            b.fade[k * voice_count + v] = static_cast<double>(voice.fade_remaining) / length;
        }
    }
    if (!defer_fades) fill_unfaded_lanes(begin);
    return rest;
}

void DorvEngine::fill_unfaded_lanes(std::size_t begin) {
    StretchBuffers& b = scratch_;
    std::size_t end = begin;
    for (std::size_t v = 0; v < voice_count; ++v)
        end = std::max(end, b.unfaded_stop[v]);
    for (std::size_t k = begin; k < end; ++k) {
        for (std::size_t v = 0; v < voice_count; ++v) {
            const std::size_t e = k * voice_count + v;
            b.fade[e] = k < b.unfaded_stop[v] ? 1.0 : b.fade[e];
        }
    }
}

// Sample by sample over all voices: the envelopes of different voices are independent chains
// that the processor overlaps.
DORV_CLONES void DorvEngine::step_envelopes(std::size_t begin, std::size_t end, VoiceRuns& runs,
                                            bool defer_fades) {
    std::array<std::uint8_t, voice_count> live;
    std::array<std::size_t, voice_count> from;
    std::size_t count = 0;
    for (std::size_t v = 0; v < voice_count; ++v) {
        runs.from[v] = begin;
        runs.stop[v] = begin;
        runs.ending[v] = Ending::none;
        if (voices_[v].sounding()) {
            live[count++] = static_cast<std::uint8_t>(v);
            runs.stop[v] = end;
        }
    }
    if (count == 0) return;
    switch (lane_width()) {
        case 8:
            count = step_steady_envelopes<8>(begin, end, defer_fades, live.data(), from.data(),
                                              count);
            break;
        case 4:
            count = step_steady_envelopes<4>(begin, end, defer_fades, live.data(), from.data(),
                                              count);
            break;
        default:
            count = step_steady_envelopes<2>(begin, end, defer_fades, live.data(), from.data(),
                                              count);
            break;
    }
    StretchBuffers& b = scratch_;
    for (std::size_t k = begin; k < end && count > 0; ++k) {
        for (std::size_t j = 0; j < count;) {
            const std::size_t v = live[j];
            if (k < from[j]) {
                ++j;
                continue;
            }
            const std::size_t e = k * voice_count + v;
            bool fade_done = false;
            if (step_voice_envelopes(voices_[v], b.fade[e], b.vca[e], b.ctrl[e], fade_done)) {
                ++j;
                continue;
            }
            runs.stop[v] = k;
            runs.ending[v] = fade_done ? Ending::fade_done : Ending::envelope_done;
            --count;
            live[j] = live[count];
            from[j] = from[count];
        }
    }
}

void DorvEngine::step_envelopes(std::size_t v, std::size_t begin, std::size_t end,
                                VoiceRuns& runs) {
    StretchBuffers& b = scratch_;
    runs.from[v] = begin;
    runs.stop[v] = end;
    runs.ending[v] = Ending::none;
    for (std::size_t k = begin; k < end; ++k) {
        const std::size_t e = k * voice_count + v;
        bool fade_done = false;
        if (!step_voice_envelopes(voices_[v], b.fade[e], b.vca[e], b.ctrl[e], fade_done)) {
            runs.stop[v] = k;
            runs.ending[v] = fade_done ? Ending::fade_done : Ending::envelope_done;
            return;
        }
    }
}

}  // namespace dorv
