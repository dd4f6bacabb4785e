/*
 * Pins down how float, enum and switch parameters map between plain values and the normalized 0 to
 * 1 scale, and what they hold after non-finite or out-of-range input.
 */
#include "framework/param.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

TEST(FloatRange, SkewedCutoffEnds) {
    const auto r = fw::FloatRange::skewed(20.0f, 20000.0f, 0.5f);
    EXPECT_FLOAT_EQ(r.unnormalize(0.0f), 20.0f);
    // The position is squared for a skew of 0.5: 20 + 0.25 * 19980 = 5015. Normalizing takes the
    // square root instead.
    EXPECT_NEAR(r.unnormalize(0.5f), 5015.0f, 0.01f);
    EXPECT_FLOAT_EQ(r.unnormalize(1.0f), 20000.0f);
    EXPECT_NEAR(r.normalize(1200.0f), 0.243021f, 5e-7f);
}

TEST(FloatParam, NonFiniteInputsNeverStick) {
    fw::FloatParam p("p", 0.5f, fw::FloatRange::linear(0.0f, 1.0f));
    p.set_normalized(std::numeric_limits<float>::quiet_NaN());
    // The setters fall back differently: NaN as a position lands on the range's start, infinity as
    // a plain value on the default.
    EXPECT_EQ(p.value(), 0.0f);
    p.set_plain(std::numeric_limits<float>::infinity());
    EXPECT_EQ(p.value(), 0.5f);
}

TEST(EnumParam, RoundsHalvesAwayFromZero) {
    static constexpr std::array<std::string_view, 4> v{"a", "b", "c", "d"};
    fw::EnumParam e("e", 0, v);
    e.set_normalized(0.5f);  // 1.5 rounds up
    EXPECT_EQ(e.index(), 2);
    e.set_normalized(-3.0f);
    EXPECT_EQ(e.index(), 0);
    e.set_index(99);
    EXPECT_EQ(e.index(), 3);
}

TEST(BoolParam, HalfIsOff) {
    fw::BoolParam b("b", false);
    b.set_normalized(0.5f);
    EXPECT_FALSE(b.value());
    b.set_normalized(0.5001f);
    EXPECT_TRUE(b.value());
}

}  // namespace
