// Rounded boxes: where they draw themselves as a path, and the outline they draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rounded_box_rules.h"
#include "stroke_outline.h"

namespace {

TEST(RoundedBoxRulesTest, APathOnlyUnderTheSoftwareSceneGraphAtAFractionalPixelRatio) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool software;
        double ratio;
        bool path;
    } cases[] = {
        {true, 1.5, true},  {true, 1.25, true},  {true, 1.0, false},
        {true, 2.0, false}, {false, 1.5, false},  // the OpenGL scene graph draws whole corners
                                                  // itself
        {true, nan, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rounded_box_rules::path_drawn(c.software, c.ratio), c.path)
            << c.software << " " << c.ratio;
}

TEST(RoundedBoxRulesTest, OutlineFollowsTheBoxMovedInByTheInset) {
    RoundedBoxRules rules;
    // A 44 × 26 box with corners of 5, its outline half a 1-wide border in.
    const QPainterPath path = StrokeOutline::from_svg(rules.outline(44, 26, 5, 0.5));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path.boundingRect(), QRectF(0.5, 0.5, 43, 25));
    struct Case {
        QPointF at;
        bool inside;
    } cases[] = {
        {{22, 13}, true},      {{0.7, 13}, true},
        {{22, 25.3}, true},    {{1.2, 1.2}, false},  // cut off by the top left corner
        {{42.8, 24.8}, false},                       // and by the bottom right one
        {{40, 3}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path.contains(c.at), c.inside) << c.at.x() << " " << c.at.y();

    // A radius beyond half the shorter side makes a pill; an empty box has no outline.
    const QPainterPath pill = StrokeOutline::from_svg(rules.outline(30, 10, 20, 0));
    EXPECT_FALSE(pill.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(pill.contains(QPointF(1, 5)));
    EXPECT_TRUE(rules.outline(0, 10, 2, 0).isEmpty());
    EXPECT_TRUE(rules.outline(4, 4, 2, 2).isEmpty());
}

}  // namespace
