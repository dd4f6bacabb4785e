// The Knob component driven like a user does: keys, drag, wheel, double-click, with its reports,
// ring, read-out, highlight dot and focus outline.
#include <QSignalSpy>
#include <QWheelEvent>
#include <cmath>

#include "quick_fixture.h"

namespace {

// Two knobs: "knob" has an owner that stores each report in the window value, as the window
// does; "other" has no handler, so its window value stays where the test put it.
const char* const kHost = R"(
import QtQuick
import Tarvex.Ui
Item {
    id: root
    width: 400; height: 300
    property real window_value: 0.5
    property real other_value: 0.3
    property bool window_highlight: false
    property real seen_in_handler: -1
    Knob {
        id: knob
        objectName: "knob"
        x: 20; y: 20; width: 104; height: 84; dial_size: 58
        param_id: "osc1_pitch"; label: "PITCH"; element_name: "Test"
        param_value: root.window_value
        highlighted: root.window_highlight
        onChanged: (id, v) => {
            root.seen_in_handler = knob.value
            root.window_value = v
        }
    }
    Knob {
        objectName: "other"
        x: 200; y: 20; width: 110; height: 76; dial_size: 50
        param_id: "arp_swing"; default_value: 0; element_name: "Other"
        param_value: root.other_value
    }
}
)";

// Narrows to float so that values can be compared exactly with float literals: 0.52f widened to
// double is not the double 0.52, so comparing the two unnarrowed would fail.
float f(double v) {
    return static_cast<float>(v);
}

class KnobTest : public quick_fixture::QuickFixture {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests use knob_ and other_
    // without null checks. The spies come last because they need a live sender. They name the
    // signal as text because QQuickItem has no such member to point to.
    void SetUp() override {
        QuickFixture::SetUp();
        ASSERT_NE(load(kHost), nullptr);
        knob_ = find("knob");
        other_ = find("other");
        ASSERT_NE(knob_, nullptr);
        ASSERT_NE(other_, nullptr);
        spy_ = std::make_unique<QSignalSpy>(knob_, SIGNAL(changed(QString, double)));
        other_spy_ = std::make_unique<QSignalSpy>(other_, SIGNAL(changed(QString, double)));
    }

    // Goes through the host's property, so the knob receives the value by its param_value binding,
    // as it would from the window.
    void set_window_value(double v) { root_->setProperty("window_value", v); }
    double value(QQuickItem* k) const { return k->property("value").toDouble(); }
    // Takes coordinates local to the knob: with "knob" placed at 20, 20 in the host, local 50, 40
    // becomes 70, 60.
    QPoint at(QQuickItem* k, double x, double y) const {
        return k->mapToScene(QPointF(x, y)).toPoint();
    }
    // Repeated and loaded items are found through the item tree, not as QObject children.
    QQuickItem* mark(const char* name) {
        // An item dropped with deleteLater lives on until its deferred delete is handled. Without
        // this flush a mark that was just removed could still be found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QQuickItem*> found = quick_fixture::items_named(root_.get(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Counts only the segments of "knob": the name prefix comes from its element_name "Test",
    // while the second knob uses "Other".
    int lit_segments() const {
        int lit = 0;
        for (QQuickItem* s : quick_fixture::items_named(root_.get(), "TestKnobSegment")) {
            lit += s->property("lit").toBool() ? 1 : 0;
        }
        return lit;
    }
    // Sends the event synchronously, so a report is already in the spy on return. The pixel delta
    // is left empty and the step is carried by the angle delta, where 120 is one wheel notch.
    void wheel(QQuickItem* k, QPoint angle_delta, Qt::KeyboardModifiers modifiers = {},
               bool inverted = false) {
        QPointF pos = at(k, 40, 40);
        QWheelEvent event(pos, window_->mapToGlobal(pos), QPoint(), angle_delta, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, inverted);
        QCoreApplication::sendEvent(window_.get(), &event);
    }
    // Expects exactly one report (id, value) since the last call, and clears the spy.
    void expect_report(QSignalSpy& spy, const char* id, float v) {
        // The ASSERT leaves only this helper, not the calling test, and guards the at(0) calls
        // below. When it fails the spy is not cleared, so later counts in the same test are off
        // too.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), id);
        EXPECT_EQ(f(spy.at(0).at(1).toDouble()), v);
        spy.clear();
    }

    // Borrowed from the loaded scene; never deleted here.
    QQuickItem* knob_ = nullptr;
    QQuickItem* other_ = nullptr;
    // Held by pointer because a spy needs its sender at construction, and the sender exists only
    // after SetUp has loaded the scene.
    std::unique_ptr<QSignalSpy> spy_;
    std::unique_ptr<QSignalSpy> other_spy_;
};

// An arrow steps by 0.02, or by 0.005 with Shift; Page keys step by 0.1 and ignore Shift; Control
// changes nothing. Home and End go to the limits.
TEST_F(KnobTest, KeysStepStoreAndReport) {
    knob_->forceActiveFocus();
    ASSERT_TRUE(knob_->property("has_focus").toBool());
    struct Case {
        double start;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float expected;
    };
    const Case cases[] = {
        {0.5, Qt::Key_Up, {}, 0.52f},
        {0.5, Qt::Key_Right, {}, 0.52f},
        {0.5, Qt::Key_Down, {}, 0.48f},
        {0.5, Qt::Key_Left, {}, 0.48f},
        {0.5, Qt::Key_Up, Qt::ShiftModifier, 0.505f},
        {0.5, Qt::Key_Up, Qt::ControlModifier, 0.52f},
        {0.5, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, 0.505f},
        {0.5, Qt::Key_PageUp, Qt::ShiftModifier, 0.6f},
        {0.5, Qt::Key_PageDown, {}, 0.4f},
        {0.5, Qt::Key_Home, {}, 0.0f},
        {0.5, Qt::Key_End, {}, 1.0f},
        {1.0, Qt::Key_Up, {}, 1.0f},  // reported again at the limit
        {0.0, Qt::Key_Home, {}, 0.0f},
        {0.005, Qt::Key_Up, {}, 0.025000000373f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " key " << std::hex << c.key);
        // Needed for each case, since the previous key left its result in the window value through
        // the host's handler.
        set_window_value(c.start);
        QTest::keyClick(window_.get(), c.key, c.modifiers);
        expect_report(*spy_, "osc1_pitch", c.expected);
        EXPECT_EQ(f(value(knob_)), c.expected);
        // The value was stored before the report; the owner stored it, as the window does.
        EXPECT_EQ(f(root_->property("seen_in_handler").toDouble()), c.expected);
        EXPECT_EQ(f(root_->property("window_value").toDouble()), c.expected);
    }
}

TEST_F(KnobTest, OtherKeysAreLeftAlone) {
    knob_->forceActiveFocus();
    set_window_value(0.5);
    for (Qt::Key key :
         {Qt::Key_A, Qt::Key_5, Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Delete}) {
        QTest::keyClick(window_.get(), key);
    }
    EXPECT_EQ(spy_->count(), 0);
    // 0.5 is exact in both float and double, so no narrowing is needed.
    EXPECT_EQ(value(knob_), 0.5);
}

// The id is changed after loading, so a knob that had kept its first id would report "osc1_pitch"
// here.
TEST_F(KnobTest, ReportsTheIdItHoldsAtEachKey) {
    knob_->forceActiveFocus();
    knob_->setProperty("param_id", "osc2_pitch");
    QTest::keyClick(window_.get(), Qt::Key_Up);
    expect_report(*spy_, "osc2_pitch", 0.52f);
}

TEST_F(KnobTest, ReadOutFollowsTheWindowValue) {
    knob_->forceActiveFocus();
    // 0.48 * 24 - 12 = -0.48, which rounds to zero but keeps its minus sign.
    QTest::keyClick(window_.get(), Qt::Key_Down);  // 0.48: a negative zero
    EXPECT_EQ(knob_->property("value_text").toString(), "-0 st");
    // Set from the window side, without user input: 1.0 * 24 - 12 = 12.
    set_window_value(1.0);
    EXPECT_EQ(knob_->property("value_text").toString(), "12 st");
    EXPECT_EQ(value(knob_), 1.0);
}

TEST_F(KnobTest, DragFollowsTheDominantAxisFromThePressPoint) {
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(knob_, 50, 40));
    EXPECT_TRUE(knob_->property("dragging").toBool());
    EXPECT_TRUE(knob_->property("has_focus").toBool());
    // The press alone takes the focus and starts the drag, but reports nothing until the value
    // changes.
    EXPECT_EQ(spy_->count(), 0);

    // 180 pixels cover the whole range, so 18 pixels up give 18 / 180 = 0.1, and 0.5 becomes 0.6.
    QTest::mouseMove(window_.get(), at(knob_, 50, 22));
    expect_report(*spy_, "osc1_pitch", f(18.0 / 180 + 0.5f));
    QTest::mouseMove(window_.get(), at(knob_, 59, 22));  // |dx| < |dy|: no change
    EXPECT_EQ(spy_->count(), 0);
    // 240 pixels up would give 0.5 + 1.33, which is clamped to 1. The point lies above the window;
    // the knob still gets the move because the press grabbed the mouse.
    QTest::mouseMove(window_.get(), at(knob_, 50, -200));  // beyond the top: 1, once
    expect_report(*spy_, "osc1_pitch", 1.0f);
    QTest::mouseMove(window_.get(), at(knob_, 50, -250));
    // Still clamped to 1, so there is no change to report. Keys differ: they report again at the
    // limit.
    EXPECT_EQ(spy_->count(), 0);

    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, at(knob_, 50, -250));
    EXPECT_FALSE(knob_->property("dragging").toBool());
    EXPECT_EQ(spy_->count(), 0);
    EXPECT_EQ(value(knob_), 1.0);
}

TEST_F(KnobTest, ShiftDragAndAnyButton) {
    QTest::mousePress(window_.get(), Qt::RightButton, {}, at(knob_, 50, 40));
    // QTest::mouseMove takes no modifiers, so the move with Shift held is sent through mouseEvent.
    // Shift stretches the range to 600 pixels: 18 / 600 = 0.03, giving 0.53.
    QTest::mouseEvent(QTest::MouseMove, window_.get(), Qt::NoButton, Qt::ShiftModifier,
                      at(knob_, 50, 22));
    expect_report(*spy_, "osc1_pitch", f(18.0 / 600 + 0.5f));
    // The horizontal distance dominates now. The value is worked out anew from the press point and
    // the 0.5 held there, not added to the 0.53 of the Shift move: 40 / 180 + 0.5 is about 0.722.
    QTest::mouseMove(window_.get(), at(knob_, 90, 30));  // right 40, up 10, no Shift
    expect_report(*spy_, "osc1_pitch", f(40.0 / 180 + 0.5f));
    QTest::mouseRelease(window_.get(), Qt::RightButton, {}, at(knob_, 90, 30));
}

// Uses the knob without a handler: its window value stays at 0.3 while the drag shows 0.5, so a
// restore can be told from keeping the dragged value.
TEST_F(KnobTest, CancelRestoresTheWindowValueWithoutReport) {
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(other_, 50, 40));
    QTest::mouseMove(window_.get(), at(other_, 50, 4));
    expect_report(*other_spy_, "arp_swing", f(36.0 / 180 + 0.3f));
    auto* area = other_->findChild<QQuickItem*>("pointer_area");
    ASSERT_NE(area, nullptr);
    // Stands in for the toolkit taking the mouse away in the middle of a drag.
    area->ungrabMouse();
    EXPECT_FALSE(other_->property("dragging").toBool());
    EXPECT_EQ(f(value(other_)), 0.3f);
    EXPECT_EQ(other_spy_->count(), 0);
}

// A roll away from the user lowers the value by 0.02 and a roll towards the user raises it; Shift
// makes the step 0.005. The run goes 0.5, 0.48, 0.485, 0.465, 0.47. The expected values are
// narrowed after each step, because each step starts from the stored result of the one before.
TEST_F(KnobTest, WheelStepsAgainstTheWheelsDirection) {
    wheel(knob_, {0, 120});  // rolled away from the user
    expect_report(*spy_, "osc1_pitch", 0.48f);
    wheel(knob_, {0, -120}, Qt::ShiftModifier);
    expect_report(*spy_, "osc1_pitch", f(0.48f + 0.005));
    // Natural scrolling: the same roll away from the user comes with the sign reversed.
    wheel(knob_, {0, -120}, {}, true);
    expect_report(*spy_, "osc1_pitch", f(f(0.48f + 0.005) - 0.02));
    wheel(knob_, {0, 120}, Qt::ShiftModifier, true);
    expect_report(*spy_, "osc1_pitch", f(f(f(0.48f + 0.005) - 0.02) + 0.005));
    set_window_value(0.0);
    wheel(knob_, {0, 120});
    // Already at the lower limit, yet the wheel step is still reported.
    expect_report(*spy_, "osc1_pitch", 0.0f);
    wheel(knob_, {120, 0});  // horizontal only: not handled
    EXPECT_EQ(spy_->count(), 0);
}

// "other" declares a default of 0; "knob" declares none in the host and resets to 0.5. Each
// double-click gives exactly one report, although it contains two presses.
TEST_F(KnobTest, DoubleClickResetsAndReportsItsDefault) {
    root_->setProperty("other_value", 0.0);
    QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, at(other_, 50, 40));
    expect_report(*other_spy_, "arp_swing", 0.0f);  // reported also when already there

    set_window_value(0.8);
    QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, at(knob_, 50, 40));
    expect_report(*spy_, "osc1_pitch", 0.5f);
}

TEST_F(KnobTest, DragAfterDoubleClickStartsFromTheReset) {
    set_window_value(0.8);
    const QPoint p = at(knob_, 50, 40);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, p);
    // QTest moves its clock on after a release so that separate clicks do not pair. Taking that
    // back makes the next press the second half of a double-click with the button still held,
    // which mouseDClick cannot do because it also releases.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;  // the next press pairs up
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, p);
    expect_report(*spy_, "osc1_pitch", 0.5f);
    QTest::mouseMove(window_.get(), at(knob_, 50, 39));
    // One pixel up from the reset value 0.5, not from the 0.8 held before the double-click.
    expect_report(*spy_, "osc1_pitch", f(1.0 / 180 + 0.5f));
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, at(knob_, 50, 39));
}

TEST_F(KnobTest, RingLightsUpToTheKnobValue) {
    ASSERT_EQ(quick_fixture::items_named(root_.get(), "TestKnobSegment").size(), 64);
    struct Case {
        double v;
        int lit;
    };
    // Whole 64ths are lit: 0.99 * 64 = 63.36 shows 63. Zero still lights one segment, and values
    // outside the range light as many as the nearer limit.
    for (Case c : {Case{0.0, 1}, Case{0.25, 16}, Case{0.5, 32}, Case{0.99, 63}, Case{1.0, 64},
                   Case{1.5, 64}, Case{-0.5, 1}}) {
        SCOPED_TRACE(c.v);
        set_window_value(c.v);
        EXPECT_EQ(lit_segments(), c.lit);
    }
    // A value from outside the range is shown clamped but kept.
    EXPECT_EQ(value(knob_), -0.5);
    knob_->forceActiveFocus();
    // End starts from the out-of-range -0.5 left by the last case and still lands on 1, with the
    // pointer at its end angle.
    QTest::keyClick(window_.get(), Qt::Key_End);
    EXPECT_EQ(lit_segments(), 64);
    EXPECT_EQ(knob_->property("pointer_angle").toDouble(), 135.0);
}

TEST_F(KnobTest, HighlightDotAndFocusOutlineComeAndGo) {
    EXPECT_EQ(mark("TestKnobHighlight"), nullptr);
    EXPECT_EQ(mark("TestKnobFocusMark"), nullptr);
    root_->setProperty("window_highlight", true);
    QQuickItem* dot = mark("TestKnobHighlight");
    ASSERT_NE(dot, nullptr);
    // A 4 x 4 dot whose left edge is 12 in from the knob's right edge: 104 - 12 = 92.
    EXPECT_EQ(quick_fixture::rect_in(dot, knob_), QRectF(104 - 12, 11, 4, 4));
    root_->setProperty("window_highlight", false);
    EXPECT_EQ(mark("TestKnobHighlight"), nullptr);

    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at(knob_, 10, 10));
    QQuickItem* outline = mark("TestKnobFocusMark");
    ASSERT_NE(outline, nullptr);
    // The outline stands 3 outside the knob on each side: 104 + 6 = 110 wide and 84 + 6 = 90 high.
    EXPECT_EQ(quick_fixture::rect_in(outline, knob_), QRectF(-3, -3, 110, 90));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at(other_, 10, 10));
    EXPECT_EQ(mark("TestKnobFocusMark"), nullptr);
    EXPECT_NE(mark("OtherKnobFocusMark"), nullptr);
    // The arrows now act on the knob that took the focus.
    QTest::keyClick(window_.get(), Qt::Key_Up);
    // Also shows that the click which gave "knob" the focus reported nothing, as the spy has not
    // been cleared since.
    EXPECT_EQ(spy_->count(), 0);
    expect_report(*other_spy_, "arp_swing", f(0.3f + 0.02));
}

}  // namespace
