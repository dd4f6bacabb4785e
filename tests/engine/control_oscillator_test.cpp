/*
 * Checks the control oscillator's shapes, cycle length and frequency limits on the bare unit, then
 * its phase and the sample-and-hold through a whole engine. Both parts count samples: a phase from
 * 0 up to 1 grows by frequency / sample rate per sample, and random values change when a cycle
 * completes. The expected sample numbers therefore depend on the rates chosen in each test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/dorv/control_oscillator.h"
#include "engine/dorv/dorv_engine.h"
#include "engine_fixture.h"

namespace dorv {
namespace {

TEST(ControlOscillator, ShapeValuesAtAPhase) {
    struct Case {
        ControlOscillator::Shape shape;
        double phase;
        double value;
    };
    const Case cases[] = {
        {ControlOscillator::triangle, 0.0, -1.0}, {ControlOscillator::triangle, 0.5, 1.0},
        {ControlOscillator::triangle, 0.25, 0.0}, {ControlOscillator::square, 0.4999, 1.0},
        {ControlOscillator::square, 0.5, -1.0},  // exactly half a cycle is the low half
        {ControlOscillator::saw_up, 0.25, -0.5},  {ControlOscillator::saw_down, 0.25, 0.5},
        {ControlOscillator::sine, 0.25, 1.0},
    };
    // The value belongs to the phase before the call, and the phase moves on afterwards. The step
    // of 1/44100 comes from the default sample rate, which this test leaves unchanged.
    for (const Case& c : cases) {
        ControlOscillator lfo;
        lfo.shape = c.shape;
        lfo.phase = c.phase;
        lfo.set_frequency(1.0);
        EXPECT_NEAR(lfo.next_sample(), c.value, 1e-12) << int(c.shape) << " at " << c.phase;
        EXPECT_NEAR(lfo.phase, c.phase + 1.0 / 44100.0, 1e-12);
    }
}

TEST(ControlOscillator, RandomStepHoldsOneValuePerCycle) {
    ControlOscillator lfo;
    lfo.shape = ControlOscillator::random_step;
    // 16 / 128 = 0.125 is exact in binary, so eight additions reach 1.0 without rounding and the
    // wrap cannot slip by a sample. The call that wraps already returns the new value.
    lfo.sample_rate = 128.0;
    lfo.set_frequency(16.0);  // a cycle every 8 samples, in exact steps
    std::vector<double> values;
    for (int i = 0; i < 24; ++i)
        values.push_back(lfo.next_sample());
    // 0 until the first wrap, which happens on the 8th sample.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(values[i], 0.0) << i;
    EXPECT_NE(values[7], 0.0);
    for (int i = 8; i < 15; ++i)
        EXPECT_EQ(values[i], values[7]) << i;
    EXPECT_NE(values[15], values[7]);
}

TEST(ControlOscillator, FrequencyStaysWithinItsRange) {
    struct Case {
        double given;
        double stored;
    };
    for (const Case c : {Case{0.0, 0.0005}, Case{-3.0, 0.0005}, Case{1.0e6, 0.49 * 48000.0},
                         Case{std::numeric_limits<double>::quiet_NaN(), 0.0005}}) {
        ControlOscillator lfo;
        // The rate has to be set before the frequency, since both the upper limit (0.49 * 48000 =
        // 23520) and the increment are computed from it.
        lfo.sample_rate = 48000.0;
        lfo.set_frequency(c.given);
        EXPECT_DOUBLE_EQ(lfo.frequency, c.stored) << c.given;
        EXPECT_DOUBLE_EQ(lfo.increment, c.stored / 48000.0) << c.given;
    }
}

TEST(ControlOscillator, EnginePhaseFollowsTheOwnerAndWraps) {
    struct Case {
        double given;
        double stored;
    };
    DorvEngine engine(48000.0);
    // The stored phase stays below 1. For -1e-20, adding a whole cycle rounds to exactly 1.0 in a
    // double, so the result has to be 0.
    for (const Case c :
         {Case{0.25, 0.25}, Case{1.75, 0.75}, Case{-0.25, 0.75}, Case{-1e-20, 0.0}}) {
        engine.set_control_phase(c.given);
        EXPECT_DOUBLE_EQ(engine.control_phase(), c.stored) << c.given;
    }
    engine.set_control_phase(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(engine.control_phase(), 0.0);  // ignored
}

TEST(SampleHold, DrawsAtTheControlRateAndOnTheFirstSample) {
    DorvEngine engine(48000.0);
    EngineParams p;
    p.control_rate = 48000.0;  // at or above the rate: a new value on every sample
    engine.set_params(p);
    // Read before any rendering, so the first pass also proves that the very first sample draws.
    double last = engine.sample_hold_value();
    for (int i = 0; i < 50; ++i) {
        test::render(engine, 1);
        EXPECT_NE(engine.sample_hold_value(), last) << i;
        last = engine.sample_hold_value();
    }
    p.control_rate = 6000.0;  // every 8th sample
    engine.set_params(p);
    engine.reset();
    test::render(engine, 1);
    const double first = engine.sample_hold_value();
    EXPECT_NE(first, 0.0);  // the first sample after a reset draws
    // The value drawn on the first sample holds through the seventh and changes on the eighth,
    // when the count from the reset reaches 8 * 6000 / 48000 = 1. The first hold is thus seven
    // samples long.
    test::render(engine, 6);
    EXPECT_EQ(engine.sample_hold_value(), first);
    test::render(engine, 1);
    EXPECT_NE(engine.sample_hold_value(), first);
}

}  // namespace
}  // namespace dorv
