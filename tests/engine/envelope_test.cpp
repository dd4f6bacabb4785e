/*
 * Pins down the envelope's stage lengths, gate handling, stored settings and coefficients by
 * stepping it sample by sample and reading its public fields. A run is recorded as pairs of stage
 * and length, from which the table test picks one run and checks its exact length and its
 * successor. The other tests place gate changes by hand in a chosen stage. Many use a rate of 1000
 * Hz, where a millisecond is one sample and lengths can be worked out on paper.
 */
#include "engine/dorv/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace dorv {
namespace {

using Stage = EnvelopeStage;
constexpr double inf = std::numeric_limits<double>::infinity();

// The defaults let a test name just the settings it changes. Field order matters: designated
// initialisers must follow it, and the clamping table fills the fields by position.
struct Settings {
    double attack = 0.005, hold = 0.0, decay = 0.35, sustain = 0.45, release = 0.25, repeat = 0.0,
           delay = 0.0;
};

Envelope make(double rate, const Settings& s) {
    Envelope env(rate);
    env.set_params(s.attack, s.hold, s.decay, s.sustain, s.release, s.repeat, s.delay);
    return env;
}

// Runs n samples and returns the stage each sample ran in, as (stage, run length) pairs.
std::vector<std::pair<Stage, int>> trace(Envelope& env, int n) {
    std::vector<std::pair<Stage, int>> runs;
    for (int i = 0; i < n; ++i) {
        // The stage is read before the step because the step may move on. The sample that causes a
        // change is thus counted in the stage it leaves.
        const Stage s = env.stage;
        env.next_sample();
        if (runs.empty() || runs.back().first != s) {
            runs.emplace_back(s, 1);
        } else {
            ++runs.back().second;
        }
    }
    return runs;
}

// Occurrences count from 0, and the countdown runs only on runs of the wanted stage. Returns -1
// when there is no such run, which no expected length equals.
int run_length(const std::vector<std::pair<Stage, int>>& runs, Stage s, int occurrence = 0) {
    for (const auto& [stage, length] : runs) {
        if (stage == s && occurrence-- == 0) return length;
    }
    return -1;
}

TEST(Envelope, AttackOf5msAt44100ReachesFullLevelOnSample234) {
    Envelope env = make(44100.0, {});
    // The attack approaches 1 with five time constants in the attack time, here 0.005 * 44100 =
    // 220.5 samples. After n samples the level is 1 - exp(-5n / 220.5), which passes 0.995 at n =
    // 233.7. Sample 234 is therefore the first one past the threshold, and there the level jumps
    // to exactly 1.
    EXPECT_DOUBLE_EQ(env.attack_coef, 1.0 - std::exp(-5.0 / 220.5));
    env.gate_on();
    double previous = 0.0;
    for (int i = 1; i <= 233; ++i) {
        const EnvelopeSample s = env.next_sample();
        ASSERT_LT(s.value, 0.995) << "sample " << i;
        ASSERT_GT(s.value, previous) << "sample " << i;
        previous = s.value;
    }
    EXPECT_EQ(env.next_sample().value, 1.0);
    EXPECT_EQ(env.stage, Stage::decay);
}

struct StageCase {
    const char* name;
    double rate;
    Settings settings;
    Stage stage;     // the stage whose run length is checked
    int occurrence;  // which run of that stage
    int expected_length;
    Stage followed_by;
};

class EnvelopeStages : public testing::TestWithParam<StageCase> {};

TEST_P(EnvelopeStages, RunLengthsAfterGateOn) {
    const StageCase& c = GetParam();
    Envelope env = make(c.rate, c.settings);
    env.gate_on();
    // At 48 kHz this is about 4.2 s, enough for two sustains of 24,001 samples with the attacks
    // and decays around them.
    const auto runs = trace(env, 200000);
    EXPECT_EQ(run_length(runs, c.stage, c.occurrence), c.expected_length);
    bool found = false;
    int seen = 0;
    // The last run is cut short by the end of the trace and has no successor, so it is left out.
    // If the wanted run is missing or last, found stays false and the test fails.
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        if (runs[i].first == c.stage && seen++ == c.occurrence) {
            EXPECT_EQ(runs[i + 1].first, c.followed_by);
            found = true;
            break;
        }
    }
    EXPECT_TRUE(found);
}

// At 1 kHz a hold of 0.01 s counts 10 samples plus the one that moves on, giving 11. The default
// attack spans 5 samples there, so the level is 1 - exp(-n) and first passes 0.995 at n = 6. The
// last row looks at the second hold, 3 + 1 samples, to show that a repeat reloads the hold count.
INSTANTIATE_TEST_SUITE_P(
    Table, EnvelopeStages,
    testing::Values(
        // 0.5 s at 48 kHz is 24,000 counted samples plus the sample that moves on.
        StageCase{"delay", 48000.0, {.delay = 0.5}, Stage::delay, 0, 24001, Stage::attack},
        StageCase{"hold", 1000.0, {.hold = 0.01}, Stage::hold, 0, 11, Stage::decay},
        StageCase{"no_hold", 1000.0, {}, Stage::attack, 0, 6, Stage::decay},
        // Repeat 2 Hz: sustain lasts one sample more than 24,000, then attacks again, twice.
        StageCase{"repeat", 48000.0, {.repeat = 2.0}, Stage::sustain, 0, 24001, Stage::attack},
        StageCase{
            "repeat_again", 48000.0, {.repeat = 2.0}, Stage::sustain, 1, 24001, Stage::attack},
        StageCase{"repeat_with_hold",
                  1000.0,
                  {.hold = 0.003, .repeat = 10.0},
                  Stage::hold,
                  1,
                  4,
                  Stage::decay}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Envelope, InfiniteHoldStaysAtFullLevelUntilGateOff) {
    Envelope env = make(48000.0, {.hold = inf});
    env.gate_on();
    // About 10.4 s, longer than the 10 s to which a finite hold is clamped, so a hold that merely
    // hit the cap would have ended.
    for (int i = 0; i < 500000; ++i)
        env.next_sample();
    EXPECT_EQ(env.stage, Stage::hold);
    EXPECT_EQ(env.level, 1.0);
    env.gate_off();
    EXPECT_EQ(env.stage, Stage::release);
    EXPECT_LT(env.next_sample().value, 1.0);
}

TEST(Envelope, ReleaseReportsFinishedExactlyOnce) {
    Envelope env = make(1000.0, {.release = 0.05});
    env.gate_on();
    // Fifty samples take the envelope past its 6-sample attack, so the release has a level to fall
    // from.
    for (int i = 0; i < 50; ++i)
        env.next_sample();
    env.gate_off();
    int finished = 0;
    int last = -1;
    for (int i = 0; i < 1000; ++i) {
        const EnvelopeSample s = env.next_sample();
        if (s.finished) {
            ++finished;
            last = i;
            EXPECT_EQ(s.value, 0.0);
        }
    }
    EXPECT_EQ(finished, 1);
    // A finish on the very first sample would mean that the release had been skipped.
    EXPECT_GT(last, 0);
    EXPECT_TRUE(env.idle());
}

TEST(Envelope, GateOffDuringDelayFinishesOnTheNextSample) {
    Envelope env = make(48000.0, {.delay = 0.5});
    env.gate_on();
    // One sample puts the envelope inside the delay with its level still at 0, so there is nothing
    // to fade on release.
    env.next_sample();
    env.gate_off();
    const EnvelopeSample s = env.next_sample();
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.value, 0.0);
}

TEST(Envelope, GateOffOnIdleStaysIdleAndClearsGate) {
    Envelope env = make(48000.0, {});
    // Raises the flag without starting a stage. Gate-off then has to drop the flag and must not
    // enter a release, which would later report a finish that belongs to no note.
    env.gate = true;
    env.gate_off();
    EXPECT_TRUE(env.idle());
    EXPECT_FALSE(env.gate);
    EXPECT_FALSE(env.next_sample().finished);
}

TEST(Envelope, RetriggerSkipsDelayAndAttacksFromCurrentLevel) {
    Envelope env = make(48000.0, {.delay = 0.5});
    env.gate_on();
    // Runs through the whole delay of 24,001 samples and 100 samples of the 240-sample attack, to
    // a level of about 0.87.
    for (int i = 0; i < 24001 + 100; ++i)
        env.next_sample();
    const double level = env.level;
    ASSERT_GT(level, 0.000001);
    env.gate_on();
    EXPECT_EQ(env.stage, Stage::attack);
    // An attack restarted from zero would give about 0.02 here, well below the level reached
    // before.
    EXPECT_GT(env.next_sample().value, level);
}

TEST(Envelope, ZeroSustainDecaysBelowThresholdThenHoldsNearZero) {
    // An exponential fall towards zero does not arrive there in a useful time, so the decay has to
    // end at a small threshold.
    Envelope env = make(48000.0, {.sustain = 0.0});
    env.gate_on();
    const auto runs = trace(env, 100000);
    ASSERT_GE(run_length(runs, Stage::decay), 1);
    EXPECT_EQ(runs.back().first, Stage::sustain);
    EXPECT_LT(env.level, 0.001);
}

TEST(Envelope, RepeatCountIsFixedWhenSustainBegins) {
    // Repeat off when sustain begins: the count is round(1e6 s x rate), so a later repeat rate
    // has no effect in this sustain.
    Envelope env = make(1000.0, {.decay = 0.01, .repeat = 0.0});
    env.gate_on();
    while (env.stage != Stage::sustain)
        env.next_sample();
    EXPECT_EQ(env.repeat_count, 1000000000u);
    // Only the repeat rate differs from the settings in force. At 20 Hz a sustain would last about
    // 50 samples, so the 10,000 that follow would show it if the new rate were picked up.
    env.set_params(0.005, 0.0, 0.01, 0.45, 0.25, 20.0, 0.0);
    for (int i = 0; i < 10000; ++i)
        env.next_sample();
    EXPECT_EQ(env.stage, Stage::sustain);

    // Set before the decay ends, it takes effect.
    Envelope early = make(1000.0, {.decay = 0.01});
    early.gate_on();
    early.set_params(0.005, 0.0, 0.01, 0.45, 0.25, 20.0, 0.0);
    while (early.stage != Stage::sustain)
        early.next_sample();
    EXPECT_EQ(early.repeat_count, 50u);
}

TEST(Envelope, SettingsAreStoredClamped) {
    struct Case {
        Settings in;
        double rate;
        Settings out;
        double stored_rate;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, 0.0, {0.0005, 0, 0.0005, 0, 0.001, 0, 0}, 1.0},
        {{99, 99, 99, 2, 99, 99, 99}, 48000.0, {10, 10, 10, 1, 10, 20, 10}, 48000.0},
        {{-1, -1, -1, -1, -1, -1, -1}, -5.0, {0.0005, 0, 0.0005, 0, 0.001, 0, 0}, 1.0},
        // Not a number lands on the lower bound; a non-finite hold means "hold until gate off".
        {{nan, nan, nan, nan, nan, nan, nan}, nan, {0.0005, inf, 0.0005, 0, 0.001, 0, 0}, 1.0},
        {{0.1, -inf, 0.2, 0.5, 0.3, 1, 0.4}, 44100.0, {0.1, inf, 0.2, 0.5, 0.3, 1, 0.4}, 44100.0},
    };
    for (const Case& c : cases) {
        Envelope env = make(c.rate, c.in);
        // The comparisons are exact. Infinity equals itself, so the hold rows work, while a stored
        // NaN would fail because it equals nothing.
        EXPECT_EQ(env.sample_rate, c.stored_rate);
        EXPECT_EQ(env.attack, c.out.attack);
        EXPECT_EQ(env.hold, c.out.hold);
        EXPECT_EQ(env.decay, c.out.decay);
        EXPECT_EQ(env.sustain, c.out.sustain);
        EXPECT_EQ(env.release, c.out.release);
        EXPECT_EQ(env.repeat, c.out.repeat);
        EXPECT_EQ(env.delay, c.out.delay);
        // The upper bound includes 1: at a rate of 1 and an attack of 0.0005 s the coefficient is
        // 1 - exp(-10000), which rounds to exactly 1.
        EXPECT_TRUE(std::isfinite(env.attack_coef) && env.attack_coef > 0 && env.attack_coef <= 1);
    }
}

TEST(Envelope, SampleRateChangeKeepsStateAndRecomputesCoefficients) {
    Envelope env = make(1000.0, {});
    env.gate_on();
    // Three samples into a 6-sample attack the level is about 0.95, so a reset of level or stage
    // would show.
    for (int i = 0; i < 3; ++i)
        env.next_sample();
    const double level = env.level;
    env.set_sample_rate(48000.0);
    EXPECT_EQ(env.level, level);
    EXPECT_EQ(env.stage, Stage::attack);
    EXPECT_DOUBLE_EQ(env.attack_coef, 1.0 - std::exp(-5.0 / (0.005 * 48000.0)));
}

}  // namespace
}  // namespace dorv
