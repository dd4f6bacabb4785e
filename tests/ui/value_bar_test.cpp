// The value bar: the value under the pointer, its fill and thumb, and the bar driven by press,
// drag, cancel, wheel, double-click and keys, with its reports and marks.
#include <QSignalSpy>
#include <QWheelEvent>
#include <cmath>
#include <limits>

#include "quick_fixture.h"
#include "value_bar_rules.h"

namespace {

using quick_fixture::live_count;

using quick_fixture::items_named;
namespace vb = value_bar_rules;

TEST(ValueBarRulesTest, PointerValueIsAlwaysFiniteWithinZeroToOne) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, width;
        float expected;
    } cases[] =
        {
            {100, 200, 0.5f},    {0, 200, 0.0f},   {200, 200, 1.0f},
            {250, 200, 1.0f},     // beyond the right end
            {-30, 200, 0.0f},     // left of the bar
            {1, 3, 1.0f / 3.0f},  // the quotient is a float quotient
            {10, 0, 1.0f},        // a bar without width: right of its place
            {0, 0, 0.0f},         // 0 / 0 would be NaN
            {-10, 0, 0.0f},      {10, -5, 1.0f},   {10, nan, 1.0f},
            {nan, 200, 0.0f},    {inf, 200, 1.0f}, {-inf, 200, 0.0f},
            {50, inf, 0.0f},
        };
    for (const Case& c : cases) {
        const float v = vb::pointer_value(c.x, c.width);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(v, c.expected) << c.x << " / " << c.width;
    }
}

TEST(ValueBarRulesTest, DragReportsOnlyMovesOfAtLeastOneMillionth) {
    EXPECT_FALSE(vb::drag_value(0.5f, 100, 200).has_value());
    EXPECT_FALSE(vb::drag_value(1.0f, 260, 200).has_value());
    EXPECT_EQ(vb::drag_value(0.5f, 100.001, 200), 0.500005f);
    EXPECT_FALSE(vb::drag_value(0.5f, 100.0001, 200).has_value());
    EXPECT_EQ(vb::drag_value(0.2f, 0, 0), 0.0f);
}

TEST(ValueBarRulesTest, FillAndThumb) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        float value;
        bool bipolar;
        float fill_x, fill_width, thumb_x;
    } cases[] = {
        {0.0f, false, 0, 0, 0},
        {0.3f, false, 0, 60, 57},
        {1.0f, false, 0, 200, 190},
        {0.5f, true, 100, 0, 95},     // PAN centred: no fill
        {0.25f, true, 50, 50, 47.5},  // L 50: from W / 4 to W / 2
        {1.0f, true, 100, 100, 190},  // R 100: from W / 2 to W
        {1.5f, false, 0, 200, 190},   // drawn clamped
        {1.5f, true, 100, 100, 190},
        {-0.5f, true, 0, 100, 0},
        {static_cast<float>(nan), true, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.bipolar ? " bipolar" : ""));
        EXPECT_FLOAT_EQ(vb::fill_x(c.value, 200, c.bipolar), c.fill_x);
        EXPECT_FLOAT_EQ(vb::fill_width(c.value, 200, c.bipolar), c.fill_width);
        EXPECT_FLOAT_EQ(vb::thumb_x(c.value, 200), c.thumb_x);
    }
}

// Two bars 200 wide: "pan" is bipolar and its owner stores each report, as the window does;
// "detune" has no handler, so its window value stays where the test put it.
const char* const kHost = R"(
import QtQuick
import Tarvex.Ui
Item {
    id: root
    width: 400; height: 300
    property real pan: 0.5
    property real detune: 0.5
    property bool flag: false
    MiniBar {
        objectName: "pan"
        x: 20; y: 20; width: 200
        label: "PAN"; param_id: "pan"; bipolar: true; default_value: 0.5
        param_value: root.pan
        value_text: "P " + root.pan.toFixed(2)
        highlight: root.flag
        onChanged: (id, v) => root.pan = v
    }
    MiniBar {
        objectName: "detune"
        x: 20; y: 100; width: 200
        label: "DETUNE"; param_id: "super_detune"; default_value: 0.35
        param_value: root.detune
    }
}
)";

class ValueBarTest : public quick_fixture::QuickFixture {
  protected:
    void SetUp() override {
        QuickFixture::SetUp();
        ASSERT_NE(load(kHost), nullptr);
        pan_ = find("pan");
        detune_ = find("detune");
        ASSERT_NE(pan_, nullptr);
        ASSERT_NE(detune_, nullptr);
        pan_spy_ = std::make_unique<QSignalSpy>(pan_, SIGNAL(changed(QString, double)));
        detune_spy_ = std::make_unique<QSignalSpy>(detune_, SIGNAL(changed(QString, double)));
    }
    QPoint at(QQuickItem* bar, double x, double y = 20) const {
        return bar->mapToScene(QPointF(x, y)).toPoint();
    }
    float value(QQuickItem* bar) const {
        return static_cast<float>(bar->property("value").toDouble());
    }
    void wheel(QQuickItem* bar, int delta_y, Qt::KeyboardModifiers modifiers = {},
               bool inverted = false) {
        QPointF pos = at(bar, 100);
        QWheelEvent event(pos, window_->mapToGlobal(pos), QPoint(), QPoint(0, delta_y),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, inverted);
        QCoreApplication::sendEvent(window_.get(), &event);
    }
    // Expects exactly one report (id, v) since the last call, and clears the spy.
    void expect_report(QSignalSpy& spy, const char* id, float v) {
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), id);
        EXPECT_EQ(static_cast<float>(spy.at(0).at(1).toDouble()), v);
        spy.clear();
    }

    QQuickItem* pan_ = nullptr;
    QQuickItem* detune_ = nullptr;
    std::unique_ptr<QSignalSpy> pan_spy_;
    std::unique_ptr<QSignalSpy> detune_spy_;
};

TEST_F(ValueBarTest, PressJumpsDragFollowsAcrossAndBeyondTheBar) {
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(detune_, 100));
    expect_report(*detune_spy_, "super_detune", 0.5f);
    EXPECT_TRUE(detune_->property("dragging").toBool());
    EXPECT_TRUE(detune_->property("has_focus").toBool());
    EXPECT_EQ(live_count(detune_, "MiniBarFocusMark"), 1);
    auto* area = detune_->findChild<QQuickItem*>("pointer_area");
    EXPECT_EQ(area->cursor().shape(), Qt::ClosedHandCursor);

    QTest::mouseMove(window_.get(), at(detune_, 40));
    expect_report(*detune_spy_, "super_detune", 0.2f);
    QTest::mouseMove(window_.get(), at(detune_, 150, 60));  // off the bar vertically: x counts
    expect_report(*detune_spy_, "super_detune", 0.75f);
    QTest::mouseMove(window_.get(), at(detune_, 250));  // beyond the right end: 1, once
    expect_report(*detune_spy_, "super_detune", 1.0f);
    QTest::mouseMove(window_.get(), at(detune_, 260));
    EXPECT_EQ(detune_spy_->count(), 0);
    QTest::mouseMove(window_.get(), at(detune_, -40));  // beyond the left end
    expect_report(*detune_spy_, "super_detune", 0.0f);

    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, at(detune_, -40));
    EXPECT_FALSE(detune_->property("dragging").toBool());
    EXPECT_EQ(area->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(detune_spy_->count(), 0);
    EXPECT_EQ(value(detune_), 0.0f);
    // The focus outline stays while the bar keeps focus.
    EXPECT_EQ(live_count(detune_, "MiniBarFocusMark"), 1);
}

TEST_F(ValueBarTest, CancelledDragReturnsToTheWindowValueWithoutReport) {
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(detune_, 20));
    QTest::mouseMove(window_.get(), at(detune_, 180));
    EXPECT_EQ(detune_spy_->count(), 2);
    detune_spy_->clear();
    detune_->findChild<QQuickItem*>("pointer_area")->ungrabMouse();
    EXPECT_FALSE(detune_->property("dragging").toBool());
    EXPECT_EQ(value(detune_), 0.5f);
    EXPECT_EQ(detune_spy_->count(), 0);
}

TEST_F(ValueBarTest, OwnerStoresReportsAndOutsideValuesStillArrive) {
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at(pan_, 50));
    expect_report(*pan_spy_, "pan", 0.25f);
    EXPECT_EQ(root_->property("pan").toFloat(), 0.25f);
    EXPECT_EQ(pan_->findChild<QQuickItem*>("readout")->property("text").toString(), "P 0.25");
    // The bar's own write replaced the binding of `value`; the tracker still brings the window's
    // later values in, without a report.
    root_->setProperty("pan", 0.9);
    EXPECT_EQ(value(pan_), 0.9f);
    EXPECT_EQ(pan_spy_->count(), 0);
    // The user's value stays while the window value does not change.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at(detune_, 60));
    detune_spy_->clear();
    root_->setProperty("detune", 0.5);
    EXPECT_EQ(value(detune_), 0.3f);
}

TEST_F(ValueBarTest, WheelStepsAndReportsAtTheEndsToo) {
    struct Case {
        double start;
        int delta;
        Qt::KeyboardModifiers modifiers;
        bool inverted;
        float expected;
    } cases[] = {
        {0.0, 120, {}, false, 0.0f},  // positive delta lowers; at 0 it reports 0 again
        {0.5, -120, {}, false, 0.52f},
        {0.5, -120, Qt::ShiftModifier, false, 0.505f},
        {0.5, 15, {}, false, 0.48f},  // the sign counts, not the size
        {1.0, -120, {}, false, 1.0f},
        // Natural scrolling reverses the sign; the wheel's direction decides.
        {0.5, -120, {}, true, 0.48f},
        {0.5, 120, {}, true, 0.52f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.start << " delta " << c.delta << " inverted " << c.inverted);
        root_->setProperty("pan", c.start);
        wheel(pan_, c.delta, c.modifiers, c.inverted);
        expect_report(*pan_spy_, "pan", c.expected);
    }
    wheel(pan_, 0);  // no vertical delta: not handled
    EXPECT_EQ(pan_spy_->count(), 0);
}

TEST_F(ValueBarTest, DoubleClickResetsToTheDefault) {
    QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, at(detune_, 180));
    ASSERT_GE(detune_spy_->count(), 1);
    const QList<QVariant> last = detune_spy_->takeLast();
    EXPECT_EQ(last.at(0).toString(), "super_detune");
    EXPECT_EQ(static_cast<float>(last.at(1).toDouble()), 0.35f);
    EXPECT_EQ(value(detune_), 0.35f);
}

// The pointer that double-clicked seldom stands quite still until the button is up: a move
// before the release must not take the reset back.
TEST_F(ValueBarTest, DoubleClickResetSurvivesAMoveBeforeTheRelease) {
    const QPoint p = at(detune_, 180);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, p);
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;  // the next press pairs up
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, p);
    ASSERT_EQ(value(detune_), 0.35f);
    detune_spy_->clear();
    QTest::mouseMove(window_.get(), p + QPoint(1, 0));
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, p + QPoint(1, 0));
    EXPECT_EQ(detune_spy_->count(), 0);
    EXPECT_EQ(value(detune_), 0.35f);
    EXPECT_FALSE(detune_->property("dragging").toBool());
}

TEST_F(ValueBarTest, KeysStepLikeAKnob) {
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at(pan_, 100));  // gives focus
    ASSERT_TRUE(pan_->property("has_focus").toBool());
    pan_spy_->clear();
    struct Case {
        double start;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float expected;
    } cases[] = {
        {0.5, Qt::Key_Up, {}, 0.52f},
        {0.5, Qt::Key_Left, {}, 0.48f},
        {0.5, Qt::Key_Right, Qt::ShiftModifier, 0.505f},
        {0.5, Qt::Key_PageDown, {}, 0.4f},
        {0.5, Qt::Key_End, {}, 1.0f},
        {1.0, Qt::Key_Up, {}, 1.0f},  // reported again at the end
        {0.5, Qt::Key_Home, {}, 0.0f},
        {0.0, Qt::Key_Down, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " key " << std::hex << c.key);
        root_->setProperty("pan", c.start);
        QTest::keyClick(window_.get(), c.key, c.modifiers);
        expect_report(*pan_spy_, "pan", c.expected);
        EXPECT_EQ(value(pan_), c.expected);
    }
    root_->setProperty("pan", 0.5);
    pan_->setProperty("param_id", "spread");  // the id is read at each key
    QTest::keyClick(window_.get(), Qt::Key_Up);
    expect_report(*pan_spy_, "spread", 0.52f);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_A, Qt::Key_Return})
        QTest::keyClick(window_.get(), key);
    EXPECT_EQ(pan_spy_->count(), 0);
}

TEST_F(ValueBarTest, CentreMarkAndHighlightDot) {
    EXPECT_EQ(live_count(pan_, "MiniBarCentreMark"), 1);
    EXPECT_EQ(live_count(detune_, "MiniBarCentreMark"), 0);
    EXPECT_EQ(live_count(pan_, "MiniBarHighlight"), 0);
    root_->setProperty("flag", true);
    EXPECT_EQ(live_count(pan_, "MiniBarHighlight"), 1);
    root_->setProperty("flag", false);
    EXPECT_EQ(live_count(pan_, "MiniBarHighlight"), 0);
    pan_->setProperty("bipolar", false);
    EXPECT_EQ(live_count(pan_, "MiniBarCentreMark"), 0);
}

}  // namespace
