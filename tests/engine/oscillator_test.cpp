/*
 * Tests the oscillator slot, its edge correction and the DCO stage from the smallest part up.
 * Single slots are compared with hand-worked values, then the stage's fields are read after a few
 * calls, and finally the stage is swept against a plain reference. Settings go in through
 * set_params, while increments are worked out in next from the frequencies passed there, so tests
 * call both before reading increments. The reference steps the same Oscillator slots, so the sweep
 * checks weights, detune, blending and shaping, and the waveforms rest on the slot tests.
 */
#include "engine/dorv/oscillator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/dorv/engine_params.h"

namespace dorv {
namespace {

constexpr double pi = 3.141592653589793;

// Sets the slot's state directly, so a test can place the phase right beside an edge. The
// increment is the phase step per sample and also the width of the edge correction.
Oscillator slot(OscShape shape, double phase, double increment, bool aa, double width = 0.5) {
    Oscillator o;
    o.shape = shape;
    o.phase = phase;
    o.increment = increment;
    o.anti_alias = aa;
    o.pulse_width = width;
    return o;
}

TEST(Oscillator, SlotValuesAtKnownPhases) {
    struct Case {
        Oscillator osc;
        double expected;
    };
    // The value belongs to the phase before the step: a saw at 0.25 gives 2 * 0.25 - 1 = -0.5. A
    // pulse is high while the phase is below the width, so at exactly 0.5 it is already low.
    const Case cases[] = {
        {slot(OscShape::saw, 0.25, 0.01, false), -0.5},
        // Anti-aliased saw right after the wrap: 2*0.005 - 1 - (2*0.5 - 0.25 - 1).
        {slot(OscShape::saw, 0.005, 0.01, true), -0.74},
        {slot(OscShape::saw, 0.5, 0.01, true), 0.0},
        // Just before the wrap: x = -0.5, correction 0.25 - 1 + 1.
        {slot(OscShape::saw, 0.995, 0.01, true), 2 * 0.995 - 1 - 0.25},
        {slot(OscShape::pulse, 0.3, 0.01, false, 0.5), 1.0},
        {slot(OscShape::pulse, 0.5, 0.01, false, 0.5), -1.0},
        // Pulse, anti-aliased, just after its falling edge at 0.5: q = 0.005, so -1 - (-0.25).
        {slot(OscShape::pulse, 0.505, 0.01, true, 0.5), -1.0 - (2 * 0.5 - 0.25 - 1)},
        {slot(OscShape::sine, 0.25, 0.01, true), 1.0},
        {slot(OscShape::sine, 0.125, 0.01, false), std::sin(2 * pi * 0.125)},
    };
    for (const Case& c : cases) {
        // Steps a copy, because the start phase is still needed for the checks below.
        Oscillator o = c.osc;
        EXPECT_NEAR(o.next_sample(), c.expected, 1e-12)
            << "shape " << int(c.osc.shape) << " phase " << c.osc.phase;
        // The comparison counts as 1 on a wrap: 0.995 + 0.01 becomes 0.005. The remainder must be
        // kept, or the pitch would drift.
        EXPECT_DOUBLE_EQ(o.phase,
                         c.osc.phase + c.osc.increment - (c.osc.phase + c.osc.increment >= 1));
    }
}

TEST(Oscillator, WithoutAntiAliasSawAndPulseAreExact) {
    Oscillator saw = slot(OscShape::saw, 0.0, 0.0137, false);
    Oscillator pulse = slot(OscShape::pulse, 0.0, 0.0137, false, 0.3);
    for (int i = 0; i < 1000; ++i) {
        // Both slots start at 0 with the same increment, so the saw's phase, read before it steps,
        // serves for the pulse too.
        const double p = saw.phase;
        EXPECT_EQ(saw.next_sample(), 2 * p - 1);
        EXPECT_EQ(pulse.next_sample(), p < 0.3 ? 1.0 : -1.0);
    }
}

TEST(PolyBlep, ZeroOutsideTheTwoSamplesAroundTheEdge) {
    // An increment of zero or less gives no correction, which also keeps the division by it from
    // happening.
    EXPECT_EQ(poly_blep(0.3, 0.0), 0.0);
    EXPECT_EQ(poly_blep(0.3, -1.0), 0.0);
    EXPECT_EQ(poly_blep(0.5, 0.1), 0.0);
    EXPECT_DOUBLE_EQ(poly_blep(0.0, 0.1), -1.0);
    // Just before the edge, x = (0.95 - 1) / 0.1 = -0.5, and x * x + 2x + 1 = 0.25. The tolerance
    // is there because 0.95 - 1 is rounded.
    EXPECT_NEAR(poly_blep(0.95, 0.1), 0.25, 1e-12);
}

EngineParams params_with(std::uint8_t w1, std::uint8_t w2, double saw, double detune = 0.35,
                         bool aa = false) {
    EngineParams p;
    p.osc1_wave = w1;
    p.osc2_wave = w2;
    p.super_saw = saw;
    p.super_detune = detune;
    p.anti_alias = aa;
    return p;
}

TEST(DcoStage, SuperSawWeightsAndScale) {
    struct Case {
        double amount;
        std::array<double, 7> weights;
        double scale;
    };
    // An amount a brings in 6a + 1 saws, the last one partly. For 0.25 that is 2.5 saws, so the
    // weights are 1, 1, 0.5 and the scale is 2.5^-0.75, about 0.503. An amount of 3 counts as 1.
    const Case cases[] = {
        {1.0 / 6.0, {1, 1, 0, 0, 0, 0, 0}, std::pow(2.0, -0.75)},
        {0.5, {1, 1, 1, 1, 0, 0, 0}, std::pow(4.0, -0.75)},  // about 0.3536
        {0.25, {1, 1, 0.5, 0, 0, 0, 0}, std::pow(2.5, -0.75)},
        {1.0, {1, 1, 1, 1, 1, 1, 1}, std::pow(7.0, -0.75)},  // about 0.2324
        {3.0, {1, 1, 1, 1, 1, 1, 1}, std::pow(7.0, -0.75)},
    };
    for (const Case& c : cases) {
        DcoStage s(48000.0);
        s.set_params(params_with(1, 1, c.amount));
        for (std::size_t j = 0; j < 7; ++j)
            EXPECT_NEAR(s.weights[j], c.weights[j], 1e-12);
        EXPECT_NEAR(s.scale, c.scale, 1e-12) << c.amount;
    }
}

TEST(DcoStage, FullDetuneSpreadsOuterSawsBy45Cents) {
    DcoStage s(48000.0);
    s.set_params(params_with(1, 1, 1.0, 1.0));
    s.next(1000.0, 500.0);
    // Saws 0 to 6 follow the first frequency and 7 to 13 the second, with the centre saw of a
    // group undetuned. At 45 cents the ratio is about 1.0263, so 1000 Hz spreads to roughly 974
    // and 1026 Hz.
    EXPECT_DOUBLE_EQ(s.stack.increment[SawStack::lane(0)],
                     1000.0 * std::exp2(-45.0 / 1200) / 48000.0);
    EXPECT_DOUBLE_EQ(s.stack.increment[SawStack::lane(3)], 1000.0 / 48000.0);
    EXPECT_DOUBLE_EQ(s.stack.increment[SawStack::lane(6)],
                     1000.0 * std::exp2(45.0 / 1200) / 48000.0);
    EXPECT_DOUBLE_EQ(s.stack.increment[SawStack::lane(13)],
                     500.0 * std::exp2(45.0 / 1200) / 48000.0);
}

TEST(DcoStage, AmountDecidesWhichSlotsAdvance) {
    struct Case {
        double amount;
        bool dcos_step;
        bool stacks_step;
    };
    // Phases start at 0, so a phase above 0 after one call shows that the slot stepped. At amount
    // 0 the stacks stand still, at 1 the DCOs do, and in between both run.
    for (const Case& c : {Case{0.0, true, false}, Case{0.5, true, true}, Case{1.0, false, true}}) {
        DcoStage s(48000.0);
        s.set_params(params_with(1, 2, c.amount));
        s.next(440.0, 220.0);
        EXPECT_EQ(s.dco1.phase > 0, c.dcos_step) << c.amount;
        EXPECT_EQ(s.dco2.phase > 0, c.dcos_step) << c.amount;
        EXPECT_EQ(s.stack.phase[SawStack::lane(0)] > 0, c.stacks_step) << c.amount;
        EXPECT_EQ(s.stack.phase[SawStack::lane(13)] > 0, c.stacks_step) << c.amount;
    }
}

TEST(DcoStage, FrequencyLimitsAndWidthClamps) {
    DcoStage s(48000.0);
    EngineParams p = params_with(2, 2, 0.0);
    p.osc1_width = 0.01;
    p.osc2_width = 0.99;
    s.set_params(p);
    // 30000 / 48000 = 0.625 is cut to 0.49, and the negative frequency becomes an increment of 0.
    s.next(30000.0, -5.0);
    EXPECT_EQ(s.dco1.increment, 0.49);
    EXPECT_EQ(s.dco2.increment, 0.0);
    EXPECT_EQ(s.dco2.phase, 0.0);  // frozen
    EXPECT_EQ(s.dco1.pulse_width, 0.05);
    EXPECT_EQ(s.dco2.pulse_width, 0.95);
    // A NaN increment would spread to the phase and stay there, so it has to become 0.
    s.next(std::numeric_limits<double>::quiet_NaN(), 100.0);
    EXPECT_EQ(s.dco1.increment, 0.0);
}

TEST(DcoStage, WaveCodes) {
    // Off plays a sine; Enh is a saw through the shaper.
    DcoStage s(1000.0);
    s.set_params(params_with(0, 3, 0.0));
    // A sine at 0.25 is 1. A plain saw at 0.75 is 0.5, the value that then goes through the
    // shaper.
    s.dco1.phase = 0.25;
    s.dco2.phase = 0.75;
    const DcoPair d = s.next(10.0, 10.0);
    EXPECT_NEAR(d.d1, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(d.d2, enh_shape(0.5));
    EXPECT_NEAR(enh_shape(1.0), 0.18 + std::tanh(1.7), 1e-15);   // about 1.1154
    EXPECT_NEAR(enh_shape(-1.0), 0.18 - std::tanh(1.7), 1e-15);  // about -0.7554
    EXPECT_EQ(shape_for_wave(1), OscShape::saw);
    EXPECT_EQ(shape_for_wave(2), OscShape::pulse);
    EXPECT_EQ(shape_for_wave(200), OscShape::sine);
}

TEST(DcoStage, NoteStartRestartsStacksOnlyWithSuperSawOn) {
    for (double amount : {0.0, 0.4}) {
        DcoStage s(48000.0);
        s.set_params(params_with(1, 1, amount));
        // Start phases other than 0 tell a restart from slots left alone. The DCO keeps its phase
        // at both amounts.
        s.stack.phase.fill(0.3);
        s.dco1.phase = 0.3;
        s.start_note();
        EXPECT_EQ(s.stack.phase[SawStack::lane(5)], amount > 0 ? 0.0 : 0.3);
        EXPECT_EQ(s.dco1.phase, 0.3);
    }
}

TEST(DcoStage, SampleRateChangeResetsSlots) {
    DcoStage s(48000.0);
    s.set_params(params_with(0, 3, 0.5, 0.35, true));
    // Running first gives the reset phases and increments to clear. Afterwards the shapes still
    // match the wave codes, while the anti-alias flags read false although the settings turned
    // them on.
    s.next(440.0, 440.0);
    s.set_sample_rate(96000.0);
    EXPECT_EQ(s.dco1.phase, 0.0);
    EXPECT_EQ(s.dco1.increment, 0.0);
    EXPECT_EQ(s.dco1.shape, OscShape::sine);
    EXPECT_EQ(s.dco2.shape, OscShape::saw);
    EXPECT_FALSE(s.dco1.anti_alias);
    EXPECT_EQ(s.stack.phase[SawStack::lane(9)], 0.0);
    EXPECT_FALSE(s.stack.anti_alias);
}

// Plain reference of one voice's oscillator stage, written straight from the formulas: detune
// ratios, weights and increments are recomputed on every sample.
struct ReferenceStage {
    std::array<Oscillator, 2> dco{};
    std::array<Oscillator, 14> stack{};
    double sr;
    EngineParams p;

    ReferenceStage(double rate, const EngineParams& params) : sr(rate), p(params) {
        dco[0].shape = shape_for_wave(p.osc1_wave);
        dco[1].shape = shape_for_wave(p.osc2_wave);
        for (auto* o : {&dco[0], &dco[1]})
            o->anti_alias = p.anti_alias;
        // The stack slots keep Oscillator's default shape, so the reference depends on that
        // default being the saw.
        for (Oscillator& o : stack)
            o.anti_alias = p.anti_alias;
    }

    DcoPair step_dcos(double f1, double f2) {
        const double widths[2] = {p.osc1_width, p.osc2_width};
        const double fs[2] = {f1, f2};
        double out[2];
        for (int i = 0; i < 2; ++i) {
            dco[i].pulse_width = std::min(0.95, std::max(0.05, widths[i]));
            double inc = fs[i] / sr;
            if (inc < 0) inc = 0;
            dco[i].increment = std::min(inc, 0.49);
            out[i] = dco[i].next_sample();
        }
        return {out[0], out[1]};
    }

    DcoPair next(double f1, double f2) {
        const double a = p.super_saw;
        DcoPair d;
        if (a > 0) {
            const double o = std::min(1.0, a);
            // An amount of 0.3 gives m = 2.8, weights 1, 1, 0.8 and a total of 2.8.
            const double m = 6 * o + 1;
            double w[7], total = 0;
            for (int j = 0; j < 7; ++j) {
                w[j] = j == 0 ? std::min(1.0, m) : std::clamp(m - j, 0.0, 1.0);
                total += w[j];
            }
            const double scale = total > 0 ? 1 / std::pow(total, 0.75) : 1;
            // Detune shrinks with the amount: 0.8 at amount 0.3 puts the outer saws 45 * 0.8 * 0.3
            // = 10.8 cents away.
            const double cents = 45 * std::clamp(p.super_detune, 0.0, 1.0) * o;
            const double k[7] = {-1, -0.66, -0.33, 0, 0.33, 0.66, 1};
            double s[2] = {0, 0};
            const double fs[2] = {f1, f2};
            for (int g = 0; g < 2; ++g) {
                for (int j = 0; j < 7; ++j) {
                    Oscillator& osc = stack[7 * g + j];
                    osc.increment =
                        std::clamp(fs[g] * std::exp2(k[j] * cents / 1200) / sr, 0.0, 0.49);
                    // A slot steps even when its weight is 0, so the phases of silent saws keep
                    // moving.
                    s[g] += osc.next_sample() * w[j];
                }
                s[g] *= scale;
            }
            // At full amount the DCOs are not stepped, so their phases stand still, as they do in
            // the stage under test.
            if (o >= 1) {
                d = {s[0], s[1]};
            } else {
                const DcoPair b = step_dcos(f1, f2);
                // A linear blend: at amount 0.3 the output is 0.3 of the stack and 0.7 of the DCO.
                d = {s[0] * o + b.d1 * (1 - o), s[1] * o + b.d2 * (1 - o)};
            }
        } else {
            d = step_dcos(f1, f2);
        }
        // The shaper comes after the blend, so the stack passes through it too. It isn't linear,
        // so shaping the parts first would give another result.
        if (p.osc1_wave == 3) d.d1 = 0.18 * d.d1 * d.d1 + std::tanh(1.7 * d.d1);
        if (p.osc2_wave == 3) d.d2 = 0.18 * d.d2 * d.d2 + std::tanh(1.7 * d.d2);
        return d;
    }
};

struct ReferenceCase {
    const char* name;
    std::uint8_t w1, w2;
    double width1, width2, saw, detune;
    bool aa;
};

class DcoStageAgainstReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(DcoStageAgainstReference, MatchesPlainFormulas) {
    const ReferenceCase& c = GetParam();
    EngineParams p = params_with(c.w1, c.w2, c.saw, c.detune, c.aa);
    p.osc1_width = c.width1;
    p.osc2_width = c.width2;
    const double sr = 48000.0;
    DcoStage fast(sr);
    fast.set_params(p);
    ReferenceStage ref(sr, p);
    for (int i = 0; i < 4000; ++i) {
        // A sweeping pitch, up to the increment cap, so edges fall everywhere.
        const double f1 = 50.0 * std::exp2(i / 400.0);
        const double f2 = 31.0 * std::exp2(i / 350.0);
        const DcoPair a = fast.next(f1, f2);
        const DcoPair b = ref.next(f1, f2);
        // The margin leaves room for rounding that differs with the order of operations and builds
        // up in the phases over 4000 samples.
        ASSERT_NEAR(a.d1, b.d1, 1e-9) << "sample " << i;
        ASSERT_NEAR(a.d2, b.d2, 1e-9) << "sample " << i;
    }
}

// The last row has amount 1.7, which must act as 1, and no detune, so the seven saws of a group
// run in step.
INSTANTIATE_TEST_SUITE_P(
    Table, DcoStageAgainstReference,
    testing::Values(ReferenceCase{"saw_square", 1, 2, 0.5, 0.5, 0.0, 0.35, false},
                    ReferenceCase{"saw_pulse_aa", 1, 2, 0.3, 0.7, 0.0, 0.35, true},
                    ReferenceCase{"sine_enh_aa", 0, 3, 0.5, 0.5, 0.0, 0.35, true},
                    // Widths outside 0.05..0.95, a partial stack blended with the DCOs.
                    ReferenceCase{"enh_pulse_partial_stack", 3, 2, 0.2, 0.01, 0.3, 0.8, true},
                    ReferenceCase{"half_stack", 1, 1, 0.5, 0.5, 0.5, 0.35, false},
                    ReferenceCase{"full_stack_aa", 2, 0, 0.9, 0.5, 1.0, 1.0, true},
                    ReferenceCase{"stack_beyond_full_enh", 3, 3, 0.5, 0.5, 1.7, 0.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dorv
