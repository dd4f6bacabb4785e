// Knob read-outs: each formula at its worked values, rounding halves away from zero, the shortest
// decimal form without exponent and the negative zero.
#include "knob_value_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "number_text.h"

namespace {

// Expects no trailing zeros and no exponent, however small or large the number, and a minus sign
// kept on negative zero.
TEST(NumberText, ShortestDecimalWithoutExponent) {
    struct Case {
        double x;
        const char* text;
    };
    for (Case c : {Case{12, "12"}, Case{0.05, "0.05"}, Case{15.03, "15.03"}, Case{-6, "-6"},
                   Case{1.5, "1.5"}, Case{-0.0, "-0"}, Case{0.0, "0"},
                   // A 32-bit entry reads as its own shortest form, not as the widened double.
                   Case{static_cast<double>(0.333f), "0.333"},
                   Case{static_cast<double>(0.167f), "0.167"}, Case{1e-7, "0.0000001"},
                   Case{123456789.0, "123456789"}, Case{1e20, "100000000000000000000"}}) {
        EXPECT_EQ(number_text(c.x), c.text) << c.x;
    }
}

// Halves go away from zero on both sides, not to the nearest even number, which would make 2.5 a
// 2.
TEST(NumberText, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(round_half_away(2.5), 3);
    EXPECT_EQ(round_half_away(-2.5), -3);
    EXPECT_EQ(round_half_away(0.49), 0);
    // Negative zero compares equal to zero, so only the sign bit can show that the sign survives.
    // The read-outs depend on it for "-0 st".
    EXPECT_TRUE(std::signbit(round_half_away(-0.24)));
}

// One read-out: the knob's id, its window value and the text expected for them.
struct TextCase {
    const char* id;
    float v;
    const char* text;
};

// GoogleTest finds this by its name and argument type, so it must stay in the namespace of
// TextCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.id << " at " << c.v;
}

class KnobValueTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(KnobValueTextTest, Reads) {
    const TextCase& c = GetParam();
    EXPECT_EQ(knob_value_text(c.id, c.v), c.text);
}

// Each entry becomes a test of its own. Its index is added to the name because ids repeat and test
// names must be unique. Some values traced: glide at 0.5 gives 0.25 * 4000 = 1000, filter_cutoff
// at 0.1 gives 20 + 0.01 * 19980 = 219.8, shown as 220, and control_rate at 0.1 gives 0.05 + 0.1 *
// 29.95 = 3.045, shown as 3.05.
INSTANTIATE_TEST_SUITE_P(
    Formulas, KnobValueTextTest,
    ::testing::Values(
        TextCase{"pitch_wheel", 0.0f, "-12 st"}, TextCase{"pitch_wheel", 0.5f, "0 st"},
        TextCase{"pitch_wheel", 1.0f, "12 st"},
        // 0.49 * 24 - 12 = -0.24 rounds to a negative zero, which keeps its sign.
        TextCase{"pitch_wheel", 0.49f, "-0 st"}, TextCase{"tune", 0.48f, "-0 st"},
        TextCase{"osc1_pitch", 0.48f, "-0 st"}, TextCase{"osc2_pitch", 1.0f, "12 st"},
        TextCase{"glide", 0.0f, "0 ms"}, TextCase{"glide", 0.5f, "1000 ms"},
        TextCase{"glide", 1.0f, "4000 ms"}, TextCase{"pitch_mod", 0.0f, "0 st"},
        TextCase{"pitch_mod", 0.5f, "6 st"}, TextCase{"pitch_mod", 0.1f, "1.2 st"},
        TextCase{"pitch_mod", 1.0f, "12 st"}, TextCase{"filter_cutoff", 0.0f, "20 Hz"},
        TextCase{"filter_cutoff", 0.1f, "220 Hz"}, TextCase{"filter_cutoff", 0.5f, "5015 Hz"},
        TextCase{"filter_cutoff", 1.0f, "20000 Hz"}, TextCase{"filter_control", 0.0f, "-6 oct"},
        TextCase{"filter_control", 0.5f, "0 oct"}, TextCase{"filter_mod", 1.0f, "6 oct"},
        TextCase{"filter_mod", 0.6f, "1.2 oct"},
        // 0.5 ms rounds up to 1 ms.
        TextCase{"vca_attack", 0.0f, "1 ms"}, TextCase{"vca_decay", 0.5f, "5000 ms"},
        TextCase{"ctrl_decay", 1.0f, "10000 ms"}, TextCase{"noise", 0.5f, "50%"},
        TextCase{"osc1_width", 0.5f, "50%"}, TextCase{"output_level", 1.0f, "100%"},
        // Read-outs show the window value unclamped.
        TextCase{"key_track", 1.3f, "130%"}, TextCase{"vca_sustain_repeat", 0.0f, "0%"},
        TextCase{"ctrl_delay_repeat", 0.5f, "50%"}, TextCase{"arp_gate", 0.0f, "5%"},
        // 52.5 and 37.5 round up.
        TextCase{"arp_gate", 0.5f, "53%"}, TextCase{"arp_gate", 1.0f, "100%"},
        TextCase{"arp_swing", 0.5f, "38%"}, TextCase{"arp_swing", 0.02f, "1%"},
        TextCase{"arp_swing", 1.0f, "75%"}, TextCase{"control_rate", 0.0f, "0.05 Hz"},
        TextCase{"control_rate", 0.1f, "3.05 Hz"}, TextCase{"control_rate", 0.5f, "15.03 Hz"},
        TextCase{"control_rate", 1.0f, "30 Hz"}, TextCase{"no_such_knob", 0.5f, ""}),
    [](const auto& info) { return std::string(info.param.id) + "_" + std::to_string(info.index); });

TEST(ControlRateText, SyncedReadsTheBeatLength) {
    struct Case {
        float v;
        // 0 reads the free rate in Hz; 1 and 2 both read a length in beats.
        int sync;
        const char* number;
    };
    // With sync on, the value times 7 is rounded to an index into the beat lengths: 0.71 * 7 =
    // 4.97 gives index 5, "0.333", and 0.4 * 7 = 2.8 gives index 3, "0.75". A negative value reads
    // the first entry, while 1.2 * 7 = 8.4 gives index 8, one past the last.
    for (Case c : {Case{0.0f, 1, "4"}, Case{0.71f, 1, "0.333"}, Case{1.0f, 1, "0.167"},
                   Case{0.5f, 2, "0.5"},  // 3.5 rounds up to index 4
                   Case{0.4f, 2, "0.75"}, Case{-0.5f, 1, "4"},
                   // An index past the list reads 0.
                   Case{1.2f, 1, "0"}, Case{0.1f, 0, "3.05"}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(control_rate_number(c.v, c.sync), c.number);
    }
    // The unit brings its own leading space, so number and unit can be joined directly.
    EXPECT_EQ(control_rate_unit(0), " Hz");
    EXPECT_EQ(control_rate_unit(1), " beats");
    EXPECT_EQ(control_rate_unit(2), " beats");
    // The third argument is the sync setting. The table above leaves it out and reads Hz, so it
    // defaults to unsynced.
    EXPECT_EQ(knob_value_text("control_rate", 0.71f, 1), "0.333 beats");
}

}  // namespace
