#include "engine/dorv/dorv_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/dorv/batch_math.h"
#include "engine/dorv/lane_dispatch.h"
#include "engine/dorv/lane_runs.h"
#include "engine/dorv/saturating_cast.h"
#include "engine/dorv/voice_lanes.h"

namespace dorv {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double quarter_pi = 0.7853981633974483;
constexpr double sqrt2 = 1.4142135623730951;
constexpr double steal_fade_seconds = 0.004;

double finite_or_zero(float x) {
    return std::isfinite(x) ? static_cast<double>(x) : 0.0;
}

// Four samples at a time in the per-stretch input and output loops (plain C++ loops of them keep
// a branch per sample, which the compiler does not turn into vector code).
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
typedef float QuadFloat __attribute__((vector_size(4 * sizeof(float))));
typedef std::int64_t QuadMask __attribute__((vector_size(4 * sizeof(double))));

// finite_or_zero of four samples.
[[gnu::always_inline]] inline Quad finite_or_zero(const float* x) {
    QuadFloat f;
    std::memcpy(&f, x, sizeof f);
    const Quad d = __builtin_convertvector(f, Quad);
    constexpr double largest = std::numeric_limits<float>::max();
    const QuadMask finite = (d >= -largest) & (d <= largest);  // false for NaN
    return finite ? d : Quad{};
}

bool usable_rate(double rate) {
    return std::isfinite(rate) && rate >= DorvEngine::min_sample_rate;
}

}  // namespace

DorvEngine::DorvEngine(double sample_rate) {
    const double sr = usable_rate(sample_rate) ? sample_rate : fallback_sample_rate;
    Voice voice_template(sr);
    voice_template.set_params(EngineParams{});
    voices_.fill(voice_template);
    sample_rate_ = sr;
    lfo_.sample_rate = sr;
    lfo_.frequency = std::min(1.0, 0.49 * sr);
    lfo_.increment = lfo_.frequency / sr;
    set_params(EngineParams{});
}

bool DorvEngine::set_sample_rate(double sample_rate) {
    if (!usable_rate(sample_rate)) return false;
    sample_rate_ = sample_rate;
    for (Voice& v : voices_)
        v.set_sample_rate(sample_rate);
    voice_params_current_ = false;  // the new rate waits for the next parameters
    lfo_.sample_rate = sample_rate;
    lfo_.set_frequency(lfo_.frequency);
    return true;
}

void DorvEngine::reset() {
    silence_voices();
    lfo_.phase = 0.0;
    noise_rng_ = noise_seed;
    sh_phase_ = 1.0;
    sh_value_ = 0.0;
    release_matching(arp_.reset());
    next_stamp_ = 1;
    voice_stamps_.fill(0);
    voice_pan_.fill(0.0);
}

void DorvEngine::set_params(const EngineParams& params) {
    params_ = params;
    release_matching(arp_.set_params(params));
    lfo_.set_frequency(params.control_rate);
    lfo_.shape = params.control_wave;
    // The plugin hands in the parameters every block; unchanged ones leave the voices alone.
    if (voice_params_current_ && params == voices_[0].params) return;
    voice_params_current_ = true;
    for (Voice& v : voices_)
        v.set_params(params);
}

void DorvEngine::voice_note_on(std::uint8_t note, double velocity) {
    // Retrigger: the lowest sounding voice that already plays the note restarts.
    for (std::size_t i = 0; i < voice_count; ++i) {
        Voice& v = voices_[i];
        if (v.sounding() && v.note == note) {
            v.start(note, velocity);
            voice_stamps_[i] = next_stamp_++;
            return;
        }
    }
    std::size_t chosen = voice_count;
    // A free voice, lowest index first.
    for (std::size_t i = 0; i < voice_count; ++i) {
        if (!voices_[i].sounding()) {
            chosen = i;
            voices_[i].clear();
            voices_[i].start(note, velocity);
            break;
        }
    }
    if (chosen == voice_count) {
        // Steal the oldest start; the lower index wins a tie.
        chosen = 0;
        for (std::size_t i = 1; i < voice_count; ++i) {
            if (voice_stamps_[i] < voice_stamps_[chosen]) chosen = i;
        }
        Voice& v = voices_[chosen];
        const std::uint64_t fade =
            saturating_round<std::uint64_t>(steal_fade_seconds * sample_rate_);
        if (fade > 0) {
            v.pending_note = PendingNote{note, velocity};
            // A voice stolen again while it fades keeps its running fade: restarting it would
            // jump the old note back to full level (a click).
            if (v.fade_remaining == 0) {
                v.fade_remaining = fade;
                v.fade_length = fade;
            }
        } else {
            v.clear();
            v.start(note, velocity);
        }
    }
    voice_stamps_[chosen] = next_stamp_++;
    voice_pan_[chosen] = chosen % 2 == 0 ? -1.0 : 1.0;
}

void DorvEngine::release_matching(std::uint8_t note) {
    for (Voice& v : voices_) {
        if (v.sounding() && v.note == note) v.release();
        // The key of a note waiting for a steal fade is up: it must not start held.
        if (v.pending_note && v.pending_note->note == note) v.pending_note.reset();
    }
}

void DorvEngine::note_off(std::uint8_t note) {
    release_matching(note);
}

void DorvEngine::release_all() {
    for (Voice& v : voices_) {
        v.release();
        v.pending_note.reset();
    }
}

void DorvEngine::silence_voices() {
    for (Voice& v : voices_)
        v.clear();
}

std::uint32_t DorvEngine::active_voices() const {
    std::uint32_t count = 0;
    for (const Voice& v : voices_)
        count += v.sounding() ? 1u : 0u;
    return count;
}

void DorvEngine::arp_note_on(std::uint8_t note, double velocity) {
    release_matching(arp_.note_on(note, velocity));
}

void DorvEngine::arp_note_off() {
    release_matching(arp_.note_off());
}

void DorvEngine::arp_key_up(std::uint8_t note) {
    release_matching(arp_.key_up(note));
}

void DorvEngine::arp_clear() {
    arp_.clear();
}

void DorvEngine::arp_tick() {
    const ArpTick tick = arp_.tick();
    release_matching(tick.release);
    if (tick.start) voice_note_on(*tick.start, tick.velocity);
}

void DorvEngine::set_transport(double position_beats, double tempo_bpm) {
    arp_.set_transport(position_beats, tempo_bpm);
}

void DorvEngine::set_playing(bool playing) {
    release_matching(arp_.set_playing(playing));
}

void DorvEngine::set_control_phase(double phase) {
    if (!std::isfinite(phase)) return;
    double x = std::fmod(phase, 1.0);
    if (x < 0.0) x += 1.0;
    if (x >= 1.0) x = 0.0;  // a tiny negative remainder plus 1 rounds to 1
    lfo_.phase = x;
}

DORV_CLONES void DorvEngine::process_block(std::span<float> out_left, std::span<float> out_right,
                                           std::span<const float> in_left,
                                           std::span<const float> in_right) {
    const std::size_t n = std::min(out_left.size(), out_right.size());
    if (n == 0) return;

    double beats_per_sample = arp_.tempo / 60.0 / sample_rate_;
    if (!(beats_per_sample >= 0.0)) beats_per_sample = 0.0;
    const double gain = clamp01(params_.output_level);

    std::array<double, voice_count> gain_left;
    std::array<double, voice_count> gain_right;
    stereo_gains(gain_left, gain_right);
    const double sh_increment = clamp01(params_.control_rate / sample_rate_);

    // Nothing within a sample depends on the voice limiters or the final limiter, so both run
    // once per stretch of samples over all of their inputs, with the widest vectors.
    for (std::size_t first = 0; first < n; first += stretch) {
        const std::size_t len = std::min(stretch, n - first);
        const double beat_after =
            run_control(first, len, in_left, in_right, beats_per_sample, sh_increment);
        render_stretch(len, beat_after);
        if (scratch_.heard == 0) {
            // No voice sounded: every sum is +0 and so is its limited value.
            std::fill_n(out_left.begin() + static_cast<std::ptrdiff_t>(first), len, 0.0f);
            std::fill_n(out_right.begin() + static_cast<std::ptrdiff_t>(first), len, 0.0f);
            continue;
        }
        mix_voices(len, gain, gain_left, gain_right);
        write_output(out_left.subspan(first, len), out_right.subspan(first, len));
    }
}

void DorvEngine::stereo_gains(std::array<double, voice_count>& left,
                              std::array<double, voice_count>& right) const {
    const double pan = clamp_low_first(params_.pan, -1.0, 1.0);
    const double spread = clamp01(params_.spread);
    if (pan == 0.0 && spread == 0.0) {
        left.fill(1.0);
        right.fill(1.0);
        return;
    }
    for (std::size_t v = 0; v < voice_count; ++v) {
        const double a =
            (clamp_low_first(voice_pan_[v] * spread + pan, -1.0, 1.0) + 1.0) * quarter_pi;
        left[v] = std::cos(a) * sqrt2;
        right[v] = std::sin(a) * sqrt2;
    }
}

DORV_CLONES double DorvEngine::run_control(std::size_t first, std::size_t len,
                                           std::span<const float> in_left,
                                           std::span<const float> in_right, double beats_per_sample,
                                           double sh_increment) {
    StretchControl& c = control_;
    // The control oscillator, the sample-and-hold and the arpeggiator's clock are each a chain
    // from sample to sample: in one loop they overlap.
    double sh_phase = sh_phase_;
    double sh_value = sh_value_;
    const auto sample_hold = [&](std::size_t k) __attribute__((always_inline)) {
        sh_phase += sh_increment;
        if (sh_phase >= 1.0) {
            sh_phase -= std::floor(sh_phase);
            sh_value = white_noise(noise_rng_);
        }
        c.sample_hold[k] = sh_value;
    };
    // The arpeggiator's clock advances by the same amount on every sample, whatever tick()
    // does: the beat position of each sample is known before the ticks.
    double beat = arp_.beat_position;
    lfo_.run(
        c.lfo.data(), len, [&](std::size_t k) __attribute__((always_inline)) {
            sample_hold(k);
            c.beat[k] = beat;
            beat += beats_per_sample;  // Arpeggiator::advance
        });
    sh_phase_ = sh_phase;
    sh_value_ = sh_value;
    if (in_left.size() <= first && in_right.size() <= first) {
        c.external.fill(0.0);  // no patch input in this stretch
    } else if (in_left.size() >= first + len && in_right.size() >= first + len) {
        // Both inputs span the stretch (as a host hands them): a loop without bounds tests.
        const float* left = in_left.data() + first;
        const float* right = in_right.data() + first;
        std::size_t k = 0;
        for (; k + 4 <= len; k += 4) {
            const Quad mid = (finite_or_zero(left + k) + finite_or_zero(right + k)) * 0.5;
            std::memcpy(c.external.data() + k, &mid, sizeof mid);
        }
        for (; k < len; ++k)
            c.external[k] = (finite_or_zero(left[k]) + finite_or_zero(right[k])) * 0.5;
    } else {
        for (std::size_t k = 0; k < len; ++k) {
            // A non-finite input sample would stay in the voice filters for good: it reads as 0.
            const std::size_t i = first + k;
            const double left = i < in_left.size() ? finite_or_zero(in_left[i]) : 0.0;
            const double right = i < in_right.size() ? finite_or_zero(in_right[i]) : 0.0;
            c.external[k] = (left + right) * 0.5;
        }
    }
    return beat;
}

void DorvEngine::render_stretch(std::size_t len, double beat_after) {
    const StretchControl& c = control_;
    StretchBuffers& b = scratch_;
    b.all_sound = true;
    b.unfaded = true;
    b.heard = 0;
    // The voices render up to each sample on which the arpeggiator starts or ends a note, so
    // that the note takes effect on that sample.
    std::size_t rendered = 0;
    for (std::size_t k = arp_.next_due(c.beat.data(), 0, len); k < len;
         k = arp_.next_due(c.beat.data(), k + 1, len)) {
        arp_.beat_position = c.beat[k];
        const ArpTick tick = arp_.tick();
        if (tick.release || tick.start) {
            render_voices(rendered, k, c);
            rendered = k;
            release_matching(tick.release);
            if (tick.start) voice_note_on(*tick.start, tick.velocity);
        }
    }
    arp_.beat_position = beat_after;
    render_voices(rendered, len, c);
}

DORV_CLONES void DorvEngine::mix_voices(std::size_t len, double gain,
                                        const std::array<double, voice_count>& gain_left,
                                        const std::array<double, voice_count>& gain_right) {
    StretchBuffers& b = scratch_;
    // A voice heard nowhere in the stretch adds +0 on every sample, which leaves a sum as it
    // is (a sum that starts at +0 never becomes -0; the gains are not negative): the limiters
    // and the sums run over the heard voices alone, in voice order.
    std::array<std::uint8_t, voice_count> heard;
    std::size_t m = 0;
    for (std::size_t v = 0; v < voice_count; ++v) {
        if ((b.heard >> v) & 1u) heard[m++] = static_cast<std::uint8_t>(v);
    }
    const bool faded = !(b.all_sound && b.unfaded);
    const bool marked = !b.all_sound;
    // The same gains on both sides (no pan and no spread): every right sum is its left one, bit
    // for bit, and so is its limited value; only the left ones are worked out.
    const bool mono = std::memcmp(gain_left.data(), gain_right.data(), sizeof gain_left) == 0;
    std::array<double, stretch> sum_left;
    std::array<double, stretch> sum_right;
    // One voice's term of one sample's sum: without fades every fade factor is 1, and while
    // every heard voice sounds throughout there are no marks; a voice that does not sound on
    // the sample adds +0.
    const auto sums = [&]<bool with_fade, bool with_marks, bool one_side>()
        __attribute__((always_inline)) {
        const auto add = [](double& left, double& right, double y, double fade, std::int64_t on,
                            double gl, double gr) __attribute__((always_inline)) {
            const double term = with_fade ? fade * y : y;
            left += !with_marks || on ? term * gl : 0.0;
            if (!one_side) right += !with_marks || on ? term * gr : 0.0;
        };
        if (m == voice_count) {
            // Every voice heard: in place, sample by sample, over a fixed count of voices.
            batch::tanh(b.out.data(), len * voice_count);
            for (std::size_t k = 0; k < len; ++k) {
                double left = 0.0;
                double right = 0.0;
                for (std::size_t v = 0; v < voice_count; ++v) {
                    const std::size_t e = k * voice_count + v;
                    add(left, right, b.out[e], with_fade ? b.fade[e] : 1.0,
                        with_marks ? b.sounds[e] : -1, gain_left[v], gain_right[v]);
                }
                sum_left[k] = left;
                if (!one_side) sum_right[k] = right;
            }
            return;
        }
        // Voice by voice, so that several samples' sums run side by side (each sample's sum still
        // adds its voices in voice order).
        const auto gather = [&](const auto& rows, auto& heard_rows) __attribute__((always_inline)) {
            for (std::size_t j = 0; j < m; ++j) {
                for (std::size_t k = 0; k < len; ++k)
                    heard_rows[j * stretch + k] = rows[k * voice_count + heard[j]];
            }
        };
        std::fill_n(sum_left.begin(), len, 0.0);
        if (!one_side) std::fill_n(sum_right.begin(), len, 0.0);
        gather(b.out, b.heard_out);
        if (with_fade) gather(b.fade, b.heard_fade);
        if (with_marks) gather(b.sounds, b.heard_sounds);
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t at = j * stretch;
            batch::tanh(b.heard_out.data() + at, len);
            for (std::size_t k = 0; k < len; ++k)
                add(sum_left[k], sum_right[k], b.heard_out[at + k],
                    with_fade ? b.heard_fade[at + k] : 1.0,
                    with_marks ? b.heard_sounds[at + k] : -1, gain_left[heard[j]],
                    gain_right[heard[j]]);
        }
    };
    const auto sides = [&]<bool one_side>() __attribute__((always_inline)) {
        if (!faded) {
            sums.template operator()<false, false, one_side>();
        } else if (!marked) {
            sums.template operator()<true, false, one_side>();
        } else {
            sums.template operator()<true, true, one_side>();
        }
    };
    if (mono) {
        sides.template operator()<true>();
        for (std::size_t k = 0; k < len; ++k)
            sum_left[k] *= gain;
        batch::tanh(sum_left.data(), len);
        for (std::size_t k = 0; k < len; ++k) {
            b.limited[2 * k] = sum_left[k];
            b.limited[2 * k + 1] = sum_left[k];
        }
        return;
    }
    sides.template operator()<false>();
    for (std::size_t k = 0; k < len; ++k) {
        b.limited[2 * k] = sum_left[k] * gain;
        b.limited[2 * k + 1] = sum_right[k] * gain;
    }
    batch::tanh(b.limited.data(), 2 * len);
}

DORV_CLONES void DorvEngine::write_output(std::span<float> left, std::span<float> right) const {
    const StretchBuffers& b = scratch_;
    // Only a not-a-number setting (e.g. vca_level) can make the sum NaN; never pass it on.
    std::size_t k = 0;
    for (; k + 4 <= left.size(); k += 4) {
        // Left and right of four samples, interleaved (one load each: a wider copy through
        // memory would stall the loads).
        Quad a;
        Quad z;
        std::memcpy(&a, b.limited.data() + 2 * k, sizeof a);
        std::memcpy(&z, b.limited.data() + 2 * k + 4, sizeof z);
        a = a == a ? a : Quad{};
        z = z == z ? z : Quad{};
        const QuadFloat l =
            __builtin_convertvector(__builtin_shufflevector(a, z, 0, 2, 4, 6), QuadFloat);
        const QuadFloat r =
            __builtin_convertvector(__builtin_shufflevector(a, z, 1, 3, 5, 7), QuadFloat);
        std::memcpy(left.data() + k, &l, sizeof l);
        std::memcpy(right.data() + k, &r, sizeof r);
    }
    for (; k < left.size(); ++k) {
        const double l = b.limited[2 * k];
        const double r = b.limited[2 * k + 1];
        left[k] = static_cast<float>(l == l ? l : 0.0);
        right[k] = static_cast<float>(r == r ? r : 0.0);
    }
}

void DorvEngine::render_voices(std::size_t begin, std::size_t end, const StretchControl& c) {
    if (begin >= end) return;
    VoiceRuns runs;
    const bool all_sounded = scratch_.all_sound;
    const bool plain_before = scratch_.all_sound && scratch_.unfaded;
    if (begin == 0) {
        scratch_.silent = 0;
        for (std::size_t v = 0; v < voice_count; ++v)
            scratch_.silent |= voices_[v].sounding() ? 0u : 1u << v;
    }
    // No voice has sounded in the stretch so far, and none sounds now: nothing to render.
    constexpr std::uint32_t every_voice = (1u << voice_count) - 1u;
    if (scratch_.silent == every_voice && scratch_.heard == 0 && active_voices() == 0) return;
    for (std::size_t v = 0; v < voice_count; ++v) {
        const Voice& voice = voices_[v];
        const bool silent = (scratch_.silent & (1u << v)) != 0;
        scratch_.all_sound = scratch_.all_sound && voice.sounding() != silent;
        scratch_.unfaded = scratch_.unfaded && voice.fade_remaining == 0;
    }
    // While every voice sounds unfaded the sums do not read the fade factors (all 1).
    const bool defer_fades = scratch_.all_sound && scratch_.unfaded;
    step_envelopes(begin, end, runs, defer_fades);
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (scratch_.silent & (1u << v)) continue;
        scratch_.all_sound =
            scratch_.all_sound && runs.stop[v] == end && runs.ending[v] == Ending::none;
    }
    if (plain_before && !(scratch_.all_sound && scratch_.unfaded)) {
        // The parts before this one wrote no fade factors: all of them were 1.
        std::fill(scratch_.fade.begin(),
                  scratch_.fade.begin() + static_cast<std::ptrdiff_t>(begin * voice_count), 1.0);
        if (defer_fades) fill_unfaded_lanes(begin);
    }
    // The sounding marks are needed only once the voices' runs are not whole.
    if (!scratch_.all_sound) mark_sounds(begin, end, all_sounded);
    std::uint32_t mask = 0;
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (runs.from[v] < runs.stop[v]) mask |= 1u << v;
    }
    // Every voice has the same parameters, so the same mixer.
    const MixerPath mixer = mixer_path(voices_[0].dcos);
    const std::uint32_t steady = prepare_voices(runs, mask, c, mixer);
    scratch_.heard |= mask;
    if (steady != mask) fill_steady_rows(steady, runs);
    filter_voices(runs, mask, c, steady == mask, mixer);
    hand_over(runs, end, c, mixer);
}

void DorvEngine::mark_sounds(std::size_t begin, std::size_t end, bool all_sounded) {
    const auto row = [&](std::size_t k) {
        return scratch_.sounds.begin() + static_cast<std::ptrdiff_t>(k * voice_count);
    };
    // Every voice but the silent ones sounded on the samples before this part.
    if (all_sounded) {
        for (std::size_t k = 0; k < begin; ++k) {
            for (std::size_t v = 0; v < voice_count; ++v)
                scratch_.sounds[k * voice_count + v] = (scratch_.silent >> v) & 1u ? 0 : -1;
        }
    }
    std::fill(row(begin), row(end), std::int64_t{0});
}

std::uint32_t DorvEngine::prepare_voices(const VoiceRuns& runs, std::uint32_t mask,
                                         const StretchControl& c, MixerPath mixer) {
    // Cutoffs that move on every sample go as lanes when more than one voice has them.
    std::uint32_t moving = 0;
    for (std::size_t v = 0; v < voice_count; ++v) {
        const Voice& voice = voices_[v];
        if ((mask & (1u << v)) && !voice.cutoff_settled && !voice.cutoff_static) moving |= 1u << v;
    }
    if (std::popcount(moving) < 2) moving = 0;
    lane_cutoffs(runs, moving, c);
    std::uint32_t steady = 0;
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(mask & (1u << v))) continue;
        const Voice& voice = voices_[v];
        if ((steady_current_ & (1u << v)) && voice.pitch_settled && voice.cutoff_settled &&
            voice.dcos.plain()) {
            steady |= 1u << v;
            continue;
        }
        const CutoffPath cutoff = (moving & (1u << v)) ? CutoffPath::lanes : CutoffPath::voice;
        if (prepare_voice({v, runs.from[v], runs.stop[v], mixer, cutoff}, c)) steady |= 1u << v;
    }
    return steady;
}

void DorvEngine::hand_over(VoiceRuns& runs, std::size_t end, const StretchControl& c,
                           MixerPath mixer) {
    // A voice that hands over to its waiting note goes on with it after the sample of the
    // hand-over (rare: it runs on its own).
    for (std::size_t v = 0; v < voice_count; ++v) {
        while (runs.ending[v] != Ending::none) {
            end_run(v, runs.ending[v]);
            runs.ending[v] = Ending::none;
            if (runs.stop[v] + 1 >= end || !voices_[v].sounding()) break;
            step_envelopes(v, runs.stop[v] + 1, end, runs);
            if (runs.from[v] < runs.stop[v]) {
                const bool alone =
                    prepare_voice({v, runs.from[v], runs.stop[v], mixer, CutoffPath::voice}, c);
                filter_voices(runs, 1u << v, c, alone, mixer);
                scratch_.heard |= 1u << v;
            }
        }
    }
}

void DorvEngine::end_run(std::size_t v, Ending ending) {
    // The stolen note ends here, or the release ended. When the waiting note was dropped (its
    // key came up during the fade) the voice is left free instead of jumping back to full level;
    // a voice whose release ends while it fades for a steal hands over at once, so the waiting
    // note is not lost.
    Voice& voice = voices_[v];
    if (ending == Ending::envelope_done) voice.active = false;
    if (ending == Ending::fade_done || voice.pending_note) {
        const std::optional<PendingNote> next = voice.pending_note;
        voice.clear();
        if (next) voice.start(next->note, next->velocity);
    }
}

DorvEngine::MixerPath DorvEngine::mixer_path(const DcoStage& dcos) {
    return dcos.plain() ? MixerPath::dco_lanes : MixerPath::stack_lanes;
}

void DorvEngine::fill_steady_rows(std::uint32_t voices, const VoiceRuns& runs) {
    StretchBuffers& b = scratch_;
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(voices & (1u << v))) continue;
        for (std::size_t k = runs.from[v]; k < runs.stop[v]; ++k) {
            const std::size_t e = k * voice_count + v;
            b.inc1[e] = b.steady_inc1[v];
            b.inc2[e] = b.steady_inc2[v];
            b.a1[e] = b.steady_a1[v];
            b.a2[e] = b.steady_a2[v];
            b.a3[e] = b.steady_a3[v];
            b.k[e] = b.steady_k[v];
        }
    }
}

// Inlined into each instruction-set version of prepare_voice.
[[gnu::always_inline]] inline void DorvEngine::glide_pitch(Voice& voice, const VoiceRun& run,
                                                           const StretchControl& c, RunWork& w) {
    const EngineParams& p = voice.params;
    const std::size_t last = voice.pitch_static ? run.from + 1 : run.stop;
    const double base = (voice.note + p.tune) + p.bend;
    std::array<double, stretch>& pitch = w.exponent;  // free until the cutoff stage
    std::size_t due = 0;
    bool valid = voice.f0_valid;
    double current = voice.f0_pitch;
    for (std::size_t j = run.from; j < last; ++j) {
        pitch[j] = voice.glide.step(p.pitch_mod * c.lfo[j] + base);
        if (!(valid && pitch[j] == current)) {
            w.todo[due] = static_cast<std::uint8_t>(j);
            w.args[due] = (pitch[j] - 69.0) / 12.0;
            ++due;
            valid = true;
            current = pitch[j];
        }
    }
    batch::exp2(w.args.data(), due);
    std::size_t t = 0;
    for (std::size_t j = run.from; j < last; ++j) {
        if (t < due && w.todo[t] == j) {
            voice.set_f0(pitch[j], 440.0 * w.args[t]);
            ++t;
        }
        w.f1[j] = voice.f1_hz;
        w.f2[j] = voice.f2_hz;
    }
    for (std::size_t j = last; j < run.stop; ++j) {
        w.f1[j] = voice.f1_hz;
        w.f2[j] = voice.f2_hz;
    }
    voice.pitch_settled = voice.pitch_static;
}

[[gnu::always_inline]] inline void DorvEngine::due_cutoffs(Voice& voice, const VoiceRun& run,
                                                           const StretchControl& c, RunWork& w) {
    const EngineParams& p = voice.params;
    const std::size_t last = voice.cutoff_static ? run.from + 1 : run.stop;
    const VoiceFilter& filter = voice.filter;
    bool cached = filter.cached;
    double last_exponent = filter.last_exponent;
    double last_cutoff = filter.last_cutoff;
    double last_k = filter.k;
    std::size_t due = 0;
    for (std::size_t j = run.from; j < last; ++j) {
        w.exponent[j] =
            voice.key_term + (p.filter_mod * c.lfo[j] +
                              scratch_.ctrl[j * voice_count + run.voice] * p.filter_control);
        if (!cached || w.exponent[j] != last_exponent || p.filter_cutoff != last_cutoff ||
            voice.damping != last_k) {
            w.todo[due] = static_cast<std::uint8_t>(j);
            w.args[due] = w.exponent[j];
            ++due;
            cached = true;
            last_exponent = w.exponent[j];
            last_cutoff = p.filter_cutoff;
            last_k = voice.damping;
        }
    }
    batch::exp2(w.args.data(), due);
    for (std::size_t t = 0; t < due; ++t)
        w.args[t] = pi * filter.cutoff_hz(p.filter_cutoff, w.args[t]) / filter.sample_rate;
    batch::tan(w.args.data(), due);
    // set_g's coefficients for all of them side by side.
    const double damping = voice.damping;
    for (std::size_t t = 0; t < due; ++t) {
        const double g = w.args[t];
        w.coef1[t] = 1.0 / ((g + damping) * g + 1.0);
        w.coef2[t] = g * w.coef1[t];
        w.coef3[t] = g * w.coef2[t];
    }
    w.due = due;
    voice.cutoff_settled = voice.cutoff_static;
}

[[gnu::always_inline]] inline void DorvEngine::hold_steady(Voice& voice, const VoiceRun& run,
                                                           bool tracks) {
    StretchBuffers& b = scratch_;
    const std::size_t v = run.voice;
    if (tracks) voice.dcos.track(voice.f1_hz, voice.f2_hz);
    b.steady_inc1[v] = voice.dcos.dco1.increment;
    b.steady_inc2[v] = voice.dcos.dco2.increment;
    b.steady_a1[v] = voice.filter.a1;
    b.steady_a2[v] = voice.filter.a2;
    b.steady_a3[v] = voice.filter.a3;
    b.steady_k[v] = voice.filter.k;
    if (run.mixer == MixerPath::dco_lanes) steady_current_ |= 1u << v;
}

[[gnu::always_inline]] inline void DorvEngine::lane_inputs(Voice& voice, const VoiceRun& run,
                                                           const RunWork& w, bool tracks) {
    StretchBuffers& b = scratch_;
    const bool frequency_rows = run.mixer == MixerPath::stack_lanes && !voice.pitch_settled;
    for (std::size_t j = run.from; j < run.stop; ++j) {
        const std::size_t e = j * voice_count + run.voice;
        if (tracks) {
            voice.dcos.track(w.f1[j], w.f2[j]);
            b.inc1[e] = voice.dcos.dco1.increment;
            b.inc2[e] = voice.dcos.dco2.increment;
        }
        if (frequency_rows) {
            b.f1[e] = w.f1[j];
            b.f2[e] = w.f2[j];
        }
    }
}

[[gnu::always_inline]] inline void DorvEngine::coefficient_rows(Voice& voice, const VoiceRun& run,
                                                                const RunWork& w) {
    StretchBuffers& b = scratch_;
    const EngineParams& p = voice.params;
    std::size_t t = 0;
    for (std::size_t j = run.from; j < run.stop; ++j) {
        if (t < w.due && w.todo[t] == j) {
            voice.filter.commit_coefficients(p.filter_cutoff, w.exponent[j], voice.damping,
                                             w.args[t], w.coef1[t], w.coef2[t], w.coef3[t]);
            ++t;
        }
        const std::size_t e = j * voice_count + run.voice;
        b.a1[e] = voice.filter.a1;
        b.a2[e] = voice.filter.a2;
        b.a3[e] = voice.filter.a3;
        b.k[e] = voice.filter.k;
    }
}

DORV_CLONES bool DorvEngine::prepare_voice(const VoiceRun& run, const StretchControl& c) {
    Voice& voice = voices_[run.voice];
    RunWork w;
    bool steady = voice.pitch_settled && voice.cutoff_settled;
    const bool moved_pitch = !voice.pitch_settled;
    if (moved_pitch) glide_pitch(voice, run, c, w);
    if (!voice.cutoff_settled && run.cutoff == CutoffPath::voice) due_cutoffs(voice, run, c, w);

    // The stacks' increments of the run's last sample (the lanes work out those of a moving
    // pitch from the frequency rows).
    if (run.mixer == MixerPath::stack_lanes) voice.dcos.track_stack(voice.f1_hz, voice.f2_hz);
    // The DCO increments go into the rows: plain DCOs, or DCOs blended with the stacks.
    const bool tracks = run.mixer == MixerPath::dco_lanes || voice.dcos.stack_mix < 1.0;
    if (!steady && run.cutoff == CutoffPath::voice && voice.pitch_settled && voice.cutoff_settled) {
        // Settled on the run's first sample (a new note at a static pitch and cutoff): its
        // values hold through the run, as a steady voice's do.
        if (w.due > 0)
            voice.filter.commit_coefficients(voice.params.filter_cutoff, w.exponent[run.from],
                                             voice.damping, w.args[0], w.coef1[0], w.coef2[0],
                                             w.coef3[0]);
        steady = true;
    }
    if (steady) {
        hold_steady(voice, run, tracks);
        return true;
    }
    steady_current_ &= ~(1u << run.voice);
    // Stacks at a settled pitch with their coefficient rows written: nothing is left to do per
    // sample.
    if (!tracks && voice.pitch_settled && w.due == 0 && run.cutoff == CutoffPath::lanes)
        return false;
    if (!moved_pitch) {  // a settled pitch fills f1 and f2 only where they are read
        for (std::size_t j = run.from; j < run.stop; ++j) {
            w.f1[j] = voice.f1_hz;
            w.f2[j] = voice.f2_hz;
        }
    }
    lane_inputs(voice, run, w, tracks);
    // Otherwise lane_cutoffs wrote the rows (and nothing is due here).
    if (run.cutoff == CutoffPath::voice) coefficient_rows(voice, run, w);
    return false;
}

DORV_CLONES void DorvEngine::filter_voices(const VoiceRuns& runs, std::uint32_t mask,
                                           const StretchControl& c, bool steady, MixerPath mixer) {
    if (mask == 0) return;
    LaneRuns r;
    r.mask = mask;
    r.steady = steady;
    r.mixer = mixer;
    if (mixer == MixerPath::stack_lanes) {
        // Where a pitch moves the stacks' increments follow the frequencies sample by sample;
        // the settled voices' frequencies then fill their rows too.
        for (std::size_t v = 0; v < voice_count; ++v)
            r.stack_rows = r.stack_rows || ((mask & (1u << v)) && !voices_[v].pitch_settled);
        for (std::size_t v = 0; r.stack_rows && v < voice_count; ++v) {
            const Voice& voice = voices_[v];
            if (!(mask & (1u << v)) || !voice.pitch_settled) continue;
            for (std::size_t k = runs.from[v]; k < runs.stop[v]; ++k) {
                scratch_.f1[k * voice_count + v] = voice.f1_hz;
                scratch_.f2[k * voice_count + v] = voice.f2_hz;
            }
        }
    }
    r.first = static_cast<std::size_t>(std::countr_zero(mask));
    r.begin = stretch;
    r.end = 0;
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(mask & (1u << v))) continue;
        r.begin = std::min(r.begin, runs.from[v]);
        r.end = std::max(r.end, runs.stop[v]);
    }
    // Mostly every voice runs the whole of begin..end: then every row is the same.
    r.same = true;
    for (std::size_t v = 0; v < voice_count; ++v) {
        if (!(mask & (1u << v))) continue;
        r.same = r.same && runs.from[v] == r.begin && runs.stop[v] == r.end;
        r.row[v] = -1;
    }
    if (r.same && !scratch_.all_sound) {  // no marks while the runs are whole (render_voices)
        typedef std::int64_t Row __attribute__((vector_size(sizeof r.row)));
        Row pattern;
        std::memcpy(&pattern, r.row.data(), sizeof r.row);
        for (std::size_t k = r.begin; k < r.end; ++k) {
            std::int64_t* sounds = scratch_.sounds.data() + k * voice_count;
            Row now;
            std::memcpy(&now, sounds, sizeof now);
            now |= pattern;
            std::memcpy(sounds, &now, sizeof now);
        }
    } else if (!r.same) {
        std::fill(r.running.begin() + static_cast<std::ptrdiff_t>(r.begin * voice_count),
                  r.running.begin() + static_cast<std::ptrdiff_t>(r.end * voice_count),
                  std::int64_t{0});
        for (std::size_t v = 0; v < voice_count; ++v) {
            if (!(mask & (1u << v))) continue;
            for (std::size_t k = runs.from[v]; k < runs.stop[v]; ++k) {
                r.running[k * voice_count + v] = -1;
                scratch_.sounds[k * voice_count + v] = -1;
            }
        }
    }
    // Voices spread over more vectors than they fill run gathered. Where every lane of the
    // vectors that run does so through the whole run (as with all voices held, or the lowest
    // slots), the kernels drop their per-lane selects.
    const auto run = [&]<std::size_t W>() __attribute__((always_inline)) {
        const auto voices = static_cast<std::size_t>(std::popcount(mask));
        const lanes::Columns columns = lanes::Columns::of<W>(mask);
        constexpr std::uint32_t vector_lanes = (1u << W) - 1u;
        if (columns.n > (voices + W - 1) / W) {
            run_lanes<W>(r, c, LaneLayout::gathered);
            return;
        }
        bool full = r.same;
        for (std::size_t i = 0; i < columns.n; ++i)
            full = full && ((mask >> columns.at[i]) & vector_lanes) == vector_lanes;
        run_lanes<W>(r, c, full ? LaneLayout::full_slots : LaneLayout::slots);
    };
    switch (lane_width()) {
        case 8:
            run.template operator()<8>();
            break;
        case 4:
            run.template operator()<4>();
            break;
        default:
            run.template operator()<2>();
            break;
    }
}

}  // namespace dorv
