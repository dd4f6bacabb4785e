/*
 * Drives the envelope, the DCO stage and the arpeggiator with drawn settings and events, and
 * checks that what comes out stays finite and in range. A round builds a fresh unit, draws its
 * settings, then steps it many times while gates, keys or transport changes arrive at random. No
 * exact values are compared, so the limits hold for whatever mix was drawn. The arpeggiator test
 * also follows the sounding note from start to release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "bounds_check.h"
#include "engine/dorv/arpeggiator.h"
#include "engine/dorv/engine_params.h"
#include "engine/dorv/envelope.h"
#include "engine/dorv/oscillator.h"

namespace dorv {
namespace {

using testing_support::AwkwardInputs;
using testing_support::finite_within;

constexpr int rounds = 200;

TEST(DspBounds, Envelope) {
    AwkwardInputs in(0xE17E);
    for (int r = 0; r < rounds; ++r) {
        // The range asked for starts at 1 Hz, where a 0.05 s stage is a twentieth of a sample, so
        // stage lengths below one sample get covered.
        Envelope env(in.value(1.0, 192000.0));
        env.set_params(in.value(0, 0.05), in.value(0, 0.05), in.value(0, 0.05), in.value(0, 1),
                       in.value(0, 0.05), in.value(0, 20), in.value(0, 0.01));
        for (int i = 0; i < 2000; ++i) {
            // About 20 gate-ons and 20 gate-offs fall in 2000 samples, so they land in the middle
            // of stages. When both fall on one sample, the gate-off comes last.
            if (in.chance(0.01)) env.gate_on();
            if (in.chance(0.01)) env.gate_off();
            const EnvelopeSample s = env.next_sample();
            ASSERT_TRUE(finite_within(s.value, 1.0)) << "round " << r;
            ASSERT_GE(s.value, 0.0);
        }
    }
}

TEST(DspBounds, DcoStage) {
    AwkwardInputs in(0xD0C0);
    for (int r = 0; r < rounds; ++r) {
        DcoStage stage(in.value(1.0, 192000.0));
        EngineParams p;
        // The full byte range includes codes with no wave of their own, such as 200, which plays a
        // sine.
        p.osc1_wave = static_cast<std::uint8_t>(in.integer(0, 255));
        p.osc2_wave = static_cast<std::uint8_t>(in.integer(0, 4));
        p.osc1_width = in.value(0, 1);
        p.osc2_width = in.value(0, 1);
        p.super_saw = in.value(0, 1.5);
        p.super_detune = in.value(0, 1);
        p.anti_alias = in.chance(0.5);
        stage.set_params(p);
        if (in.chance(0.3)) stage.start_note();
        // Negative frequencies have to freeze a slot, and 20000 Hz at a low rate is far above the
        // increment cap of 0.49.
        const double f1 = in.value(-100, 20000);
        const double f2 = in.value(-100, 20000);
        for (int i = 0; i < 500; ++i) {
            const DcoPair d = stage.next(f1, f2);
            // Saw and pulse with edge corrections stay within 3; the stack's scaled sum of seven
            // saws within 2 x 7^0.25; Enh adds at most 0.18 x^2.
            ASSERT_TRUE(finite_within(d.d1, 6.0)) << "round " << r;
            ASSERT_TRUE(finite_within(d.d2, 6.0)) << "round " << r;
        }
        for (double phase : stage.stack.phase)
            ASSERT_TRUE(phase >= 0.0 && phase < 1.0);
    }
}

TEST(DspBounds, Arpeggiator) {
    AwkwardInputs in(0xA4B);
    for (int r = 0; r < rounds; ++r) {
        Arpeggiator arp;
        EngineParams p;
        p.arp_on = true;
        p.arp_latch = in.chance(0.5);
        p.arp_pattern = static_cast<std::uint8_t>(in.integer(0, 5));
        p.arp_octaves = static_cast<std::uint64_t>(in.integer(0, 9));
        p.arp_step = in.value(0, 2);
        p.arp_gate = in.value(0, 1);
        p.arp_swing = in.value(0, 1);
        arp.set_params(p);
        arp.set_transport(in.value(-10, 10), in.value(0, 500));
        // No note equals -1, so a release while nothing sounds fails the comparison in the lambda
        // below.
        int sounding = -1;
        // Every release names the note that the arpeggiator last started.
        auto released = [&](ArpRelease note) {
            if (!note) return;
            ASSERT_EQ(*note, sounding);
            sounding = -1;
        };
        for (int i = 0; i < 3000; ++i) {
            if (in.chance(0.01)) {
                released(
                    arp.note_on(static_cast<std::uint8_t>(in.integer(0, 255)), in.value(0, 1)));
            }
            if (in.chance(0.01))
                released(arp.key_up(static_cast<std::uint8_t>(in.integer(0, 255))));
            if (in.chance(0.002)) arp.set_transport(in.value(-10, 10), in.value(0, 500));
            if (in.chance(0.002)) released(arp.set_playing(in.chance(0.5)));
            const ArpTick t = arp.tick();
            // One tick can carry both a release and a start. The release is checked first, because
            // the start overwrites the note it must match.
            released(t.release);
            if (t.start) {
                ASSERT_LE(*t.start, 127);
                ASSERT_GE(t.velocity, 0.1);
                ASSERT_LE(t.velocity, 1.0);
                sounding = *t.start;
            }
            ASSERT_TRUE(std::isfinite(arp.beat_position));
            ASSERT_TRUE(arp.tempo >= 20.0 && arp.tempo <= 400.0);
            // Moves on by 100 samples at 48 kHz, expressed in beats: at tempo 120 that is 2 /
            // 48000 * 100, about 0.0042 beats.
            arp.advance(arp.tempo / 60.0 / 48000.0 * 100.0);
        }
        ASSERT_LE(arp.notes().size(), Arpeggiator::capacity);
    }
}

}  // namespace
}  // namespace dorv
