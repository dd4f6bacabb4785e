// The whole engine against a plain model of it: random patches, notes and block sizes, with every
// voice computed straight from the formulas on each sample (no caching, no batching, std
// functions), stepping the engine's own envelope and DCO units. Covers the envelope stage
// transitions, steal fades, glide, pitch and cutoff modulation, the mixer, the patch input and the
// stereo placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "engine/dorv/dorv_engine.h"

namespace dorv {
namespace {

// The order of the calls sends NaN to the lower bound. Taking doubles also allows whole-number
// bounds beside a double, which std::clamp could not deduce.
double clamp(double x, double lo, double hi) {
    return std::min(hi, std::max(lo, x));
}

// One voice of the model. It sounds while it is active and its vca envelope is not idle, and that
// test decides which voices are stepped, released or free for a new note.
struct PlainVoice {
    Envelope vca;
    Envelope ctrl;
    DcoStage dcos;
    bool active = false;
    std::uint8_t note = 60;
    double velocity = 0.0;
    double pitch = 0.0;  // glided, modulated
    // Filter memory carried between samples. Neither start() nor clear() resets it, or the noise
    // state, so a reused voice continues from the values it had.
    double ic1 = 0.0;
    double ic2 = 0.0;
    std::uint32_t noise = noise_seed;
    // Counts down the samples left of a steal fade, with fade_length as the divisor for the gain.
    // Zero means that no fade is running.
    std::uint64_t fade_remaining = 0;
    std::uint64_t fade_length = 0;
    // Note and velocity that wait for the fade to end.
    std::optional<std::pair<std::uint8_t, double>> pending;
    std::uint64_t stamp = 0;

    explicit PlainVoice(double sr) : vca(sr), ctrl(sr), dcos(sr) {}
    bool sounding() const { return active && !vca.idle(); }
    // Pitch begins at the note itself, so glide smooths the offset from tune, bend and modulation,
    // and not the step from the previous note. A running fade and its waiting note are left as
    // they are.
    void start(std::uint8_t n, double v) {
        note = n;
        velocity = clamp(v, 0.0, 1.0);
        active = true;
        pitch = n;
        vca.gate_on();
        ctrl.gate_on();
        dcos.start_note();
    }
    void clear() {
        pending.reset();
        vca.clear();
        ctrl.clear();
        fade_remaining = fade_length = 0;
        active = false;
    }
};

// The model engine: 16 voices that share one LFO, one sample-and-hold value and a stamp counter.
// It has to receive the same calls in the same order as the real engine, with sample() called once
// per output sample.
struct PlainEngine {
    explicit PlainEngine(double rate) : sr(rate) {
        voices.reserve(16);
        for (int i = 0; i < 16; ++i)
            voices.emplace_back(rate);
        lfo.sample_rate = rate;
        set_params(EngineParams{});
    }

    void set_params(const EngineParams& params) {
        p = params;
        lfo.set_frequency(p.control_rate);
        lfo.shape = p.control_wave;
        for (PlainVoice& v : voices) {
            v.vca.set_params(p.vca_attack, p.vca_hold, p.vca_decay, p.vca_sustain, p.vca_release,
                             p.vca_repeat, p.vca_delay);
            v.ctrl.set_params(p.ctrl_attack, p.ctrl_hold, p.ctrl_decay, p.ctrl_sustain,
                              p.ctrl_release, p.ctrl_repeat, p.ctrl_delay);
            v.dcos.set_params(p);
        }
    }

    // Tries three ways in order: restart the voice already sounding this note, take the first free
    // voice, or steal the oldest. The order decides which voice plays, and so its side in the
    // stereo spread.
    void note_on(std::uint8_t note, double velocity) {
        for (PlainVoice& v : voices) {
            if (v.sounding() && v.note == note) {
                v.start(note, velocity);
                v.stamp = next_stamp++;
                return;
            }
        }
        PlainVoice* chosen = nullptr;
        for (PlainVoice& v : voices) {
            if (!v.sounding()) {
                chosen = &v;
                // Clearing first removes a leftover fade or waiting note that start() would keep.
                v.clear();
                v.start(note, velocity);
                break;
            }
        }
        if (chosen == nullptr) {
            // The smallest stamp belongs to the voice that was started or stolen longest ago.
            chosen = &*std::min_element(voices.begin(), voices.end(),
                                        [](auto& a, auto& b) { return a.stamp < b.stamp; });
            chosen->pending = std::pair{note, velocity};
            // A second steal of a fading voice replaces the waiting note but lets the fade run on.
            // Restarting it would make the gain jump back up. The length is 192 samples at 48 kHz
            // and 176 at 44.1 kHz.
            if (chosen->fade_remaining == 0) {
                chosen->fade_remaining = chosen->fade_length =
                    static_cast<std::uint64_t>(std::lround(0.004 * sr));
            }
        }
        // The new stamp makes a stolen voice the youngest, so the next steal picks another one.
        chosen->stamp = next_stamp++;
    }

    void note_off(std::uint8_t note) {
        for (PlainVoice& v : voices) {
            if (v.sounding() && v.note == note) {
                v.vca.gate_off();
                v.ctrl.gate_off();
            }
            // A note released before its fade ends must not start, so the fade then leads to
            // silence.
            if (v.pending && v.pending->first == note) v.pending.reset();
        }
    }

    std::pair<double, double> sample(double external) {
        // The LFO and the sample-and-hold step once per sample, before the loop, so the voices see
        // the same values.
        const double L = lfo.next_sample();
        sh_phase += clamp(p.control_rate / sr, 0.0, 1.0);
        if (sh_phase >= 1.0) {
            sh_phase -= std::floor(sh_phase);
            sh_value = white_noise(sh_rng);
        }
        double left = 0.0;
        double right = 0.0;
        for (std::size_t i = 0; i < voices.size(); ++i) {
            PlainVoice& v = voices[i];
            if (!v.sounding()) continue;
            double fade = 1.0;
            if (v.fade_remaining > 0) {
                // With a length of 192 the gain runs 191/192, 190/192 and so on to 1/192. On the
                // 192nd sample the voice adds nothing and the waiting note starts, to be heard
                // from the next sample.
                if (--v.fade_remaining == 0) {
                    // Copied before clear(), which empties it.
                    const auto next = v.pending;
                    v.clear();
                    if (next) v.start(next->first, next->second);
                    continue;
                }
                fade = static_cast<double>(v.fade_remaining) / static_cast<double>(v.fade_length);
            }
            const double A = v.vca.next_sample().value;
            const double C = v.ctrl.next_sample().value;
            // Tested after the step, so the sample that ends the release adds nothing and leaves
            // oscillators and noise where they are. A note that waits for a fade starts now,
            // without the rest of the fade.
            if (v.vca.idle()) {
                v.active = false;
                if (v.pending) {
                    const auto next = *v.pending;
                    v.clear();
                    v.start(next.first, next.second);
                }
                continue;
            }
            const double target = p.pitch_mod * L + v.note + p.tune + p.bend;
            if (p.glide_time > 0.0001) {
                // A one-pole approach that covers about 63% of the distance in glide_time.
                const double k = std::exp(-1.0 / (p.glide_time * sr));
                v.pitch += (target - v.pitch) * (1.0 - k);
            } else {
                v.pitch = target;
            }
            // Note 69 is 440 Hz and 12 semitones double it, so 81 gives 880 Hz.
            const double f0 = 440.0 * std::pow(2.0, (v.pitch - 69.0) / 12.0);
            DcoPair d = v.dcos.next(f0 * p.osc1_range * std::pow(2.0, p.osc1_pitch / 12.0),
                                    f0 * p.osc2_range * std::pow(2.0, p.osc2_pitch / 12.0));
            // The voice's own generator stands still while the shared sample-and-hold value is
            // used. The noise check at the end of the test depends on this.
            if (!p.noise_sh) v.noise = xorshift_step(v.noise);
            const double noise = p.noise_sh ? sh_value : v.noise / 4294967295.0 * 2.0 - 1.0;
            double ext = 0.0;
            // The external input replaces one DCO signal or enters the mixer by its own level. The
            // DCOs have already stepped, so their phases move even when they are replaced.
            if (p.patch_target == 1) {
                d.d1 = external;
            } else if (p.patch_target == 2) {
                d.d2 = external;
            } else {
                ext = external;
            }
            double m = clamp(p.noise, 0, 1) * noise + clamp(p.osc1_level, 0, 1) * d.d1 +
                       clamp(p.osc2_level, 0, 1) * d.d2 + clamp(p.ext_level, 0, 1) * ext;
            // Maps the LFO from -1..1 to 0..1 before scaling. Ring then fades from the whole mix
            // to the product, and at 1 the mix is gone.
            const double ring = clamp(p.ring_mod + p.ring_mod_lfo * (L * 0.5 + 0.5), 0, 1);
            if (ring > 0.0) m = d.d1 * d.d2 * ring + (1.0 - ring) * m;

            // The exponent is in octaves and key tracking is neutral at note 60: with full
            // tracking, note 72 adds 1 and doubles the cutoff.
            const double e = (v.note - 60.0) * clamp(p.key_track, 0, 1) / 12.0 + p.filter_mod * L +
                             C * p.filter_control;
            // The upper limit, 21600 Hz at 48 kHz, keeps the argument of tan below pi / 2, where
            // it would blow up.
            const double fc = std::min(0.45 * sr, std::max(20.0, p.filter_cutoff * std::exp2(e)));
            const double g = std::tan(M_PI * fc / sr);
            // Capping resonance at 0.999 leaves k at 0.002 or more, so some damping remains.
            const double k = 2.0 - 2.0 * clamp(p.filter_resonance, 0.0, 0.999);
            const double a1 = 1.0 / ((g + k) * g + 1.0);
            const double y3 = m - v.ic2;
            const double y1 = g * a1 * y3 + a1 * v.ic1;
            const double y2 = g * g * a1 * y3 + g * a1 * v.ic1 + v.ic2;
            // Both outputs above need the old state, so it is updated after them.
            v.ic1 = 2.0 * y1 - v.ic1;
            v.ic2 = 2.0 * y2 - v.ic2;
            // Low-pass, band-pass, high-pass and notch, in the order of the mode codes that index
            // the array.
            const double filtered[] = {y2, y1, m - k * y1 - y2, m - k * y1};
            const double a = clamp(p.velocity_amount, 0, 1);
            // An amount of 0 ignores velocity; 0.5 with velocity 0.4 gives 0.2 + 0.5 = 0.7. The
            // fade is applied outside tanh, so it scales the limited signal in a straight line to
            // zero.
            const double y = fade * std::tanh((a * v.velocity + 1.0 - a) *
                                              (A * filtered[p.filter_mode] * p.vca_level));
            // Even voices lean left and odd ones right. The angle runs from 0 to pi / 2: the
            // centre gives cos(pi / 4) * sqrt(2) = 1 on both sides, and a hard side gives about
            // 1.414 and 0.
            const double angle =
                (clamp((i % 2 == 0 ? -1.0 : 1.0) * clamp(p.spread, 0, 1) + clamp(p.pan, -1, 1),
                       -1.0, 1.0) +
                 1.0) *
                M_PI / 4.0;
            left += y * std::cos(angle) * std::sqrt(2.0);
            right += y * std::sin(angle) * std::sqrt(2.0);
        }
        const double gain = clamp(p.output_level, 0, 1);
        return {std::tanh(left * gain), std::tanh(right * gain)};
    }

    double sr;
    EngineParams p;
    std::vector<PlainVoice> voices;
    ControlOscillator lfo;
    std::uint64_t next_stamp = 1;
    // Starting at 1 makes the first sample draw a value.
    double sh_phase = 1.0;
    double sh_value = 0.0;
    std::uint32_t sh_rng = noise_seed;
};

// The fields draw from one generator in turn, so adding or moving a draw changes the later fields
// of a seed's patch, and the notes after it.
EngineParams random_patch(std::mt19937& rng) {
    auto U = [&](double lo, double hi) { return std::uniform_real_distribution(lo, hi)(rng); };
    auto pick = [&](int n) { return static_cast<std::uint8_t>(rng() % static_cast<unsigned>(n)); };
    // Returns exactly 0 about half the time, so the paths with a feature switched off are covered
    // as well.
    auto maybe = [&](double lo, double hi) { return rng() % 2 == 0 ? 0.0 : U(lo, hi); };
    EngineParams p;
    p.osc1_wave = pick(4);
    p.osc2_wave = pick(4);
    p.osc1_level = U(0, 1);
    p.osc2_level = U(0, 1);
    p.osc1_pitch = maybe(-12, 12);
    p.osc2_range = rng() % 3 == 0 ? 2.0 : 1.0;
    p.osc1_width = U(0, 1);
    p.osc2_width = U(0, 1);
    p.noise = maybe(0, 1);
    p.noise_sh = rng() % 3 == 0;
    p.ext_level = maybe(0, 1);
    p.patch_target = pick(3);
    p.ring_mod = maybe(0, 1);
    p.ring_mod_lfo = maybe(0, 1);
    p.control_rate = U(0.2, 30);
    p.control_wave = pick(6);
    p.pitch_mod = maybe(-3, 3);
    p.filter_mod = maybe(-4, 4);
    p.filter_cutoff = U(50, 12000);
    p.filter_resonance = U(0, 1);
    p.filter_control = maybe(-5, 5);
    p.filter_mode = pick(4);
    p.key_track = U(0, 1);
    p.vca_attack = U(0.0005, 0.05);
    p.vca_hold = rng() % 4 == 0 ? std::numeric_limits<double>::infinity() : maybe(0, 0.03);
    p.vca_decay = U(0.005, 0.2);
    p.vca_sustain = U(0, 1);
    p.vca_release = U(0.002, 0.1);
    p.vca_repeat = maybe(0, 20);
    p.vca_delay = maybe(0, 0.02);
    p.ctrl_attack = U(0.0005, 0.05);
    p.ctrl_hold = maybe(0, 0.03);
    p.ctrl_decay = U(0.005, 0.2);
    p.ctrl_sustain = U(0, 1);
    p.ctrl_release = U(0.002, 0.1);
    p.ctrl_repeat = maybe(0, 20);
    p.ctrl_delay = maybe(0, 0.02);
    p.vca_level = U(0.3, 1);
    p.glide_time = maybe(0, 0.1);
    p.tune = maybe(-1, 1);
    p.bend = maybe(-2, 2);
    p.velocity_amount = U(0, 1);
    p.output_level = U(0.3, 1);
    p.super_saw = maybe(0, 1.2);
    p.super_detune = U(0, 1);
    p.pan = maybe(-1, 1);
    p.spread = maybe(0, 1);
    p.anti_alias = rng() % 2 == 0;
    return p;
}

TEST(Render, RandomPatchesNotesAndBlocksMatchThePlainFormulas) {
    std::size_t steals = 0;
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        const double rate = seed % 3 == 0 ? 44100.0 : 48000.0;
        EngineParams p = random_patch(rng);
        if (seed % 4 == 0) {
            // The super saw alone makes the DCO signals (its own path through the engine).
            p.super_saw = std::uniform_real_distribution(1.0, 1.3)(rng);
            // Replaces wave 3, whose shaper would otherwise work on the stack's signal.
            p.osc1_wave = p.osc1_wave == 3 ? 1 : p.osc1_wave;
            p.osc2_wave = p.osc2_wave == 3 ? 2 : p.osc2_wave;
            if (seed % 8 == 0) {
                p.pitch_mod = 0.0;  // a steady pitch: the stacks of all voices run side by side
                p.glide_time = 0.0;
            }
        }
        DorvEngine engine(rate);
        PlainEngine plain(rate);
        engine.set_params(p);
        plain.set_params(p);
        std::vector<std::uint8_t> held;
        std::vector<float> left(1024), right(1024), input(1024);
        double worst = 0.0;
        double peak = 0.0;
        for (std::size_t pos = 0; pos < 24000;) {
            // Up to 24 keys at once: the engine steals voices and fades them out.
            for (unsigned k = rng() % 4; k > 0; --k) {
                if (!held.empty() && (held.size() >= 24 || rng() % 5 < 2)) {
                    const std::size_t j = rng() % held.size();
                    engine.note_off(held[j]);
                    plain.note_off(held[j]);
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(j));
                } else {
                    const auto note = static_cast<std::uint8_t>(24 + rng() % 80);
                    const double velocity = std::uniform_real_distribution(0.0, 1.0)(rng);
                    // Read before the note-on, which may change the count.
                    steals += engine.active_voices() == 16 ? 1 : 0;
                    engine.voice_note_on(note, velocity);
                    plain.note_on(note, velocity);
                    held.push_back(note);
                }
            }
            // Now and then a block with other settings (bend, cutoff), then back.
            EngineParams block_params = p;
            if (rng() % 8 == 0) {
                block_params.bend = std::uniform_real_distribution(-2.0, 2.0)(rng);
                block_params.filter_cutoff = std::uniform_real_distribution(100.0, 8000.0)(rng);
            }
            engine.set_params(block_params);
            plain.set_params(block_params);
            const std::size_t longest = rng() % 2 == 0 ? 64 : 1024;
            // Blocks have 1 to 64 or 1 to 1024 samples, which the buffers hold. Notes and settings
            // change between blocks, so both engines see them at the same sample.
            const std::size_t len = 1 + rng() % longest;
            for (std::size_t i = 0; i < len; ++i)
                input[i] = std::uniform_real_distribution(-1.0f, 1.0f)(rng);
            // The same buffer serves as both input channels, because the model takes a single
            // external value.
            engine.process_block({left.data(), len}, {right.data(), len}, {input.data(), len},
                                 {input.data(), len});
            for (std::size_t i = 0; i < len; ++i) {
                const auto [l, r] = plain.sample(static_cast<double>(input[i]));
                worst = std::max({worst, std::fabs(left[i] - l), std::fabs(right[i] - r)});
                peak = std::max(peak, std::fabs(l));
            }
            pos += len;
        }
        // The margin covers the engine's float output and small differences in its arithmetic.
        EXPECT_LT(worst, 1e-6) << "seed " << seed;
        // Two silent engines would agree as well, so the model must have produced a signal.
        EXPECT_GT(peak, 0.001) << "seed " << seed;
        // The noise generators advance on every sample a voice sounds, heard or not.
        for (std::size_t v = 0; v < 16; ++v)
            EXPECT_EQ(engine.voice(v).noise_rng, plain.voices[v].noise) << "seed " << seed;
    }
    EXPECT_GT(steals, 24u);  // the steal fades are covered
}

}  // namespace
}  // namespace dorv
