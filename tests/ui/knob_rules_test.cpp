// Knob arithmetic: steps summed in double and rounded to float, limits, drag and wheel scaling,
// and the ring's lit segments and angles.
#include "knob_rules.h"

#include "knob_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using knob_rules::KnobKey;

// A NaN input for the tables and tests below. Their expected results are ordinary numbers or no
// value, because NaN compares unequal even to itself and EXPECT_EQ could not match it.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Both hold no value (not handled, or no change), or both hold the same float.
void expect_result(std::optional<float> got, std::optional<float> want) {
    // A fatal assertion returns from this helper at once, so a mismatch never reaches the
    // comparison below. Past this line, a value in got means that want can be dereferenced too.
    ASSERT_EQ(got.has_value(), want.has_value());
    if (got) {
        // Compared without a tolerance: a result one float away from the expected one fails. This
        // is what lets the tables check the rounding and not just the arithmetic.
        EXPECT_EQ(*got, *want);
    }
}

struct KeyCase {
    // Also becomes the test's name suffix, so it has to be unique within the table and use only
    // letters, digits and underscores.
    const char* name;
    float value;
    KnobKey key;
    bool shift;
    // No value means that the key is not handled, which differs from a handled key that leaves the
    // value where it was, as up at 1.0 does.
    std::optional<float> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// It makes a failure show the case name in place of the struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyStepTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyStepTest, GivesTheFloatNearestTheDoubleSum) {
    const KeyCase& c = GetParam();
    expect_result(knob_rules::key_step(c.value, c.key, c.shift), c.expected);
}

// The rows fix an arrow step of 0.02, 0.005 with shift, and a page step of 0.1. The limits apply
// after the step: outside_down goes 1.3 - 0.02 = 1.28 and then to 1.0, where limiting first would
// give 0.98.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyStepTest,
    ::testing::Values(KeyCase{"up", 0.5f, KnobKey::up, false, 0.52f},
                      KeyCase{"right", 0.5f, KnobKey::right, false, 0.52f},
                      KeyCase{"shift_up", 0.5f, KnobKey::up, true, 0.505f},
                      KeyCase{"left", 0.5f, KnobKey::left, false, 0.48f},
                      KeyCase{"down", 0.5f, KnobKey::down, false, 0.48f},
                      KeyCase{"page_up", 0.5f, KnobKey::page_up, false, 0.6f},
                      // Shift changes the arrow step only.
                      KeyCase{"shift_page_up", 0.5f, KnobKey::page_up, true, 0.6f},
                      KeyCase{"page_down", 0.5f, KnobKey::page_down, false, 0.4f},
                      KeyCase{"home", 0.5f, KnobKey::home, false, 0.0f},
                      KeyCase{"shift_home", 0.5f, KnobKey::home, true, 0.0f},
                      KeyCase{"end", 0.5f, KnobKey::end, false, 1.0f},
                      KeyCase{"up_to_limit", 0.99f, KnobKey::up, false, 1.0f},
                      KeyCase{"up_at_limit", 1.0f, KnobKey::up, false, 1.0f},
                      KeyCase{"down_at_zero", 0.0f, KnobKey::down, false, 0.0f},
                      KeyCase{"page_down_at_zero", 0.0f, KnobKey::page_down, false, 0.0f},
                      KeyCase{"down_not_negative", 0.01f, KnobKey::down, false, 0.0f},
                      KeyCase{"shift_down_to_zero", 0.003f, KnobKey::down, true, 0.0f},
                      KeyCase{"page_up_past_one", 0.95f, KnobKey::page_up, false, 1.0f},
                      // A float sum would give 0.024999998510, the float below.
                      KeyCase{"sum_in_double", 0.005f, KnobKey::up, false, 0.025000000373f},
                      // Values from outside the range come back into it.
                      KeyCase{"outside_up", 1.3f, KnobKey::up, false, 1.0f},
                      KeyCase{"outside_down", 1.3f, KnobKey::down, false, 1.0f},
                      KeyCase{"outside_home", 1.3f, KnobKey::home, false, 0.0f},
                      KeyCase{"nan_becomes_zero", nan_f, KnobKey::up, false, 0.0f},
                      KeyCase{"other_key", 0.5f, KnobKey::other, false, std::nullopt},
                      KeyCase{"other_key_with_shift", 0.5f, KnobKey::other, true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyStep, FromHalfOneDownStepIsTheFloatNearest048) {
    // The read-out of this value is the negative-zero case of the semitone texts.
    EXPECT_EQ(*knob_rules::key_step(0.5f, KnobKey::down, false), 0.48f);
}

// A drag is computed from the press, not from the previous move: origin holds the press point and
// the value at that moment, while current serves to tell whether the result is a change.
struct DragCase {
    const char* name;
    float current;
    knob_rules::DragOrigin origin;
    float x;
    // Grows downwards, as in Qt Quick, so moving up from 40 to 22 is an offset of +18 for the
    // value.
    float y;
    bool shift;
    // No value when the move leaves current as it is, including a move further past an end that
    // has been reached.
    std::optional<float> expected;
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class DragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragTest, FollowsTheOffsetFromThePressPoint) {
    const DragCase& c = GetParam();
    expect_result(knob_rules::drag_value(c.current, c.origin, c.x, c.y, c.shift), c.expected);
}

// Rounds once, at the end. An expectation such as f(18.0 / 180 + 0.5f) is summed in double, since
// the 18.0 promotes the rest, and only then becomes a float.
float f(double v) {
    return static_cast<float>(v);
}

// A full sweep takes 180 pixels, or 600 with shift, and the larger of the two offsets counts. In
// right_90 the result is 90 / 180 + 0.25 = 0.75; adding to current would give 1.0. In
// below_min_change the offset would move the value by about 0.0000006, which a float near 0.5 can
// still represent, so the row needs a minimum change and not just a test for equality.
INSTANTIATE_TEST_SUITE_P(
    Drags, DragTest,
    ::testing::Values(
        DragCase{"up_18", 0.5f, {50, 40, 0.5f}, 50, 22, false, f(18.0 / 180 + 0.5f)},
        // |dx| = 9 < |dy| = 18: still the vertical move, so no change and no report.
        DragCase{
            "vertical_wins", f(18.0 / 180 + 0.5f), {50, 40, 0.5f}, 59, 22, false, std::nullopt},
        DragCase{"right_90", 0.5f, {50, 40, 0.25f}, 140, 40, false, f(90.0 / 180 + 0.25f)},
        DragCase{"shift_right_90", 0.25f, {50, 40, 0.25f}, 140, 40, true, f(90.0 / 600 + 0.25f)},
        DragCase{"shift_up_18", 0.5f, {50, 40, 0.5f}, 50, 22, true, f(18.0 / 600 + 0.5f)},
        // A tie takes -dy.
        DragCase{"tie", 0.2f, {50, 40, 0.2f}, 60, 30, false, f(10.0 / 180 + 0.2f)},
        DragCase{"tie_down_right", 0.5f, {50, 40, 0.5f}, 60, 50, false, f(-10.0 / 180 + 0.5f)},
        DragCase{"right_40_down_50", 0.5f, {50, 40, 0.5f}, 90, 90, false, f(-50.0 / 180 + 0.5f)},
        DragCase{"left", 0.5f, {50, 40, 0.5f}, 32, 41, false, f(-18.0 / 180 + 0.5f)},
        DragCase{"past_top", 0.2f, {50, 40, 0.2f}, 50, -160, false, 1.0f},
        DragCase{"further_past_top", 1.0f, {50, 40, 0.2f}, 50, -200, false, std::nullopt},
        // Coming back from beyond the end follows the pointer again.
        DragCase{"back_from_top", 1.0f, {50, 40, 0.2f}, 50, -60, false, f(100.0 / 180 + 0.2f)},
        DragCase{"past_bottom", 0.1f, {50, 40, 0.1f}, 50, 100, false, 0.0f},
        DragCase{"below_min_change", 0.5f, {50, 40, 0.5f}, 50, 40.0001f, false, std::nullopt},
        DragCase{"no_move", 0.5f, {50, 40, 0.5f}, 50, 40, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct WheelCase {
    const char* name;
    float value;
    // Only its sign matters: 0.01 and 120 give the same step, and zero or NaN gives none.
    double delta_y;
    bool shift;
    bool inverted;
    std::optional<float> expected;
};

void PrintTo(const WheelCase& c, std::ostream* os) {
    *os << c.name;
}

class WheelTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelTest, StepsOncePerEventAgainstTheWheelsDirection) {
    const WheelCase& c = GetParam();
    expect_result(knob_rules::wheel_value(c.value, c.delta_y, c.shift, c.inverted), c.expected);
}

// Steps are those of the arrow keys, 0.02 or 0.005 with shift. Unlike a drag, a step at a limit
// still returns a value. With inverted set the sign is flipped first, so -120 counts as rolling
// away and 0.5 falls to 0.48.
INSTANTIATE_TEST_SUITE_P(
    Wheel, WheelTest,
    ::testing::Values(
        // Positive: rolled away from the user, which lowers the value.
        WheelCase{"away", 0.5f, 120, false, false, 0.48f},
        WheelCase{"away_shift", 0.5f, 120, true, false, 0.495f},
        WheelCase{"away_tiny_delta", 0.5f, 0.01, false, false, 0.48f},
        WheelCase{"towards", 0.5f, -120, false, false, 0.52f},
        WheelCase{"towards_huge_delta", 0.5f, -2400, false, false, 0.52f},
        // Natural scrolling reverses the delta's sign; the wheel's direction still decides.
        WheelCase{"inverted_away", 0.5f, -120, false, true, 0.48f},
        WheelCase{"inverted_towards_shift", 0.5f, 120, true, true, 0.505f},
        WheelCase{"inverted_horizontal", 0.5f, 0, false, true, std::nullopt},
        // At a limit the limit comes back, so it is stored and reported again.
        WheelCase{"away_at_zero", 0.0f, 120, false, false, 0.0f},
        WheelCase{"towards_at_one", 1.0f, -120, false, false, 1.0f},
        WheelCase{"horizontal", 0.5f, 0, false, false, std::nullopt},
        WheelCase{"nan_delta", 0.5f, std::nan(""), false, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KnobDisplay, PointerAngleAndRimFollowTheClampedValue) {
    struct Case {
        float value;
        float angle;
        bool rim_lit;
    };
    const float just_below_001 = 0.01f;  // the float nearest 0.01 lies just below it
    // The rows around the rim's threshold mean something only if this float really lies below
    // 0.01, so the test stops here if it does not.
    ASSERT_LT(static_cast<double>(just_below_001), 0.01);
    // The angle is value * 270 - 135 after limiting to 0..1, so 1.5 points where 1.0 does, at 135.
    // The rim lights strictly above 0.01: the float just below stays dim and the very next float,
    // just above, is lit, though both angles are about -132.3.
    for (Case c : {Case{0.0f, -135.0f, false}, Case{-0.5f, -135.0f, false}, Case{0.5f, 0.0f, true},
                   Case{1.0f, 135.0f, true}, Case{1.5f, 135.0f, true},
                   Case{just_below_001, f(just_below_001 * 270.0 - 135.0), false},
                   Case{std::nextafter(just_below_001, 1.0f), -132.3f, true},
                   Case{0.0101f, f(0.0101f * 270.0 - 135.0), true}}) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(knob_rules::pointer_angle(c.value), c.angle, 1e-4);
        EXPECT_EQ(knob_rules::rim_lit(c.value), c.rim_lit);
    }
    // NaN is shown as 0 is: pointer at the start of its sweep, rim dim.
    EXPECT_EQ(knob_rules::pointer_angle(nan_f), -135.0f);
    EXPECT_FALSE(knob_rules::rim_lit(nan_f));
}

TEST(KnobDisplay, DimRimIsTheSixtyFortyMixOfLitAndUnlit) {
    const QColor lit = KnobControl::lit_colour();
    const QColor unlit = KnobControl::unlit_colour();
    // Each channel is rounded to the nearest integer, not truncated. With the colours that the
    // render test expects, red is 0.6 * 244 + 0.4 * 58 = 169.6, which gives 170.
    auto mix = [](int a, int b) { return static_cast<int>(std::lround(0.6 * a + 0.4 * b)); };
    EXPECT_EQ(KnobControl::dim_rim_colour(),
              QColor(mix(lit.red(), unlit.red()), mix(lit.green(), unlit.green()),
                     mix(lit.blue(), unlit.blue())));
    KnobControl control;
    // 0.01 is not above the rim's threshold, either as a double or rounded to a float, so the dim
    // colour still applies.
    EXPECT_EQ(control.face_colour(0.01), KnobControl::dim_rim_colour());
    EXPECT_EQ(control.face_colour(0.5), lit);
}

TEST(KnobRing, LitSegmentCounts) {
    struct Case {
        float value;
        int lit;
    };
    // The count is floor(63 * value) + 1 after limiting: 0.25 gives 15.75, so segments 0 to 15 are
    // lit, 16 in number. Hence 0 still lights one segment, and 64 takes the full value.
    for (Case c : {Case{0.0f, 1}, Case{0.25f, 16}, Case{0.5f, 32}, Case{0.75f, 48}, Case{0.99f, 63},
                   Case{1.0f, 64}, Case{-1.0f, 1}, Case{1.5f, 64}, Case{f(1.0 / 63), 2},
                   Case{f(62.0 / 63), 63}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(knob_rules::lit_segment_count(c.value), c.lit);
    }
    // NaN lights nothing, not even the first segment, although the pointer treats it as 0.
    EXPECT_EQ(knob_rules::lit_segment_count(nan_f), 0);
}

TEST(KnobRing, TheFloatNearestEachPositionLightsItsSegment) {
    for (int k = 0; k < knob_rules::segment_count; ++k) {
        // Rounding k / 63 to a float can land slightly below the true fraction. Segment k must
        // light even then, so a plain floor of 63 * at in double could come out one short.
        float at = f(k / 63.0);
        EXPECT_TRUE(knob_rules::segment_lit(at, k)) << k;
        // The last segment has no successor to test.
        if (k + 1 < knob_rules::segment_count) {
            EXPECT_FALSE(knob_rules::segment_lit(at, k + 1));
        }
        EXPECT_EQ(knob_rules::lit_segment_count(at), k + 1);
    }
}

// 64 segments leave 63 gaps over 270 degrees, about 4.286 degrees each. No segment stands straight
// up: 31 and 32 lie half a gap to either side, at -2.143 and 2.143.
TEST(KnobRing, SegmentAngles) {
    EXPECT_EQ(knob_rules::segment_angle(0), -135.0f);
    EXPECT_EQ(knob_rules::segment_angle(63), 135.0f);
    EXPECT_EQ(knob_rules::segment_angle(1), f(1.0 / 63 * 270 - 135));
    EXPECT_NEAR(knob_rules::segment_angle(1), -130.714f, 1e-3);
    EXPECT_NEAR(knob_rules::segment_angle(31), -2.142857f, 1e-5);
    EXPECT_NEAR(knob_rules::segment_angle(32), 2.142857f, 1e-5);
}

TEST(KnobGeometry, DialElementsPerSize) {
    struct Case {
        double dial;
        knob_rules::Rect pointer;
        double pointer_radius;
        knob_rules::Rect tick;
        double tick_radius;
        knob_rules::Rect cap;
    };
    // Rectangles are measured from the dial's top left corner. The pointer starts at 0.14 of the
    // dial and ends at its centre: for 38, 5.32 + 13.68 = 19. Pointer, tick and cap are centred
    // across, so x is half of dial minus width. Between 48 and 50 the pointer widens from 2 to 2.5
    // and the tick grows from 1 by 3 to 2 by 5.
    const Case cases[] = {
        {38, {18, 5.32, 2, 13.68}, 1, {18.5, 3, 1, 3}, 0.5, {17, 17, 4, 4}},
        {40, {19, 5.6, 2, 14.4}, 1, {19.5, 3, 1, 3}, 0.5, {18, 18, 4, 4}},
        {42, {20, 5.88, 2, 15.12}, 1, {20.5, 3, 1, 3}, 0.5, {19, 19, 4, 4}},
        {44, {21, 6.16, 2, 15.84}, 1, {21.5, 3, 1, 3}, 0.5, {20, 20, 4, 4}},
        {48, {23, 6.72, 2, 17.28}, 1, {23.5, 3, 1, 3}, 0.5, {22, 22, 4, 4}},
        {50, {23.75, 7, 2.5, 18}, 1.25, {24, 3, 2, 5}, 1, {23, 23, 4, 4}},
        {52, {24.75, 7.28, 2.5, 18.72}, 1.25, {25, 3, 2, 5}, 1, {24, 24, 4, 4}},
        {54, {25.75, 7.56, 2.5, 19.44}, 1.25, {26, 3, 2, 5}, 1, {25, 25, 4, 4}},
        {58, {27.75, 8.12, 2.5, 20.88}, 1.25, {28, 3, 2, 5}, 1, {27, 27, 4, 4}},
    };
    // Allows for rounding, since products such as 0.14 * 38 have no exact binary form. The radii
    // are half the widths, exact in binary, and are compared exactly below.
    auto expect_rect = [](const knob_rules::Rect& got, const knob_rules::Rect& want) {
        EXPECT_NEAR(got.x, want.x, 1e-9);
        EXPECT_NEAR(got.y, want.y, 1e-9);
        EXPECT_NEAR(got.width, want.width, 1e-9);
        EXPECT_NEAR(got.height, want.height, 1e-9);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dial);
        knob_rules::DialGeometry g = knob_rules::dial_geometry(c.dial);
        expect_rect(g.pointer, c.pointer);
        EXPECT_EQ(g.pointer_radius, c.pointer_radius);
        expect_rect(g.tick, c.tick);
        EXPECT_EQ(g.tick_radius, c.tick_radius);
        expect_rect(g.cap, c.cap);
    }
}

}  // namespace
