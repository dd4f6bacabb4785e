// The window's derived values: level captions, cord ends, division text, preset box anchor and
// the dual knobs' split.
#include "window_bindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "knob_value_text.h"

namespace {

using namespace window_bindings;

// Target 1 marks OSC 1, 2 marks OSC 2 and 0 marks EXT, so the numbers do not follow the order of
// the captions. An unknown target leaves them all plain.
TEST(WindowBindings, ExactlyOneLevelCaptionCarriesTheInputMark) {
    struct Case {
        int patch_target;
        const char* osc1;
        const char* osc2;
        const char* ext;
    };
    const Case cases[] = {
        {0, "OSC 1", "OSC 2", "EXT (IN)"},
        {1, "OSC 1 (IN)", "OSC 2", "EXT"},
        {2, "OSC 1", "OSC 2 (IN)", "EXT"},
        {3, "OSC 1", "OSC 2", "EXT"},  // no such target: no source is marked
    };
    WindowBindings bindings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch_target);
        EXPECT_EQ(bindings.osc1_level_label(c.patch_target).toStdString(), c.osc1);
        EXPECT_EQ(bindings.osc2_level_label(c.patch_target).toStdString(), c.osc2);
        EXPECT_EQ(bindings.ext_level_label(c.patch_target).toStdString(), c.ext);
    }
}

// The panel loses 16 of its width, so 180 leaves 164. The cord starts at 0.14 of that and the
// jacks lie at 0.38, 0.62 and 0.86; for OSC 1, 164 * 0.38 = 62.32.
TEST(WindowBindings, CordRunsFromInToTheChosenJack) {
    const double inner = output_inner_width(180);
    EXPECT_EQ(inner, 164);
    EXPECT_FLOAT_EQ(patch_cord_start(inner), 22.96f);
    EXPECT_FLOAT_EQ(patch_cord_x(inner, 1), 62.32f);
    EXPECT_FLOAT_EQ(patch_cord_x(inner, 2), 101.68f);
    EXPECT_FLOAT_EQ(patch_cord_x(inner, 0), 141.04f);
    // Any other target counts as EXT.
    EXPECT_FLOAT_EQ(patch_cord_x(inner, 7), 141.04f);
    EXPECT_FLOAT_EQ(patch_cord_x(inner, -1), 141.04f);
}

// With sync on, the row is the rate times 7, rounded: 1/7 gives row 1 and 1.0 gives row 7, the
// last. A rate of 1.2 gives 8.4, hence row 8, which is past the end. With sync 0 the rate is not
// used and a dash is shown.
TEST(WindowBindings, DivisionTextFollowsSyncAndRate) {
    struct Case {
        float rate;
        int sync;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.5f, 0, "DIV —"},       {0.0f, 1, "DIV 1/1"},
        {0.5f, 1, "DIV 1/8"},  // 3.5 rounds away from zero to row 4
        {1.0f / 7, 2, "DIV 1/2"}, {1.0f, 2, "DIV 1/16T"},
        {-0.3f, 1, "DIV 1/1"},                        // a negative row counts as the first
        {nan, 1, "DIV 1/1"},      {1.2f, 1, "DIV "},  // past the table: the name is left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(division_text(c.rate, c.sync), c.text);
    }
    EXPECT_FALSE(synced(0));
    EXPECT_TRUE(synced(2));
}

// Names and beat lengths are parallel lists joined by row number, so a row added to or moved in
// one needs the same change in the other.
TEST(WindowBindings, DivisionTablesHaveOneRowPerBeatLength) {
    EXPECT_EQ(WindowBindings::control_rate_divisions().size(), 8);
    const QList<float> beats = WindowBindings::control_rate_beats();
    ASSERT_EQ(beats.size(), 8);
    EXPECT_EQ(beats[5], 0.333f);
    EXPECT_EQ(beats[7], 0.167f);
    EXPECT_EQ(WindowBindings::control_rate_divisions()[3], "1/8D");
}

// Half of the surplus over 1320 by 780 goes before the content: 1400 gives 40 and 800 gives 10. An
// odd surplus keeps its half pixel.
TEST(WindowBindings, ContentIsCentredInALargerWindow) {
    EXPECT_EQ(content_origin({1320, 780}), QPointF(0, 0));
    EXPECT_EQ(content_origin({1321, 781}), QPointF(0.5, 0.5));
    EXPECT_EQ(content_origin({1400, 800}), QPointF(40, 10));
}

TEST(WindowBindings, PresetBoxAnchorIncludesTheContentOffset) {
    EXPECT_EQ(preset_box_anchor({0, 0}), QPointF(858, 42));
    EXPECT_EQ(preset_box_anchor({0.5, 10}), QPointF(858.5, 52));
}

// One knob position feeds two values. Up to 0.01 the repeat is fixed at 0.2 and the delay is 0;
// above that the repeat is 0 and the delay is the position itself, unscaled.
TEST(WindowBindings, DualKnobSplitsAtTheRepeatZone) {
    struct Case {
        float x;
        float repeat;
        float delay;
    };
    const Case cases[] = {
        {0.0f, 0.2f, 0.0f},       {0.005f, 0.2f, 0.0f},
        {0.01f, 0.2f, 0.0f},  // the float nearest 0.01 lies below it: still the repeat zone
        {0.0101f, 0.0f, 0.0101f}, {0.5f, 0.0f, 0.5f},
        {1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(dual_repeat(c.x), c.repeat);
        EXPECT_EQ(dual_delay(c.x), c.delay);
    }
}

}  // namespace
