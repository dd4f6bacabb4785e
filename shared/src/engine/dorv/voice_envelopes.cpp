// The steal fades and the two envelopes of every voice over a stretch: as lanes where no
// envelope changes stage, sample by sample otherwise.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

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

// True if one of the values would have ended the envelope's stage.
bool crosses(const Envelope& e, EnvelopeStage check, const double* rows, std::size_t v,
             std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
        const double level = rows[k * DorvEngine::voice_count + v];
        switch (check) {
            case EnvelopeStage::attack:
                if (level >= 0.995) return true;
                break;
            case EnvelopeStage::decay: {
                const double distance = level - e.sustain;
                if (distance < 0.001 && distance > -0.001) return true;
                break;
            }
            case EnvelopeStage::release:
                if (level < 0.0001) return true;
                break;
            default:
                return false;
        }
    }
    return false;
}

// The counters of a stage that ran n samples without ending.
void advance_counts(Envelope& e, std::size_t n) {
    if (e.stage == EnvelopeStage::delay) e.delay_count -= n;
    if (e.stage == EnvelopeStage::hold) e.hold_count -= n;
    if (e.stage == EnvelopeStage::sustain && e.gate && e.repeat > 0.0) e.repeat_count -= n;
}

}  // namespace

// Most of the time no envelope changes stage within a stretch: the voices' envelopes then run as
// lanes, with the same arithmetic, and each voice is checked afterwards. A voice that fades for a
// steal, or whose envelope would change stage, stays in `live` for the sample-by-sample path;
// returns how many there are.
template <std::size_t W>
[[gnu::always_inline]] inline std::size_t DorvEngine::step_steady_envelopes(std::size_t begin,
                                                                            std::size_t end,
                                                                            std::uint8_t* live,
                                                                            std::size_t count) {
    const std::size_t n = end - begin;
    std::array<std::uint8_t, voice_count> lane_voices;
    std::size_t lane_count = 0;
    std::size_t rest = 0;
    alignas(64) std::array<double, voice_count> vca_target{};
    alignas(64) std::array<double, voice_count> vca_coef{};
    alignas(64) std::array<double, voice_count> vca_level{};
    alignas(64) std::array<double, voice_count> ctrl_target{};
    alignas(64) std::array<double, voice_count> ctrl_coef{};
    alignas(64) std::array<double, voice_count> ctrl_level{};
    std::array<EnvelopeStage, voice_count> vca_check{};
    std::array<EnvelopeStage, voice_count> ctrl_check{};
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t v = live[j];
        const Voice& voice = voices_[v];
        const LanePlan a = plan_lane(voice.vca_env, n);
        const LanePlan c = plan_lane(voice.ctrl_env, n);
        if (voice.fade_remaining > 0 || !a.ok || !c.ok) {
            live[rest++] = live[j];
            continue;
        }
        lane_voices[lane_count++] = static_cast<std::uint8_t>(v);
        vca_target[v] = a.target;
        vca_coef[v] = a.coef;
        vca_level[v] = voice.vca_env.level;
        vca_check[v] = a.check;
        ctrl_target[v] = c.target;
        ctrl_coef[v] = c.coef;
        ctrl_level[v] = voice.ctrl_env.level;
        ctrl_check[v] = c.check;
    }
    if (lane_count == 0) return count;
    StretchBuffers& b = scratch_;
    lanes::envelope_run<W>(begin, end, vca_target.data(), vca_coef.data(), vca_level.data(),
                           b.vca.data());
    lanes::envelope_run<W>(begin, end, ctrl_target.data(), ctrl_coef.data(), ctrl_level.data(),
                           b.ctrl.data());
    for (std::size_t j = 0; j < lane_count; ++j) {
        const std::size_t v = lane_voices[j];
        Voice& voice = voices_[v];
        if (crosses(voice.vca_env, vca_check[v], b.vca.data(), v, begin, end) ||
            crosses(voice.ctrl_env, ctrl_check[v], b.ctrl.data(), v, begin, end)) {
            live[rest++] = static_cast<std::uint8_t>(v);  // runs again, sample by sample
            continue;
        }
        voice.vca_env.level = vca_level[v];
        voice.ctrl_env.level = ctrl_level[v];
        advance_counts(voice.vca_env, n);
        advance_counts(voice.ctrl_env, n);
        for (std::size_t k = begin; k < end; ++k)
            b.fade[k * voice_count + v] = 1.0;
    }
    return rest;
}

// Sample by sample over all voices: the envelopes of different voices are independent chains
// that the processor overlaps.
DORV_CLONES void DorvEngine::step_envelopes(std::size_t begin, std::size_t end, VoiceRuns& runs) {
    std::array<std::uint8_t, voice_count> live;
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
            count = step_steady_envelopes<8>(begin, end, live.data(), count);
            break;
        case 4:
            count = step_steady_envelopes<4>(begin, end, live.data(), count);
            break;
        default:
            count = step_steady_envelopes<2>(begin, end, live.data(), count);
            break;
    }
    StretchBuffers& b = scratch_;
    for (std::size_t k = begin; k < end && count > 0; ++k) {
        for (std::size_t j = 0; j < count;) {
            const std::size_t v = live[j];
            const std::size_t e = k * voice_count + v;
            bool fade_done = false;
            if (step_voice_envelopes(voices_[v], b.fade[e], b.vca[e], b.ctrl[e], fade_done)) {
                ++j;
                continue;
            }
            runs.stop[v] = k;
            runs.ending[v] = fade_done ? Ending::fade_done : Ending::envelope_done;
            live[j] = live[--count];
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
