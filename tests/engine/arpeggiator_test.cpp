/*
 * Pins down the step timing, note order and note endings of the arpeggiator with exact beat
 * numbers. Tests build one through make_arp, then write its public position and schedule fields
 * directly and call tick, so no audio or clock is needed. tick reports at most one note to release
 * and one to start, while the calls that change keys, parameters or transport return a note that
 * the caller must end. The grid starts at beat 0, and several calls requantise, which means the
 * next step moves to the first grid beat at or after the current position.
 */
#include "engine/dorv/arpeggiator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "engine/dorv/engine_params.h"

namespace dorv {
namespace {

// With these defaults a step lasts 0.25 beat and its gate 0.6 * 0.25 = 0.15 beat, the figures that
// the expectations below start from.
struct ArpSetup {
    std::uint8_t pattern = 0;
    std::uint64_t octaves = 1;
    double step = 0.25;
    double gate = 0.6;
    double swing = 0.0;
    bool latch = false;
};

// The parameters go in before the notes, because an arpeggiator that is switched off ends its
// arpeggio and because latch and step length affect how a key is taken. Any note these calls
// return is dropped, which loses nothing here since no step has been played yet.
Arpeggiator make_arp(const ArpSetup& s, std::initializer_list<int> notes = {}) {
    EngineParams p;
    p.arp_on = true;
    p.arp_pattern = s.pattern;
    p.arp_octaves = s.octaves;
    p.arp_step = s.step;
    p.arp_gate = s.gate;
    p.arp_swing = s.swing;
    p.arp_latch = s.latch;
    Arpeggiator arp;
    arp.set_params(p);
    for (int n : notes)
        arp.note_on(static_cast<std::uint8_t>(n), 0.8);
    return arp;
}

// Jumps the position to each next step and returns the note each step plays (-1: silent).
std::vector<int> steps(Arpeggiator& arp, int count) {
    // Landing exactly on `next` makes each tick play one step whatever the step length, so the
    // result shows note order only. A silent step still yields an entry, which keeps the list
    // aligned with the step count.
    std::vector<int> played;
    for (int i = 0; i < count; ++i) {
        arp.beat_position = arp.next;
        const ArpTick t = arp.tick();
        played.push_back(t.start ? *t.start : -1);
    }
    return played;
}

// Advances in exact binary steps of 1/1024 beat and returns the beats at which notes start.
std::vector<double> start_beats(Arpeggiator& arp, double until) {
    // 1/1024 is a power of two, so the summed position has no rounding error and beats such as
    // 0.3125 (320/1024) can be compared with ==. Ticking before advancing catches a start at beat
    // 0. `until` is exclusive, so callers pass slightly more than the last beat they want.
    std::vector<double> beats;
    while (arp.beat_position < until) {
        if (arp.tick().start) beats.push_back(arp.beat_position);
        arp.advance(1.0 / 1024);
    }
    return beats;
}

// The length of `expected` also sets how many steps are played; most rows run past one full cycle
// to show where the sequence wraps.
struct PatternCase {
    const char* name;
    ArpSetup setup;
    std::vector<int> notes;
    std::vector<int> expected;
};

class ArpPatterns : public testing::TestWithParam<PatternCase> {};

TEST_P(ArpPatterns, PlaysTheSequence) {
    const PatternCase& c = GetParam();
    Arpeggiator arp = make_arp(c.setup);
    for (int n : c.notes)
        arp.note_on(static_cast<std::uint8_t>(n), 0.8);
    EXPECT_EQ(steps(arp, static_cast<int>(c.expected.size())), c.expected);
}

// Positions run over the sorted notes and then the same notes an octave up: 60, 64, 67 with two
// octaves gives 60, 64, 67, 72, 76, 79, so position 3 is 72. Up-down plays its top and bottom once
// per turn, a cycle of 10 steps for six positions; a single note has no turn and just repeats. The
// random rows rely on a newly built arpeggiator per case, since earlier draws would shift the
// sequence.
INSTANTIATE_TEST_SUITE_P(
    Table, ArpPatterns,
    testing::Values(
        // Keys arrive out of order; the arpeggio runs over the sorted notes.
        PatternCase{"up", {.octaves = 2}, {67, 60, 64}, {60, 64, 67, 72, 76, 79, 60}},
        PatternCase{
            "down", {.pattern = 1, .octaves = 2}, {60, 64, 67}, {79, 76, 72, 67, 64, 60, 79}},
        PatternCase{"up_down",
                    {.pattern = 2, .octaves = 2},
                    {60, 64, 67},
                    {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}},
        PatternCase{"up_down_single", {.pattern = 2}, {62}, {62, 62, 62, 62}},
        // From the generator's creation seed: j = 0, 0, 0 with three positions ...
        PatternCase{"random_three", {.pattern = 3}, {60, 64, 67}, {60, 60, 60}},
        // ... and j = 3, 0, 3 with six.
        PatternCase{"random_six", {.pattern = 3, .octaves = 2}, {60, 64, 67}, {72, 60, 72}},
        // 132 is beyond the note range: the step is silent but counts.
        PatternCase{"above_127_is_silent", {.octaves = 2}, {120}, {120, -1, 120, -1}},
        // Octave counts outside 1..4 are taken as 1 and 4.
        PatternCase{"octaves_zero", {.octaves = 0}, {60}, {60, 60}},
        PatternCase{"octaves_nine", {.octaves = 9}, {60}, {60, 72, 84, 96, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

// The delay is swing times half a step: 0.5 * 0.125 = 0.0625, so the step due at 0.25 starts at
// 0.3125. The straight steps at 0.5 and 1.0 stay put, so the delay does not add up.
TEST(Arpeggiator, SwingDelaysEverySecondStep) {
    Arpeggiator arp = make_arp({.swing = 0.5}, {60});
    EXPECT_EQ(start_beats(arp, 1.01), (std::vector<double>{0, 0.3125, 0.5, 0.8125, 1.0}));
}

// Swing 5.0 counts as 0.75, which delays the step at beat 1 by 0.75 * 0.5 = 0.375 beat.
TEST(Arpeggiator, SwingAboveItsRangeIsTakenAsThreeQuarters) {
    Arpeggiator arp = make_arp({.step = 1.0, .swing = 5.0}, {60});
    EXPECT_EQ(start_beats(arp, 2.01), (std::vector<double>{0, 1.375, 2.0}));
}

TEST(Arpeggiator, GateAndStepBounds) {
    struct Case {
        ArpSetup setup;
        double gate_off;  // after the first step at beat 0
        double next;
    };
    // Gate is a share of the unswung step. In the swing row the note therefore ends at 0.25,
    // although the next step waits until 0.34375. A NaN step falls to the lower limit of 0.01,
    // giving a gate of 0.6 * 0.01 = 0.006.
    const Case cases[] = {
        {{.gate = 0.6}, 0.15, 0.25},
        {{.gate = 0.01}, 0.05 * 0.25, 0.25},       // gate taken as 0.05
        {{.step = 0.0, .gate = 1.0}, 0.01, 0.01},  // step taken as 0.01 beat
        {{.step = 16.0, .gate = 0.5}, 4.0, 8.0},   // step taken as 8 beats
        {{.gate = 1.0, .swing = 0.75}, 0.25, 0.25 + 0.09375},
        {{.step = std::numeric_limits<double>::quiet_NaN()}, 0.006, 0.01},
    };
    for (const Case& c : cases) {
        Arpeggiator arp = make_arp(c.setup, {60});
        ASSERT_TRUE(arp.tick().start);
        EXPECT_DOUBLE_EQ(arp.gate_off, c.gate_off) << c.setup.step << " " << c.setup.gate;
        EXPECT_DOUBLE_EQ(arp.next, c.next) << c.setup.step << " " << c.setup.gate;
    }
}

TEST(Arpeggiator, FullGateEndsJustBeforeAnEarlierNextStep) {
    // The swung step's full gate would pass the straight step after it.
    Arpeggiator arp = make_arp({.gate = 1.0, .swing = 0.75}, {60});
    // The first tick plays the straight step; the swung one follows at 0.34375. Its full gate
    // would last until 0.59375, past the step at 0.5, so it is cut to a millionth of a beat before
    // that step.
    arp.tick();
    arp.beat_position = arp.next;
    ASSERT_TRUE(arp.tick().start);
    EXPECT_EQ(arp.next, 0.5);
    EXPECT_DOUBLE_EQ(arp.gate_off, 0.5 - 0.000001);
}

TEST(Arpeggiator, GateOffReleasesTheSoundingNote) {
    Arpeggiator arp = make_arp({.gate = 0.5}, {60});
    ASSERT_EQ(arp.tick().start, 60);
    // The gate ends at 0.5 * 0.25 = 0.125, and that very beat counts as reached.
    arp.beat_position = 0.124;
    EXPECT_FALSE(arp.tick().release);
    arp.beat_position = 0.125;
    const ArpTick t = arp.tick();
    EXPECT_EQ(t.release, 60);
    EXPECT_FALSE(t.start);
    EXPECT_FALSE(arp.sounding);
    // The next step releases nothing more and starts the note again.
    arp.beat_position = 0.25;
    const ArpTick again = arp.tick();
    EXPECT_FALSE(again.release);
    EXPECT_EQ(again.start, 60);
}

// With a full gate the note's end and the next step fall on the same beat, so one tick reports
// both. A caller must handle the release first, or the two notes overlap.
TEST(Arpeggiator, StepReleasesThePreviousNoteBeforeStartingTheNext) {
    Arpeggiator arp = make_arp({.gate = 1.0}, {60, 64});
    arp.tick();
    arp.beat_position = 0.25;
    const ArpTick t = arp.tick();
    EXPECT_EQ(t.release, 60);
    EXPECT_EQ(t.start, 64);
    EXPECT_DOUBLE_EQ(t.velocity, 0.8);
}

TEST(Arpeggiator, FirstKeyStartsOnTheNextGridBeat) {
    struct Case {
        double position;
        double first_step;
    };
    for (const Case& c : {Case{1.1, 1.25}, Case{1.0, 1.0}}) {
        Arpeggiator arp = make_arp({});
        arp.beat_position = c.position;
        arp.note_on(60, 0.8);
        EXPECT_DOUBLE_EQ(arp.next, c.first_step);
        EXPECT_EQ(arp.tick().start.has_value(), c.position == c.first_step);
    }
}

// The limit is strict: a jump of exactly 0.75 keeps the schedule even though the position, 2.75,
// is now past `next`. A larger jump either way requantises and drops the pending gate end, so
// 2.7500001 gives 3.0 and 1.2499999 gives 1.25. A non-finite position is ignored.
TEST(Arpeggiator, TransportJumpsBeyondThreeQuartersOfABeatRequantise) {
    struct Case {
        double jump;
        bool requantised;
    };
    for (const Case& c : {Case{0.75, false}, Case{0.7500001, true}, Case{-0.7500001, true},
                          Case{std::numeric_limits<double>::quiet_NaN(), false},
                          Case{std::numeric_limits<double>::infinity(), false}}) {
        Arpeggiator arp = make_arp({}, {60});
        arp.beat_position = 2.0;
        arp.grid = arp.next = 2.5;
        arp.gate_off = 2.3;
        arp.set_transport(2.0 + c.jump, 120.0);
        if (c.requantised) {
            EXPECT_DOUBLE_EQ(arp.next, std::ceil((2.0 + c.jump) / 0.25) * 0.25) << c.jump;
            EXPECT_EQ(arp.gate_off, Arpeggiator::never);
        } else {
            EXPECT_EQ(arp.next, 2.5) << c.jump;
            EXPECT_EQ(arp.gate_off, 2.3) << c.jump;
        }
        EXPECT_EQ(arp.beat_position, std::isfinite(c.jump) ? 2.0 + c.jump : 2.0);
    }
}

// Tempo is kept within 20..400; NaN leaves the previous value, hence the odd starting tempo of
// 133.
TEST(Arpeggiator, TempoIsClampedAndNonFiniteIgnored) {
    struct Case {
        double given;
        double stored;
    };
    for (const Case& c : {Case{10, 20}, Case{1000, 400}, Case{133, 133},
                          Case{std::numeric_limits<double>::quiet_NaN(), 133}}) {
        Arpeggiator arp;
        arp.tempo = 133;
        arp.set_transport(0.0, c.given);
        EXPECT_EQ(arp.tempo, c.stored);
    }
}

TEST(Arpeggiator, StopEndsTheNoteAndStartWaitsForTheGrid) {
    Arpeggiator arp = make_arp({}, {60});
    ASSERT_EQ(arp.tick().start, 60);
    // Stopping hands back the sounding note just once, so a repeated stop cannot release it twice.
    EXPECT_EQ(arp.set_playing(false), 60);
    EXPECT_FALSE(arp.set_playing(false));
    arp.beat_position = 1.1;
    EXPECT_FALSE(arp.tick().start);  // stopped: no steps
    EXPECT_FALSE(arp.set_playing(true));
    EXPECT_DOUBLE_EQ(arp.next, 1.25);
}

// There is one velocity for the whole arpeggio, not one per key: the step plays 60 but with the
// velocity given for 64. NaN becomes the minimum, 0.1.
TEST(Arpeggiator, VelocityOfTheLatestKeyIsClamped) {
    struct Case {
        double given;
        double stored;
    };
    for (const Case& c : {Case{0.05, 0.1}, Case{1.3, 1.0}, Case{0.5, 0.5},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0.1}}) {
        Arpeggiator arp = make_arp({}, {60});
        arp.note_on(64, c.given);
        EXPECT_EQ(arp.tick().velocity, c.stored);
    }
}

// notes() is what the arpeggio plays and keys() is what is physically held. Latch lets them
// differ, and a key pressed while none is held replaces the old notes instead of joining them.
TEST(Arpeggiator, LatchKeepsReleasedKeysUntilANewChordStarts) {
    Arpeggiator arp = make_arp({.latch = true}, {60, 64});
    arp.tick();  // sounding 60
    EXPECT_FALSE(arp.key_up(60));
    EXPECT_FALSE(arp.key_up(64));
    EXPECT_EQ(arp.notes().size(), 2u);
    EXPECT_TRUE(arp.keys().empty());
    EXPECT_EQ(arp.note_on(67, 0.8), 60);  // the old chord's note ends
    EXPECT_EQ(std::vector<std::uint8_t>(arp.notes().begin(), arp.notes().end()),
              std::vector<std::uint8_t>{67});
    EXPECT_EQ(arp.step_count, 0u);
}

TEST(Arpeggiator, UnlatchedKeyUpRemovesTheNoteAndTheLastOneEndsTheArpeggio) {
    Arpeggiator arp = make_arp({}, {60, 64});
    arp.tick();
    // 60 is still sounding and still held, so removing 64 returns nothing to release.
    EXPECT_FALSE(arp.key_up(64));
    EXPECT_EQ(arp.notes().size(), 1u);
    EXPECT_EQ(arp.key_up(60), 60);
    EXPECT_TRUE(arp.notes().empty());
    EXPECT_FALSE(arp.tick().start);
}

TEST(Arpeggiator, SameKeyAgainAddsNothingButRequantises) {
    Arpeggiator arp = make_arp({}, {60});
    // 3.3 / 0.25 = 13.2 rounds up to 14, so the next step moves to 3.5. The velocity is replaced
    // even though the key was already in the list.
    arp.beat_position = 3.3;
    arp.note_on(60, 0.4);
    EXPECT_EQ(arp.notes().size(), 1u);
    EXPECT_EQ(arp.keys().size(), 1u);
    EXPECT_EQ(arp.velocity, 0.4);
    EXPECT_DOUBLE_EQ(arp.next, 3.5);
}

TEST(Arpeggiator, SwitchingOffEndsTheNoteAndEmptiesTheLists) {
    Arpeggiator arp = make_arp({}, {60, 64});
    arp.tick();
    EngineParams off;
    off.arp_on = false;
    EXPECT_EQ(arp.set_params(off), 60);
    EXPECT_TRUE(arp.notes().empty());
    EXPECT_TRUE(arp.keys().empty());
    EXPECT_EQ(arp.step_count, 0u);
}

// The new grid is laid from beat 0, not from the last step, so position 0.3 leads to 1/3. The note
// from beat 0 is not returned, and its gate end at 0.15 is dropped.
TEST(Arpeggiator, NewStepLengthRequantisesTheNextStep) {
    Arpeggiator arp = make_arp({}, {60});
    arp.tick();
    arp.beat_position = 0.3;
    EngineParams p;
    p.arp_on = true;
    p.arp_step = 1.0 / 3.0;
    EXPECT_FALSE(arp.set_params(p));
    EXPECT_DOUBLE_EQ(arp.next, 1.0 / 3.0);
    EXPECT_EQ(arp.gate_off, Arpeggiator::never);
    // The same length again leaves the grid alone.
    arp.next = 5.0;
    arp.set_params(p);
    EXPECT_EQ(arp.next, 5.0);
}

TEST(Arpeggiator, ResetEmptiesListsAndTransport) {
    Arpeggiator arp = make_arp({}, {60});
    arp.tick();
    arp.beat_position = 7.0;
    arp.tempo = 90.0;
    EXPECT_EQ(arp.reset(), 60);
    EXPECT_TRUE(arp.notes().empty());
    EXPECT_EQ(arp.beat_position, 0.0);
    EXPECT_EQ(arp.tempo, 120.0);
    EXPECT_TRUE(arp.playing);
}

}  // namespace
}  // namespace dorv
