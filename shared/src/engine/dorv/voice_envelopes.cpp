// The steal fades and the two envelopes of every voice over a stretch: as lanes, each voice on its
// own only on the samples on which a stage changes or it ends.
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

// How an envelope runs as a lane for up to n samples, if it can: the step's target and factor,
// the threshold its stage ends at (checked on the values afterwards), and the samples it runs
// before a count (delay, hold, repeat) changes the stage on the sample after them.
struct LanePlan {
    bool ok = false;
    double target = 0.0;
    double coef = 0.0;
    EnvelopeStage check = EnvelopeStage::idle;  // attack, decay or release: a level threshold
    std::size_t length = 0;
};

LanePlan plan_lane(const Envelope& e, std::size_t n) {
    const auto counted = [n](std::uint64_t samples) {
        return samples < n ? static_cast<std::size_t>(samples) : n;
    };
    LanePlan plan;
    plan.length = n;
    switch (e.stage) {
        case EnvelopeStage::idle:
        case EnvelopeStage::delay:
            plan.ok = std::isfinite(e.level);
            plan.coef = 1.0;
            if (e.stage == EnvelopeStage::delay) plan.length = counted(e.delay_count);
            break;
        case EnvelopeStage::attack:
            plan = {true, 1.0, e.attack_coef, EnvelopeStage::attack, n};
            break;
        case EnvelopeStage::hold:
            plan.ok = e.level == 1.0;
            plan.target = 1.0;
            plan.length = counted(e.hold_count);
            break;
        case EnvelopeStage::decay:
            plan = {true, e.sustain, e.decay_coef, EnvelopeStage::decay, n};
            break;
        case EnvelopeStage::sustain:
            plan.ok = true;
            plan.target = e.sustain;
            plan.coef = e.decay_coef;
            if (e.gate && e.repeat > 0.0) plan.length = counted(e.repeat_count);
            break;
        case EnvelopeStage::release:
            plan = {true, 0.0, e.release_coef, EnvelopeStage::release, n};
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

    [[gnu::always_inline]] void set(std::size_t v, const Envelope& e, EnvelopeStage check) {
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
[[gnu::always_inline]] inline void advance_counts(Envelope& e, std::size_t n) {
    if (e.stage == EnvelopeStage::delay) e.delay_count -= n;
    if (e.stage == EnvelopeStage::hold) e.hold_count -= n;
    if (e.stage == EnvelopeStage::sustain && e.gate && e.repeat > 0.0) e.repeat_count -= n;
}

void set_lane(lanes::EnvelopeLanes& l, std::size_t v, const LanePlan& p, double level) {
    l.target[v] = p.target;
    l.coef[v] = p.coef;
    l.level[v] = level;
}

// The voices of one run of the envelope lanes: their steps and thresholds.
struct LaneRound {
    lanes::EnvelopeLanes vca{};
    lanes::EnvelopeLanes ctrl{};
    StageEnds vca_ends;
    StageEnds ctrl_ends;
    std::array<std::uint8_t, DorvEngine::voice_count> voices;
    std::size_t count = 0;
    std::uint32_t mask = 0;

    [[gnu::always_inline]] void add(std::size_t v, const Voice& voice, const LanePlan& a,
                                    const LanePlan& c) {
        voices[count++] = static_cast<std::uint8_t>(v);
        mask |= 1u << v;
        set_lane(vca, v, a, voice.vca_env.level);
        set_lane(ctrl, v, c, voice.ctrl_env.level);
        vca_ends.set(v, voice.vca_env, a.check);
        ctrl_ends.set(v, voice.ctrl_env, c.check);
    }
    // The lanes whose every sample must be looked at.
    std::uint32_t look_at_each() const {
        return (vca_ends.tested & ~vca_ends.by_last) | (ctrl_ends.tested & ~ctrl_ends.by_last);
    }
};

// The fade factors of a voice's lane samples at..stop-1: a fading voice's, worked out per
// sample; an unfaded voice's 1 are left to fill_unfaded_lanes up to `unfaded_stop`.
[[gnu::always_inline]] inline void lane_fades(Voice& voice, std::size_t v, std::size_t at,
                                              std::size_t stop, double* fade,
                                              std::size_t& unfaded_stop) {
    if (voice.fade_remaining == 0) {
        unfaded_stop = stop;
        return;
    }
    const double length = static_cast<double>(std::max<std::uint64_t>(voice.fade_length, 1));
    for (std::size_t k = at; k < stop; ++k) {
        --voice.fade_remaining;
        fade[k * DorvEngine::voice_count + v] = static_cast<double>(voice.fade_remaining) / length;
    }
}

}  // namespace

inline bool DorvEngine::step_voice_alone(std::size_t v, std::size_t k, VoiceRuns& runs) {
    StretchBuffers& b = scratch_;
    const std::size_t e = k * voice_count + v;
    bool fade_done = false;
    if (step_voice_envelopes(voices_[v], b.fade[e], b.vca[e], b.ctrl[e], fade_done)) return true;
    runs.stop[v] = k;
    runs.ending[v] = fade_done ? Ending::fade_done : Ending::envelope_done;
    return false;
}

// Most of the time no envelope changes stage within a stretch: the voices' envelopes then run as
// lanes, with the same arithmetic. A voice whose envelope changes stage (its level crosses the
// stage's threshold, or a delay, hold or repeat count runs out) keeps the lanes' samples before
// the change, steps the sample of the change on its own and rejoins the lanes after it; so does
// a voice whose steal fade runs out (it ends on that sample).
template <std::size_t W>
[[gnu::always_inline]] inline void DorvEngine::step_envelope_lanes(std::size_t begin,
                                                                   std::size_t end,
                                                                   bool defer_fades,
                                                                   std::uint8_t* live,
                                                                   std::size_t count,
                                                                   VoiceRuns& runs) {
    const std::size_t n = end - begin;
    StretchBuffers& b = scratch_;
    std::array<std::size_t, voice_count>& unfaded_stop = b.unfaded_stop;  // begin: none to fill
    unfaded_stop.fill(begin);
    LaneRound round;
    std::array<std::size_t, voice_count> until;  // where a count ends the lane's run
    // The voices that step a sample on their own next stay in `live`, that sample in `change`.
    std::array<std::size_t, voice_count> change;
    std::size_t rest = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t v = live[j];
        const Voice& voice = voices_[v];
        const LanePlan a = plan_lane(voice.vca_env, n);
        const LanePlan c = plan_lane(voice.ctrl_env, n);
        if (!a.ok || !c.ok) {
            change[rest] = begin;
            live[rest++] = live[j];
            continue;
        }
        until[v] = begin + std::min(a.length, c.length);
        round.add(v, voice, a, c);
    }
    const StageEnds& vca_ends = round.vca_ends;
    const StageEnds& ctrl_ends = round.ctrl_ends;
    if (round.count > 0) {
        lanes::envelope_runs<W>(begin, end, lanes::Columns::of<W>(round.mask), round.vca,
                                round.ctrl, b.vca.data(), b.ctrl.data());
    }
    const std::uint32_t look_at_each = round.look_at_each();
    for (std::size_t j = 0; j < round.count; ++j) {
        const std::size_t v = round.voices[j];
        Voice& voice = voices_[v];
        // A steal fade ends the voice on the sample on which it runs out.
        const std::size_t fade_end =
            voice.fade_remaining > 0 && voice.fade_remaining <= n
                ? begin + static_cast<std::size_t>(voice.fade_remaining) - 1
                : end;
        const std::size_t run_end = std::min(fade_end, until[v]);
        std::size_t stop = end;
        double vca_level = round.vca.level[v];
        double ctrl_level = round.ctrl.level[v];
        // The lanes' levels are their last samples' values.
        const bool checks = ((look_at_each >> v) & 1u) | vca_ends.crossed(v, vca_level) |
                            ctrl_ends.crossed(v, ctrl_level);
        if (checks || run_end < end) {
            stop = std::min({run_end, vca_ends.first(v, b.vca.data(), begin, run_end),
                             ctrl_ends.first(v, b.ctrl.data(), begin, run_end)});
            if (stop > begin) {
                // The level after the last lane sample is that sample's value.
                vca_level = b.vca[(stop - 1) * voice_count + v];
                ctrl_level = b.ctrl[(stop - 1) * voice_count + v];
            } else {
                vca_level = voice.vca_env.level;
                ctrl_level = voice.ctrl_env.level;
            }
            if (stop < end) {
                change[rest] = stop;
                live[rest++] = static_cast<std::uint8_t>(v);
            }
        }
        voice.vca_env.level = vca_level;
        voice.ctrl_env.level = ctrl_level;
        advance_counts(voice.vca_env, stop - begin);
        advance_counts(voice.ctrl_env, stop - begin);
        lane_fades(voice, v, begin, stop, b.fade.data(), unfaded_stop[v]);
    }
    if (rest > 0) rejoin_envelope_lanes<W>(end, live, change.data(), rest, runs);
    if (!defer_fades) fill_unfaded_lanes(begin);
}

// Rounds of the voices that step a sample on their own: each steps it, is planned for the stage
// it is in after it and runs as a lane from the next sample, beside the others of the round
// (each from its own sample), up to its next change or its end. A voice that ends (release
// finished, steal fade run out) does so on its own sample and leaves the rounds.
template <std::size_t W>
[[gnu::always_inline]] inline void DorvEngine::rejoin_envelope_lanes(std::size_t end,
                                                                     std::uint8_t* voices,
                                                                     std::size_t* change,
                                                                     std::size_t count,
                                                                     VoiceRuns& runs) {
    StretchBuffers& b = scratch_;
    constexpr std::int64_t not_in_round = std::numeric_limits<std::int64_t>::max();
    alignas(64) std::array<std::int64_t, voice_count> from;
    from.fill(not_in_round);
    while (count > 0) {
        LaneRound round;
        std::array<std::size_t, voice_count> until;  // where a count or the fade ends the run
        std::size_t first = end;
        std::size_t last = 0;
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t v = voices[j];
            Voice& voice = voices_[v];
            std::size_t at = change[j];
            LanePlan a;
            LanePlan c;
            bool done = false;
            // A level its stage does not keep (hold below 1, a delay's NaN) is set by one more
            // sample on its own.
            do {
                done = !step_voice_alone(v, at, runs) || ++at == end;
                if (done) break;
                a = plan_lane(voice.vca_env, end - at);
                c = plan_lane(voice.ctrl_env, end - at);
            } while (!a.ok || !c.ok);
            if (done) continue;
            const std::size_t fade_end =
                voice.fade_remaining > 0 && voice.fade_remaining <= end - at
                    ? at + static_cast<std::size_t>(voice.fade_remaining) - 1
                    : end;
            until[v] = std::min({fade_end, at + a.length, at + c.length});
            from[v] = static_cast<std::int64_t>(at);
            first = std::min(first, at);
            last = std::max(last, until[v]);
            round.add(v, voice, a, c);
        }
        count = 0;
        if (round.count == 0) return;
        lanes::envelope_runs<W, true>(first, last, lanes::Columns::of<W>(round.mask), round.vca,
                                      round.ctrl, b.vca.data(), b.ctrl.data(), from.data());
        const StageEnds& vca_ends = round.vca_ends;
        const StageEnds& ctrl_ends = round.ctrl_ends;
        const std::uint32_t look_at_each = round.look_at_each();
        for (std::size_t j = 0; j < round.count; ++j) {
            const std::size_t v = round.voices[j];
            Voice& voice = voices_[v];
            const auto at = static_cast<std::size_t>(from[v]);
            from[v] = not_in_round;
            std::size_t stop = until[v];
            // The lanes' levels are their values at `last` - 1, at or after `stop` - 1.
            const bool checks = ((look_at_each >> v) & 1u) |
                                vca_ends.crossed(v, round.vca.level[v]) |
                                ctrl_ends.crossed(v, round.ctrl.level[v]);
            if (checks) {
                stop = std::min({stop, vca_ends.first(v, b.vca.data(), at, stop),
                                 ctrl_ends.first(v, b.ctrl.data(), at, stop)});
            }
            if (stop > at) {
                voice.vca_env.level = b.vca[(stop - 1) * voice_count + v];
                voice.ctrl_env.level = b.ctrl[(stop - 1) * voice_count + v];
            }
            advance_counts(voice.vca_env, stop - at);
            advance_counts(voice.ctrl_env, stop - at);
            lane_fades(voice, v, at, stop, b.fade.data(), b.unfaded_stop[v]);
            if (stop < end) {
                voices[count] = static_cast<std::uint8_t>(v);
                change[count++] = stop;
            }
        }
    }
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

DORV_CLONES void DorvEngine::step_envelopes(std::size_t begin, std::size_t end, VoiceRuns& runs,
                                            bool defer_fades) {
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
            step_envelope_lanes<8>(begin, end, defer_fades, live.data(), count, runs);
            break;
        case 4:
            step_envelope_lanes<4>(begin, end, defer_fades, live.data(), count, runs);
            break;
        default:
            step_envelope_lanes<2>(begin, end, defer_fades, live.data(), count, runs);
            break;
    }
}

// The note a voice handed over to, from the sample after the hand-over: its lanes write the
// envelope rows of the other lanes of its vector too, which their runs have used by then.
DORV_CLONES void DorvEngine::step_envelopes(std::size_t v, std::size_t begin, std::size_t end,
                                            VoiceRuns& runs) {
    runs.from[v] = begin;
    runs.stop[v] = end;
    runs.ending[v] = Ending::none;
    std::uint8_t live = static_cast<std::uint8_t>(v);
    switch (lane_width()) {
        case 8:
            step_envelope_lanes<8>(begin, end, false, &live, 1, runs);
            break;
        case 4:
            step_envelope_lanes<4>(begin, end, false, &live, 1, runs);
            break;
        default:
            step_envelope_lanes<2>(begin, end, false, &live, 1, runs);
            break;
    }
}

}  // namespace dorv
