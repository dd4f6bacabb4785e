/*
 * Checks the conversion from the plugin's parameters to the record the synth engine runs on. Each
 * test edits a default parameter set through one helper, which also supplies the pitch bend and
 * tempo that come from outside the parameters, and then inspects the converted record. The cases
 * cover values passed straight through, values scaled or clamped on the way, list positions turned
 * into engine codes, and fields that are derived from another parameter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "plugin/src/dsp/synth_plugin.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Every call starts from freshly constructed parameters, so no edit carries over from one case to
// the next. What the edit leaves alone keeps its default.
dorv::EngineParams convert(const std::function<void(SynthParams&)>& edit, double bend = 0.0,
                           double tempo = 120.0) {
    SynthParams p;
    edit(p);
    return SynthPlugin::engine_params(p, bend, tempo);
}

TEST(EngineParams, DefaultsCarryTheParameterDefaults) {
    const dorv::EngineParams e = convert([](SynthParams&) {});
    const dorv::EngineParams d;
    // The converted defaults agree with the engine's starting record except where the record's
    // default is not reachable from the parameters.
    dorv::EngineParams expected = d;
    expected.ctrl_release = 0.4f;  // equals ctrl_decay, never the record's 0.3
    expected.control_rate = 0.35f;
    expected.osc1_width = 0.5f;
    expected.osc1_level = 0.7f;
    expected.osc2_level = 0.35f;
    expected.vca_attack = 0.005f;
    expected.vca_decay = 0.35f;
    expected.vca_sustain = 0.45f;
    expected.vca_release = 0.25f;
    expected.vca_level = 0.75f;
    expected.ctrl_attack = 0.01f;
    expected.ctrl_decay = 0.4f;
    expected.filter_resonance = 0.25f;
    expected.key_track = 0.25f;
    expected.output_level = 0.72f;
    expected.super_detune = 0.35f;
    expected.arp_gate = 0.6f;  // 32-bit values widened exactly
    // Fields not overridden above must equal the engine record's own defaults. The overrides need
    // their f suffix: 0.35f widened to double is not the double 0.35, and this comparison allows
    // no tolerance.
    EXPECT_EQ(e, expected);
    // Fails if the record's default ever becomes 0.4f, since the override of this field would then
    // prove nothing.
    EXPECT_NE(e.ctrl_release, d.ctrl_release);
}

TEST(EngineParams, HoldSwitch) {
    struct Case {
        bool hold_switch;
        float hold;
        double expected;
    };
    const Case cases[] = {
        {true, 0.0f, inf},  // infinite even with no hold time
        {true, 2.0f, inf},
        {false, 0.0f, 0.0},  // the start value below the range
        {false, 2.0f, 2.0},
    };
    for (const auto& c : cases) {
        const auto e = convert([&](SynthParams& p) {
            p.vca_hold_switch.set_value(c.hold_switch);
            p.vca_hold.set_plain(c.hold);
        });
        // Exact equality also works for the infinite cases, whereas a tolerance check would
        // compute infinity minus infinity, which is NaN.
        EXPECT_EQ(e.vca_hold, c.expected) << c.hold_switch << " " << c.hold;
    }
}

TEST(EngineParams, BendSumIsClampedBeforeScaling) {
    struct Case {
        float wheel;  // plain -1..1
        double midi;
        double semitones;
    };
    // Wheel and MIDI bend are added, limited to -1..1 and then multiplied by 2 semitones. For 0.75
    // + 0.5 the sum 1.25 is cut to 1 and gives 2.0; limiting each input alone would let 2.5
    // through. Opposite full bends cancel to 0.
    const Case cases[] = {
        {0.0f, 0.0, 0.0},    {1.0f, 1.0, 2.0},  {-1.0f, -1.0, -2.0}, {0.5f, 0.0, 1.0},
        {0.0f, -0.25, -0.5}, {0.75f, 0.5, 2.0}, {-1.0f, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        const auto e = convert([&](SynthParams& p) { p.pitch_wheel.set_plain(c.wheel); }, c.midi);
        EXPECT_DOUBLE_EQ(e.bend, c.semitones) << c.wheel << " + " << c.midi;
    }
}

TEST(EngineParams, SyncedRates) {
    struct Case {
        std::int32_t sync;
        float knob;  // normalized
        double tempo;
        double hz;
    };
    // With sync on, the knob's position times 7 is rounded to pick a cycle length in beats, and
    // the rate is tempo / 60 / beats. At 120 BPM and position 0.5, that is 2 beats per second over
    // half a beat, so 4 Hz. Tempos below 1 BPM are raised to 1, which keeps the rate above zero.
    const Case cases[] = {
        {1, 0.0f, 120.0, 2.0 / 4.0},       // 4 beats per cycle
        {1, 1.0f, 120.0, 2.0 * 6.0},       // 1/6 beat
        {1, 0.5f, 120.0, 4.0},             // 3.5 rounds to index 4: half a beat
        {2, 0.5f, 120.0, 4.0},             // syncopated runs at the same rate
        {1, 0.5f, 60.0, 2.0},              // two cycles per beat at any tempo
        {1, 0.5f, 0.0, 1.0 / 60.0 * 2.0},  // tempo 0 counts as 1 BPM
        {1, 0.5f, -50.0, 1.0 / 60.0 * 2.0},
        {1, 3.0f / 14.0f, 120.0, 2.0 / 1.0},  // 1.5 rounds up to index 2: one beat
    };
    for (const auto& c : cases) {
        const auto e = convert(
            [&](SynthParams& p) {
                p.control_sync.set_index(c.sync);
                // Synced modes read this knob by its normalized position; with sync off its plain
                // value is the rate itself, as the last check shows.
                p.control_rate.set_normalized(c.knob);
            },
            0.0, c.tempo);
        EXPECT_NEAR(e.control_rate, c.hz, 1e-12) << c.sync << " " << c.knob << " " << c.tempo;
    }
    // Off passes the plain rate through.
    const auto off = convert([](SynthParams& p) { p.control_rate.set_plain(7.5f); });
    EXPECT_EQ(off.control_rate, 7.5);
}

TEST(EngineParams, EnumCodes) {
    struct Case {
        std::int32_t index;
        std::uint8_t shape;
    };
    // Triangle comes first in the list but is shape 1; Noise and Random share shape 5.
    const Case waves[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}};
    for (const auto& c : waves) {
        const auto e = convert([&](SynthParams& p) { p.control_wave.set_index(c.index); });
        EXPECT_EQ(e.control_wave, c.shape) << c.index;
    }
    const double ranges[] = {0.25, 0.5, 1.0, 2.0, 4.0};
    const double steps[] = {1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0};
    for (std::int32_t i = 0; i < 5; ++i) {
        const auto e = convert([&](SynthParams& p) {
            p.osc1_range.set_index(i);
            // The second oscillator runs through the list backwards, so swapping the two
            // oscillators in the conversion fails at every index but the middle one, where both
            // are 1.0.
            p.osc2_range.set_index(4 - i);
            p.arp_rate.set_index(i);
        });
        EXPECT_EQ(e.osc1_range, ranges[i]);
        EXPECT_EQ(e.osc2_range, ranges[4 - i]);
        EXPECT_DOUBLE_EQ(e.arp_step, steps[i]);
    }
    for (std::int32_t i = 0; i < 4; ++i) {
        const auto e = convert([&](SynthParams& p) {
            p.osc1_wave.set_index(i);
            // Here i and 3 - i are never equal, so mixed-up oscillator waves would fail on every
            // pass.
            p.osc2_wave.set_index(3 - i);
            p.filter_mode.set_index(i);
            p.arp_pattern.set_index(i);
            p.arp_octaves.set_index(i);
        });
        EXPECT_EQ(e.osc1_wave, i);
        EXPECT_EQ(e.osc2_wave, 3 - i);
        EXPECT_EQ(e.filter_mode, i);
        EXPECT_EQ(e.arp_pattern, i);
        // The list index counts from zero but the engine wants the number of octaves, so index 0
        // means 1 and index 3 means 4.
        EXPECT_EQ(e.arp_octaves, static_cast<std::uint64_t>(i + 1));
    }
    const auto osc2 = convert([](SynthParams& p) { p.patch_target.set_index(2); });
    EXPECT_EQ(osc2.patch_target, 2);
}

TEST(EngineParams, GlideTimeAndScaledDepths) {
    struct Case {
        float glide;
        double seconds;
    };
    // The knob is squared and multiplied by 4 seconds, which gives fine control over short glides:
    // 0.25 yields 4 * 0.0625 = 0.25 s.
    const Case cases[] = {{0.0f, 0.0}, {0.5f, 1.0}, {1.0f, 4.0}, {0.25f, 0.25}};
    for (const auto& c : cases) {
        const auto e = convert([&](SynthParams& p) { p.glide.set_plain(c.glide); });
        EXPECT_DOUBLE_EQ(e.glide_time, c.seconds) << c.glide;
    }
    const auto e = convert([](SynthParams& p) {
        p.filter_mod.set_plain(-1.0f);
        p.filter_control.set_plain(0.5f);
        p.ctrl_decay.set_plain(2.0f);
        p.arp_on.set_value(true);
        p.arp_latch.set_value(true);
        p.noise_sh.set_value(true);
        p.anti_alias.set_value(true);
    });
    // Both filter depths are scaled by 6, so -1 becomes -6 and 0.5 becomes 3.
    EXPECT_EQ(e.filter_mod, -6.0);
    EXPECT_EQ(e.filter_control, 3.0);
    // Only the decay was edited above; the release has to follow it.
    EXPECT_EQ(e.ctrl_release, 2.0);
    EXPECT_TRUE(e.arp_on && e.arp_latch && e.noise_sh && e.anti_alias);
    EXPECT_EQ(e.vca_delay, 0.0);
    EXPECT_EQ(e.ctrl_hold, 0.0);
    EXPECT_EQ(e.ctrl_sustain, 0.0);
    // Unlike the widened parameter values, this one must be the double 0.65 itself, as 0.65f
    // widened would not compare equal.
    EXPECT_EQ(e.velocity_amount, 0.65);
    EXPECT_EQ(e.reserved, 0);
}

}  // namespace
