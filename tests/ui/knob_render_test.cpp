// Renders knobs of every dial size at a few values and checks in the pixels that the lit ring
// ticks, the pointer and the rim are where the value puts them. The scene is drawn 4x so that
// the 1-pixel ticks cover whole pixels.
#include <QColor>
#include <QImage>
#include <cmath>
#include <numbers>

#include "quick_fixture.h"

namespace {

constexpr int kScale = 4;
constexpr double kValues[] = {0.0, 0.3, 0.71, 1.0};
// Lit segments at those values: 0 to floor(63 v).
constexpr int kLit[] = {1, 19, 45, 64};

struct DialCase {
    int dial;
    int width;
    int height;
};

// One cell size that the window gives each dial size.
constexpr DialCase kDials[] = {{38, 58, 64},  {40, 66, 66},  {42, 100, 68},
                               {44, 90, 70},  {48, 84, 74},  {50, 110, 76},
                               {52, 104, 78}, {54, 104, 80}, {58, 104, 84}};

constexpr int kGap = 10;

QString host_qml(const DialCase& d) {
    QString knobs;
    for (int k = 0; k < 4; ++k) {
        knobs += QString(R"(
        Knob { x: %1; y: %2; width: %3; height: %4; dial_size: %5; label: "LEVEL";
               param_id: "noise"; param_value: %6 })")
                     .arg(kGap + k * (d.width + kGap))
                     .arg(kGap)
                     .arg(d.width)
                     .arg(d.height)
                     .arg(d.dial)
                     .arg(kValues[k]);
    }
    return QString(R"(
import QtQuick
import Tarvex.Ui
Rectangle {
    color: "black"
    width: %1; height: %2
    scale: %3
    transformOrigin: Item.TopLeft
    %4
}
)")
        .arg(4 * (d.width + kGap) + kGap)
        .arg(d.height + 2 * kGap)
        .arg(kScale)
        .arg(knobs);
}

// Distance between two colours, summed over the channels.
int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

class KnobRenderTest : public quick_fixture::QuickFixture,
                       public ::testing::WithParamInterface<DialCase> {
  protected:
    // The pixel at (x, y) in logical coordinates of the unscaled scene.
    QColor pixel(const QImage& image, double x, double y) const {
        return image.pixelColor(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
    }
    // The point at `radius` from the dial centre, `degrees` clockwise from straight up.
    static QPointF polar(QPointF centre, double radius, double degrees) {
        double a = degrees * std::numbers::pi / 180.0;
        return {centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)};
    }
};

TEST_P(KnobRenderTest, LitTicksPointerAndRimFollowTheValue) {
    const DialCase d = GetParam();
    QSize size(kScale * (4 * (d.width + kGap) + kGap), kScale * (d.height + 2 * kGap));
    ASSERT_NE(load(host_qml(d), size), nullptr);
    QImage image = grab_to(QString("knob_dial_%1.png").arg(d.dial));
    ASSERT_EQ(image.size(), size);

    const QColor lit = QColor::fromRgba(0xfff4c542);
    const QColor unlit = QColor::fromRgba(0xff3a2f10);
    const QColor dim_rim = QColor::fromRgba(0xffaa892e);
    const double tick_height = d.dial >= 50 ? 5 : 3;
    const double tick_radius = d.dial / 2.0 - 3 - tick_height / 2;

    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "dial " << d.dial << " value " << kValues[k]);
        QPointF centre(kGap + k * (d.width + kGap) + d.width / 2.0, kGap + 10 + d.dial / 2.0);
        int lit_seen = 0;
        for (int i = 0; i < 64; ++i) {
            QPointF p = polar(centre, tick_radius, i / 63.0 * 270 - 135);
            QColor c = pixel(image, p.x(), p.y());
            bool looks_lit = distance(c, lit) < distance(c, unlit);
            EXPECT_EQ(looks_lit, i < kLit[k]) << "segment " << i << " " << c.name().toStdString();
            EXPECT_LT(std::min(distance(c, lit), distance(c, unlit)), 60) << "segment " << i;
            lit_seen += looks_lit ? 1 : 0;
        }
        EXPECT_EQ(lit_seen, kLit[k]);

        // The pointer bar, a third of the way out from the centre along the value's angle.
        double angle = kValues[k] * 270 - 135;
        QPointF on_pointer = polar(centre, d.dial * 0.3, angle);
        EXPECT_LT(distance(pixel(image, on_pointer.x(), on_pointer.y()), lit), 60);
        QPointF off_pointer = polar(centre, d.dial * 0.3, angle + 90);
        EXPECT_GT(distance(pixel(image, off_pointer.x(), off_pointer.y()), lit), 300);

        // The rim at the bottom of the dial, where no tick stands: dim only at 0.
        QPointF rim = polar(centre, d.dial / 2.0 - 0.75, 180);
        QColor want = kValues[k] > 0.01 ? lit : dim_rim;
        EXPECT_LT(distance(pixel(image, rim.x(), rim.y()), want), 60);
    }
}

TEST_F(KnobRenderTest, HighlightDotAndFocusOutline) {
    const QString qml = R"(
import QtQuick
import Tarvex.Ui
Rectangle {
    color: "black"
    width: 124; height: 104
    scale: 4
    transformOrigin: Item.TopLeft
    Knob {
        objectName: "knob"
        x: 10; y: 10; width: 104; height: 84; dial_size: 58
        label: "VOLUME"; param_id: "output_level"; param_value: 0.5; highlighted: true
    }
}
)";
    ASSERT_NE(load(qml, QSize(4 * 124, 4 * 104)), nullptr);
    find("knob")->forceActiveFocus();
    QImage image = grab_to("knob_marks.png");

    // The dot at (W - 12, 11, 4, 4) in the cell; the outline 2 px wide, 3 to 1 px outside it.
    EXPECT_LT(distance(pixel(image, 10 + 104 - 10, 10 + 13), QColor::fromRgba(0xffd98e2b)), 60);
    const QColor lit = QColor::fromRgba(0xfff4c542);
    EXPECT_LT(distance(pixel(image, 10 - 2, 10 + 42), lit), 60);
    EXPECT_LT(distance(pixel(image, 10 + 104 + 2, 10 + 42), lit), 60);
    EXPECT_LT(distance(pixel(image, 10 + 52, 10 + 84 + 2), lit), 60);
    EXPECT_LT(distance(pixel(image, 10 + 1, 10 + 42), Qt::black), 30);
}

INSTANTIATE_TEST_SUITE_P(Dials, KnobRenderTest, ::testing::ValuesIn(kDials),
                         [](const auto& info) { return std::to_string(info.param.dial); });

}  // namespace
