#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "bounds_check.h"
#include "engine/dorv/batch_math.h"
#include "engine/dorv/dorv_engine.h"
#include "engine_fixture.h"

namespace dorv {
namespace {

constexpr double rate = 48000.0;
using test::heavy_patch;

TEST(Render, OutputNeverLeavesTheUnitRange) {
    struct Case {
        const char* name;
        EngineParams params;
        float input;
    };
    EngineParams loud;
    loud.osc1_level = 5.0;  // clamped to 1
    loud.osc2_level = 5.0;
    loud.vca_level = 1.0;
    loud.output_level = 3.0;  // clamped to 1
    loud.filter_resonance = 1.0;
    EngineParams patched = heavy_patch();
    patched.ext_level = 1.0;
    EngineParams enh;
    enh.osc1_wave = 3;
    enh.osc2_wave = 3;
    enh.super_saw = 0.5;
    enh.filter_mode = 1;
    const Case cases[] = {
        {"default", EngineParams{}, 0.0f},   {"heavy", heavy_patch(), 0.0f},
        {"levels above range", loud, 0.0f},  {"huge patch input", patched, 1.0e6f},
        {"enh waves, band-pass", enh, 0.0f},
    };
    for (const Case& c : cases) {
        DorvEngine engine(rate);
        engine.set_params(c.params);
        for (int n = 0; n < 16; ++n)
            engine.voice_note_on(static_cast<std::uint8_t>(24 + 6 * n), 1.0);
        std::vector<float> l(4096), r(4096), in(4096, c.input);
        double peak = 0.0;
        for (int block = 0; block < 24; ++block) {
            engine.process_block(l, r, in, in);
            for (std::size_t i = 0; i < l.size(); ++i) {
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << c.name;
                ASSERT_LE(std::fabs(l[i]), 1.0f) << c.name;
                ASSERT_LE(std::fabs(r[i]), 1.0f) << c.name;
                peak = std::fmax(peak, std::fabs(l[i]));
            }
        }
        EXPECT_GT(peak, 0.1) << c.name;
    }
}

// Every setting and the patch input drawn from awkward values (zero, huge, infinite, NaN, ...):
// the output stays finite and within -1..1.
TEST(Render, AwkwardPatchesStayFiniteAndBounded) {
    testing_support::AwkwardInputs in(1234);
    for (int round = 0; round < 40; ++round) {
        EngineParams p;
        for (double* f : {&p.osc1_pitch, &p.osc2_pitch, &p.pitch_mod, &p.filter_mod,
                          &p.filter_control, &p.tune, &p.bend, &p.control_rate, &p.filter_cutoff,
                          &p.osc1_range, &p.osc2_range, &p.glide_time}) {
            *f = in.value(-30.0, 30.0);
        }
        for (double* f : {&p.osc1_width, &p.osc2_width,   &p.osc1_level,
                          &p.osc2_level, &p.noise,        &p.ext_level,
                          &p.ring_mod,   &p.ring_mod_lfo, &p.filter_resonance,
                          &p.key_track,  &p.vca_level,    &p.output_level,
                          &p.super_saw,  &p.super_detune, &p.pan,
                          &p.spread,     &p.vca_sustain,  &p.velocity_amount,
                          &p.vca_attack, &p.vca_release}) {
            *f = in.value(-0.5, 1.5);
        }
        p.osc1_wave = static_cast<std::uint8_t>(in.integer(0, 5));
        p.osc2_wave = static_cast<std::uint8_t>(in.integer(0, 5));
        p.filter_mode = static_cast<std::uint8_t>(in.integer(0, 5));
        p.control_wave = static_cast<std::uint8_t>(in.integer(0, 7));
        p.patch_target = static_cast<std::uint8_t>(in.integer(0, 4));
        p.noise_sh = in.chance(0.5);
        p.anti_alias = in.chance(0.5);
        DorvEngine engine(rate);
        engine.set_params(p);
        for (int n = 0; n < 10; ++n) {
            engine.voice_note_on(static_cast<std::uint8_t>(in.integer(0, 127)), in.value(0.0, 1.0));
        }
        std::vector<float> l(1024), r(1024), aux_l(1024), aux_r(1024);
        for (int block = 0; block < 8; ++block) {
            for (std::size_t i = 0; i < aux_l.size(); ++i) {
                aux_l[i] = static_cast<float>(in.value(-1.0, 1.0));
                aux_r[i] = static_cast<float>(in.value(-1.0, 1.0));
            }
            engine.process_block(l, r, aux_l, aux_r);
            for (std::size_t i = 0; i < l.size(); ++i) {
                ASSERT_TRUE(testing_support::finite_within(l[i], 1.0)) << round;
                ASSERT_TRUE(testing_support::finite_within(r[i], 1.0)) << round;
            }
        }
    }
}

// Pan and spread place each voice with a constant-power law that gives 1 and 1 at the centre.
TEST(Render, StereoPlacement) {
    struct Case {
        const char* name;
        double pan;
        double spread;
        int voice;    // which voice sounds (0: even offset -1, 1: odd offset +1)
        double left;  // expected gains
        double right;
    };
    const double r2 = std::sqrt(2.0);
    const Case cases[] = {
        {"centre", 0.0, 0.0, 0, 1.0, 1.0},
        {"hard left", -1.0, 0.0, 1, r2, 0.0},
        {"hard right", 1.0, 0.0, 0, 0.0, r2},
        {"spread: even voice left", 0.0, 1.0, 0, r2, 0.0},
        {"spread: odd voice right", 0.0, 1.0, 1, 0.0, r2},
        {"half spread, even voice", 0.0, 0.5, 0, std::cos(M_PI / 8) * r2, std::sin(M_PI / 8) * r2},
    };
    // Reference: the same voice centred, at a level where the final limiter is nearly linear.
    auto sum_of = [](double pan, double spread, int voice) {
        DorvEngine engine(rate);
        EngineParams p;
        p.output_level = 0.01;
        p.vca_release = 0.001;
        p.pan = pan;
        p.spread = spread;
        engine.set_params(p);
        if (voice == 1) {
            engine.voice_note_on(30, 1.0);  // takes voice 0 and ends at once
            engine.voice_note_on(60, 1.0);
            engine.note_off(30);
        } else {
            engine.voice_note_on(60, 1.0);
        }
        test::render(engine, 2000);  // offsets apply from the next call on
        const test::Stereo out = test::render(engine, 4000);
        double l = 0.0, r = 0.0;
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            l += std::fabs(std::atanh(out.left[i]));
            r += std::fabs(std::atanh(out.right[i]));
        }
        return std::pair{l, r};
    };
    const auto [centre_l, centre_r] = sum_of(0.0, 0.0, 0);
    ASSERT_GT(centre_l, 0.0);
    EXPECT_DOUBLE_EQ(centre_l, centre_r);
    for (const Case& c : cases) {
        const auto [l, r] = sum_of(c.pan, c.spread, c.voice);
        EXPECT_NEAR(l / centre_l, c.left, 2e-3) << c.name;
        EXPECT_NEAR(r / centre_l, c.right, 2e-3) << c.name;
    }
}

TEST(Render, HeldChordSoundsAndReleasedChordDecaysToSilence) {
    DorvEngine engine(rate);
    const EngineParams p;  // release 0.25 s from sustain 0.45
    engine.set_params(p);
    for (std::uint8_t n : {60, 64, 67})
        engine.voice_note_on(n, 0.8);

    const test::Stereo held = test::render(engine, test::seconds(1.0, rate));
    EXPECT_TRUE(held.finite());
    EXPECT_LE(held.peak(), 1.0);
    EXPECT_GT(held.rms(), 0.05);
    EXPECT_EQ(engine.active_voices(), 3u);
    // The sustained second half is as loud as a sustain level of 0.45 makes it: not fading.
    const test::Stereo more = test::render(engine, test::seconds(0.5, rate));
    EXPECT_NEAR(more.rms(), held.rms(), 0.5 * held.rms());

    for (std::uint8_t n : {60, 64, 67})
        engine.note_off(n);
    // A release of t seconds covers all but e^-5 of the way in t: from 0.45 down to the end
    // level 0.0001 that takes t x ln(4500) / 5, about 0.42 s.
    const double end = p.vca_release * std::log(p.vca_sustain / 0.0001) / 5.0;
    const test::Stereo early = test::render(engine, test::seconds(0.1, rate));
    EXPECT_GT(early.rms(), 0.01);  // not cut off
    EXPECT_EQ(engine.active_voices(), 3u);
    test::render(engine, test::seconds(end - 0.1 - 0.01, rate));
    EXPECT_EQ(engine.active_voices(), 3u);
    test::render(engine, test::seconds(0.02, rate));
    EXPECT_EQ(engine.active_voices(), 0u);
    const test::Stereo after = test::render(engine, 4800);
    EXPECT_EQ(after.peak(), 0.0);
    for (std::size_t v = 0; v < 16; ++v)
        EXPECT_FALSE(engine.voice(v).sounding());
}

// The engine renders in stretches of samples and splits them where a note starts or ends; how the
// host cuts the audio into blocks must not change a single output bit. One-sample blocks never
// split a stretch, so they are the reference. The scenarios keep all 16 voices busy while
// arpeggiated notes steal voices inside stretches, releases end inside them, and the cutoff moves
// on every sample (it runs for all voices side by side).
TEST(Render, OutputBitsDoNotDependOnTheBlockSize) {
    struct Case {
        const char* name;
        EngineParams params;
    };
    EngineParams arp;
    arp.arp_on = true;
    arp.arp_step = 1.0 / 6.0;
    arp.arp_octaves = 4;
    arp.vca_attack = 0.001;
    arp.vca_release = 0.004;
    EngineParams moving = arp;
    moving.filter_mod = 1.5;
    moving.filter_control = 3.0;
    moving.control_rate = 3.0;
    // Stereo gains are worked out per block (a voice given its place by the arpeggiator keeps
    // the old one up to the next block), so the stereo case plays without it.
    EngineParams stereo = moving;
    stereo.arp_on = false;
    stereo.pan = 0.3;
    stereo.spread = 0.7;
    // Gates of 1.25 ms: the arpeggiator's note ends inside the steal fade of the voice it took.
    EngineParams short_gates = arp;
    short_gates.arp_gate = 0.05;
    short_gates.vca_release = 2.0;
    EngineParams stacks = heavy_patch();
    stacks.arp_on = true;
    stacks.arp_step = 1.0 / 6.0;
    const std::vector<Case> cases = {
        {"arpeggio", arp},         {"moving cutoff", moving}, {"stereo", stereo},
        {"short gates", short_gates}, {"super saw", stacks}};
    for (const Case& c : cases) {
        const auto render = [&](std::size_t block) {
            DorvEngine engine(rate);
            engine.set_params(c.params);
            engine.set_transport(0.0, 400.0);
            for (int n = 0; n < 15; ++n)
                engine.voice_note_on(static_cast<std::uint8_t>(30 + 5 * n), 0.8);
            for (std::uint8_t n : {48, 52, 55, 59})
                engine.arp_note_on(n, 0.8);
            std::vector<float> out;
            std::vector<float> right;
            std::vector<float> l(block), r(block);
            std::mt19937 rng(7);
            for (std::size_t done = 0; done < 24000; done += block) {
                if (done % 1600 == 0) {  // the same samples at every block size below
                    const auto key = [&] { return static_cast<std::uint8_t>(30 + 5 * (rng() % 15)); };
                    engine.note_off(key());
                    engine.voice_note_on(key(), 0.7);
                }
                engine.set_params(c.params);
                engine.process_block(l, r);
                out.insert(out.end(), l.begin(), l.end());
                right.insert(right.end(), r.begin(), r.end());
            }
            out.insert(out.end(), right.begin(), right.end());
            return out;
        };
        const std::vector<float> reference = render(1);
        for (std::size_t block : {64, 100, 320}) {
            const std::vector<float> got = render(block);
            std::size_t differ = 0;
            for (std::size_t i = 0; i < std::min(got.size(), reference.size()); ++i)
                differ += std::memcmp(&got[i], &reference[i], sizeof(float)) != 0 ? 1 : 0;
            EXPECT_EQ(differ, 0u) << c.name << ", blocks of " << block;
        }
    }
}

TEST(Render, EmptyCallChangesNothing) {
    DorvEngine engine(rate);
    engine.voice_note_on(60, 0.8);
    test::render(engine, 100);
    const double phase = engine.control_phase();
    const double beat = engine.beat_position();
    const double level = engine.voice(0).vca_env.level;
    std::vector<float> l(8, 5.0f), r;
    engine.process_block(l, r);
    EXPECT_EQ(engine.control_phase(), phase);
    EXPECT_EQ(engine.beat_position(), beat);
    EXPECT_EQ(engine.voice(0).vca_env.level, level);
    EXPECT_EQ(l[0], 5.0f);  // positions beyond n are not touched
}

TEST(Render, PatchInputReachesTheVoicesAtHalfLevelPerChannel) {
    // Only the patch input sounds: DCOs silent, filter wide open.
    EngineParams p;
    p.osc1_level = 0.0;
    p.osc2_level = 0.0;
    p.ext_level = 1.0;
    p.filter_cutoff = 20000.0;
    p.output_level = 0.05;
    auto level = [&](std::size_t left_len, std::size_t right_len) {
        DorvEngine engine(rate);
        engine.set_params(p);
        engine.voice_note_on(60, 1.0);
        std::vector<float> l(256), r(256), in_l(left_len, 0.5f), in_r(right_len, 0.5f);
        double sum = 0.0;
        for (int b = 0; b < 20; ++b) {
            engine.process_block(l, r, in_l, in_r);
            if (b >= 10) sum += std::atanh(l[200]);
        }
        return sum;
    };
    const double both = level(256, 256);
    ASSERT_GT(both, 0.0);
    EXPECT_NEAR(level(256, 0) / both, 0.5, 0.01);  // left only: half level
    EXPECT_EQ(level(0, 0), 0.0);
    EXPECT_NEAR(level(100, 100) / both, 0.0, 1e-9);  // sample 200 lies past the short input
}

TEST(Render, ANonFinitePatchInputSampleDoesNotSilenceTheVoices) {
    EngineParams p;
    p.ext_level = 1.0;
    DorvEngine engine(rate);
    engine.set_params(p);
    engine.voice_note_on(60, 1.0);
    std::vector<float> l(512), r(512), in(512, 0.25f);
    in[100] = std::numeric_limits<float>::quiet_NaN();
    in[101] = std::numeric_limits<float>::infinity();
    engine.process_block(l, r, in, in);
    const test::Stereo after = test::render(engine, 4800);
    EXPECT_TRUE(after.finite());
    EXPECT_GT(after.rms(), 0.05);
}

// One voice rendered straight from the formulas (glide, pitch, filter with key tracking and
// both modulations, VCA, limiters), stepping copies of the engine's own envelopes, DCO stage
// and control oscillator. The engine's per-sample caching and batched maths must not move the
// output.
TEST(Render, OneVoiceMatchesThePlainFormulas) {
    struct Case {
        const char* name;
        double glide_time;
        double pitch_mod;
        double filter_mod;
        double filter_control;
        std::uint8_t filter_mode;
        std::uint8_t note;
    };
    const Case cases[] = {
        {"static low-pass", 0.0, 0.0, 0.0, 0.0, 0, 48},
        {"pitch mod through glide", 0.05, 3.0, 0.0, 0.0, 0, 72},
        {"pitch mod, no glide", 0.0, 2.0, 0.0, 0.0, 1, 60},
        {"cutoff modulated", 0.0, 0.0, 2.0, 3.0, 2, 67},
        {"control envelope only", 0.0, 0.0, 0.0, 3.0, 0, 60},
        {"everything", 0.2, 1.0, -3.0, 4.0, 3, 36},
    };
    for (const Case& c : cases) {
        DorvEngine engine(rate);
        EngineParams p;
        p.glide_time = c.glide_time;
        p.pitch_mod = c.pitch_mod;
        p.filter_mod = c.filter_mod;
        p.filter_control = c.filter_control;
        p.filter_mode = c.filter_mode;
        p.filter_resonance = 0.8;
        p.key_track = 0.7;
        p.tune = 0.3;
        p.bend = -0.5;
        p.osc1_pitch = 7.0;
        p.osc2_range = 0.5;
        p.control_rate = 6.0;
        p.control_wave = 0;  // sine
        p.vca_level = 1.0;
        engine.set_params(p);
        engine.voice_note_on(c.note, 0.6);

        Voice v = engine.voice(0);
        ControlOscillator lfo = engine.control_oscillator();
        const double sr = rate;
        const double velocity_gain = 0.65 * v.velocity + 0.35;
        double ic1 = 0.0, ic2 = 0.0;
        auto reference = [&]() {
            const double L = lfo.next_sample();
            const double A = v.vca_env.next_sample().value;
            const double C = v.ctrl_env.next_sample().value;
            const double target = p.pitch_mod * L + ((v.note + p.tune) + p.bend);
            if (p.glide_time > 0.0001) {
                const double k = std::exp(-1.0 / (p.glide_time * sr));
                v.glide.current = (target - v.glide.current) * (1.0 - k) + v.glide.current;
            } else {
                v.glide.current = target;
            }
            const double f0 = 440.0 * std::pow(2.0, (v.glide.current - 69.0) / 12.0);
            const double f1 = f0 * p.osc1_range * std::pow(2.0, p.osc1_pitch / 12.0);
            const double f2 = f0 * p.osc2_range * std::pow(2.0, p.osc2_pitch / 12.0);
            const DcoPair d = v.next_dco_pair(f1, f2);
            const double m = p.osc1_level * d.d1 + p.osc2_level * d.d2;
            const double e =
                (v.note - 60.0) * p.key_track / 12.0 + (p.filter_mod * L + C * p.filter_control);
            const double fc = std::min(0.45 * sr, std::max(20.0, p.filter_cutoff * std::exp2(e)));
            const double g = std::tan(M_PI * fc / sr);
            const double k = 2.0 - 2.0 * p.filter_resonance;
            const double a1 = 1.0 / ((g + k) * g + 1.0);
            const double a2 = g * a1;
            const double a3 = g * a2;
            const double y3 = m - ic2;
            const double y1 = a2 * y3 + a1 * ic1;
            const double y2 = a3 * y3 + (a2 * ic1 + ic2);
            ic1 = 2.0 * y1 - ic1;
            ic2 = 2.0 * y2 - ic2;
            // In the order of the filter_mode byte: low-pass, band-pass, high-pass, notch.
            const double filtered[] = {y2, y1, m - k * y1 - y2, m - k * y1};
            const double phi = filtered[p.filter_mode];
            const double y = std::tanh(velocity_gain * (A * phi * p.vca_level));
            return std::tanh(y * p.output_level);
        };

        double worst = 0.0;
        auto compare = [&](const test::Stereo& out) {
            for (const float got : out.left)
                worst = std::max(worst, std::fabs(got - reference()));
        };
        const test::Stereo held = test::render(engine, 3000, 100);
        compare(held);
        engine.note_off(c.note);
        v.release();
        compare(test::render(engine, 3000, 100));
        EXPECT_LT(worst, 1e-6) << c.name;
        EXPECT_GT(held.peak(), 0.01) << c.name;
    }
}

// Every instruction set the processor runs (the narrower ones are what other machines use),
// over lengths that leave every kind of tail.
TEST(BatchMath, EveryKernelSetMatchesTheStandardLibrary) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-12.0, 12.0);
    ASSERT_FALSE(batch::supported_kernel_sets().empty());
    EXPECT_STREQ(batch::supported_kernel_sets()[0].name, batch::isa_name());
    for (const batch::KernelSet& set : batch::supported_kernel_sets()) {
        for (std::size_t n : {1u, 2u, 3u, 5u, 8u, 13u, 16u, 128u}) {
            std::vector<double> x(n);
            for (double& v : x)
                v = dist(rng);
            std::vector<double> e = x, t = x, h = x;
            for (double& v : t)
                v *= 0.12;  // tan is used below pi / 2 only
            const std::vector<double> t_in = t;
            set.exp2(e.data(), n);
            set.tan(t.data(), n);
            set.tanh(h.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_NEAR(e[i], std::exp2(x[i]), 1e-15 * std::exp2(x[i])) << set.name;
                EXPECT_NEAR(t[i], std::tan(t_in[i]), 1e-15 * (1.0 + std::fabs(t[i]))) << set.name;
                EXPECT_NEAR(h[i], std::tanh(x[i]), 1e-15) << set.name;
            }
        }
    }
}

}  // namespace
}  // namespace dorv
