// The logo's monogram: the outline of a round-capped stroke, and the monogram filled with its
// metal gradient, light at its upper left and dark towards its lower right.
#include "quick_fixture.h"
#include "stroke_outline.h"

namespace {

TEST(StrokeOutlineTest, CoversTheStrokeWithRoundEnds) {
    StrokeOutline outline;
    QPainterPath area =
        StrokeOutline::from_svg(outline.round_stroke("M 0 0 L 10 0 Q 15 0 15 5", 4));
    ASSERT_FALSE(area.isEmpty());
    area.setFillRule(Qt::WindingFill);
    struct Case {
        QPointF at;
        bool inside;
    } cases[] = {
        {{5, 1.9}, true},     {{5, 2.1}, false},    // 2 either side of the line
        {{-1.9, 0}, true},    {{-1.4, 1.4}, true},  // the round cap at the start
        {{-1.9, 1.9}, false},                       // beyond it, a square cap would reach
        {{14, 2}, true},      {{15, 6.9}, true},    // along the curve and its end's cap
        {{15, 7.1}, false},   {{7, -2.1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(area.contains(c.at), c.inside) << c.at.x() << " " << c.at.y();
}

TEST(StrokeOutlineTest, UnreadablePathsGiveNoOutline) {
    StrokeOutline outline;
    for (const char* path : {"", "M 0", "M 0 0 A 1 1 0 0 1 2 2", "M 0 0 L x 1", "m 0 0 l 1 1"})
        EXPECT_TRUE(outline.round_stroke(path, 5).isEmpty()) << path;
    EXPECT_TRUE(outline.round_stroke("M 0 0 L 1 1", 0).isEmpty());
    // What it writes, it reads back the same.
    const QString svg = outline.round_stroke("M 0 0 L 10 0", 2);
    EXPECT_EQ(StrokeOutline::to_svg(StrokeOutline::from_svg(svg)), svg);
}

class LogoMarkTest : public quick_fixture::QuickFixture {};

// Pixels well inside the monogram's 5-wide strokes (in the 34 x 34 mark), against the colour of
// the 135-degree gradient at their place, t = (x + y) / 128 in the 64 x 64 drawing.
TEST_F(LogoMarkTest, MonogramCarriesTheMetalGradient) {
    load(R"(
        import QtQuick
        import Tarvex.Ui
        Rectangle {
            width: 60; height: 40; color: "#000000"
            LogoMark { objectName: "logo" }
        })",
         {60, 40});
    const QImage image = grab_to("logo_mark.png");
    const qreal dpr = window_->devicePixelRatio();
    struct Case {
        QPoint pixel;
        int red;  // of the gradient's colour there
    } cases[] = {
        {{12, 7}, 213},   // the bar, left of the stem (t 0.29)
        {{22, 7}, 190},   // the bar, right of the stem (t 0.45)
        {{17, 24}, 160},  // low on the stem (t 0.62)
    };
    for (const Case& c : cases) {
        const QColor got = image.pixelColor((QPointF(c.pixel) * dpr).toPoint());
        SCOPED_TRACE(testing::Message() << c.pixel.x() << ", " << c.pixel.y());
        EXPECT_NEAR(got.red(), c.red, 8);
        EXPECT_GT(got.blue(), got.red());  // the cool metal tint
    }
}

}  // namespace
