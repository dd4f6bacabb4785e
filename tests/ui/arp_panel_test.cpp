// The floating arpeggiator panel: its controls store in the window and report, it closes by its
// backdrop and "×", and each opening is a fresh panel showing the window's current values.
#include <QSignalSpy>

#include "quick_fixture.h"
#include "step_value.h"

namespace {

TEST(StepValueTest, OptionIndexToNormalizedValue) {
    StepValue s;
    EXPECT_EQ(s.normalized(0, 4), 0.0f);
    EXPECT_EQ(s.normalized(1, 4), static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(s.normalized(3, 4), 1.0f);
    EXPECT_EQ(s.normalized(2, 5), 0.5f);
    EXPECT_EQ(s.normalized(4, 5), 1.0f);
    EXPECT_EQ(s.normalized(0, 1), 0.0f);
}

// Window points of the panel's controls (the body sits at (300, 400)).
constexpr QPoint body(int x, int y) {
    // Shifts a point from body coordinates to window coordinates: the on switch at (62, 47) is
    // clicked at (362, 447).
    return {300 + x, 400 + y};
}
const QPoint kOnSwitch = body(62, 47);
const QPoint kClose = body(696, 20);
const QPoint kGateKnob = body(175, 181);
const QPoint kEmptyBody = body(600, 245);
QPoint rate_option(int i) {
    // Options are 128 px wide from x = 62, and the added 64 aims at the middle: option 2 lies at
    // body x 382, window x 682.
    return body(62 + 128 * i + 64, 84);
}
QPoint pattern_option(int i) {
    // Same scheme with 156 px options from x = 78: option 3 has its middle at body x 624.
    return body(78 + 156 * i + 78, 118);
}
QPoint octave_option(int i) {
    // Options are 37.5 px wide, so the middle is cut to a whole pixel: option 1 gives 37.5 + 18.75
    // = 56.25, hence body x 358.
    return body(302 + static_cast<int>(37.5 * i + 18.75), 47);
}

// Hosts the panel the way a window would. The full-size MouseArea is declared before the Loader
// and therefore lies under the panel, and its three counters reveal any click, press or wheel that
// gets through. The window_control item holds the focus at the start, so a panel that grabs focus
// on opening is noticed.
class ArpPanelTest : public quick_fixture::QuickFixture {
  protected:
    void SetUp() override {
        // The base set-up has to run before load, which relies on it.
        QuickFixture::SetUp();
        load(R"(
            import QtQuick
            import Tarvex.Ui
            Rectangle {
                id: host
                width: 1320; height: 780; color: "#0a0a07"
                property bool arp_panel_open: false
                property bool arp_on: false
                property bool arp_latch: false
                property int arp_octaves: 0
                property int arp_rate: 3
                property int arp_pattern: 0
                property real arp_gate: 0.2
                property real arp_swing: 0.4
                property bool arp_on_highlight: false
                property bool arp_latch_highlight: false
                property bool arp_octaves_highlight: false
                property bool arp_rate_highlight: false
                property bool arp_pattern_highlight: false
                property bool arp_gate_highlight: false
                property bool arp_swing_highlight: false
                property int beneath: 0
                property int pressed_beneath: 0
                property int wheeled_beneath: 0
                signal param_changed(string id, int index, real value)
                signal param_toggled(string id, int index, bool on)
                // A control of the window under the panel.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onClicked: host.beneath++
                    onPressed: host.pressed_beneath++
                    onWheel: host.wheeled_beneath++
                }
                Item { objectName: "window_control"; focus: true }
                Loader {
                    objectName: "ArpPanelSlot"
                    anchors.fill: parent
                    active: host.arp_panel_open
                    sourceComponent: ArpPanel { main_window: host }
                }
            })",
             {1320, 780});
        // The signature uses the C++ types of the QML parameters: string is QString and real is
        // double. The spies need root_, so they are made after load.
        changed_ =
            std::make_unique<QSignalSpy>(root_.get(), SIGNAL(param_changed(QString, int, double)));
        toggled_ =
            std::make_unique<QSignalSpy>(root_.get(), SIGNAL(param_toggled(QString, int, bool)));
    }
    // The Loader is not asynchronous, so the panel exists as soon as the property is set and tests
    // can look into it straight away.
    void open() { root_->setProperty("arp_panel_open", true); }
    QQuickItem* panel() const {
        // Null while the Loader is inactive, which is how the tests tell that the panel is closed.
        return find("ArpPanelSlot")->property("item").value<QQuickItem*>();
    }
    QQuickItem* in_panel(const char* name) const {
        // Also null when the panel has no such child. Tests rely on this to check that highlight
        // and focus marks exist only while they apply.
        return panel() ? panel()->findChild<QQuickItem*>(name) : nullptr;
    }
    QString value_text(const char* knob) const {
        // Needs an open panel and an existing knob, since neither lookup is checked.
        return in_panel(knob)->findChild<QQuickItem*>("value_text")->property("text").toString();
    }
    void click(QPoint p) { QTest::mouseClick(window_.get(), Qt::LeftButton, {}, p); }
    // The last param_changed as (id, index, value).
    std::tuple<QString, int, float> last_change() const {
        // At least one report must have been recorded, so callers assert the count first. The
        // value is narrowed from double to float to compare equal with float expectations.
        const QList<QVariant>& a = changed_->last();
        return {a.at(0).toString(), a.at(1).toInt(), a.at(2).toFloat()};
    }

    std::unique_ptr<QSignalSpy> changed_, toggled_;
};

TEST_F(ArpPanelTest, ShowsTheWindowValues) {
    // Everything is set before open(), so the panel has to pick these values up while it is being
    // created.
    root_->setProperty("arp_on", true);
    root_->setProperty("arp_rate", 2);
    root_->setProperty("arp_pattern", 3);
    root_->setProperty("arp_swing_highlight", true);
    open();
    ASSERT_NE(panel(), nullptr);
    // The panel item spans the whole window, because the area around the body serves as the
    // backdrop.
    EXPECT_DOUBLE_EQ(panel()->width(), 1320.0);
    QQuickItem* body = in_panel("ArpPanelBody");
    EXPECT_EQ(QRectF(body->x(), body->y(), body->width(), body->height()),
              QRectF(300, 400, 720, 270));
    EXPECT_TRUE(in_panel("ArpOnSwitch")->property("on").toBool());
    EXPECT_FALSE(in_panel("ArpLatchSwitch")->property("on").toBool());
    EXPECT_EQ(in_panel("ArpRateSelector")->property("selected_index").toInt(), 2);
    EXPECT_EQ(in_panel("ArpPatternSelector")->property("selected_index").toInt(), 3);
    EXPECT_DOUBLE_EQ(in_panel("ArpGateKnob")->property("value").toDouble(), 0.2);
    // Gate 0.2 reads 24% here and 0.8 reads 81% in a later test, which both fit 5 + 95 * value.
    // Swing 0.4 reads 30% and 1.0 reads 75%, which fit 75 * value.
    EXPECT_EQ(value_text("ArpGateKnob"), "24%");
    EXPECT_EQ(value_text("ArpSwingKnob"), "30%");
    EXPECT_NE(in_panel("ArpSwingKnobHighlight"), nullptr);
    EXPECT_EQ(in_panel("ArpGateKnobHighlight"), nullptr);
    // Opening moves no keyboard focus.
    EXPECT_TRUE(find("window_control")->hasActiveFocus());
    grab_to("arp_panel.png");
}

TEST_F(ArpPanelTest, ControlsStoreInTheWindowThenReport) {
    open();
    click(kOnSwitch);
    ASSERT_EQ(toggled_->count(), 1);
    EXPECT_EQ(toggled_->last().at(0).toString(), "arp_on");
    EXPECT_EQ(toggled_->last().at(1).toInt(), 0);
    EXPECT_TRUE(toggled_->last().at(2).toBool());
    EXPECT_TRUE(root_->property("arp_on").toBool());
    EXPECT_TRUE(in_panel("ArpOnSwitch")->property("on").toBool());

    struct Case {
        QPoint point;
        // Serves twice: as the id expected in the report and as the name of the host property that
        // must hold the index.
        const char* id;
        int index;
        // The report carries index / (count - 1) while the window stores the plain index: rate
        // option 2 of five is reported as 0.5 and stored as 2.
        float value;
    } cases[] = {
        {rate_option(2), "arp_rate", 2, 0.5f},        // "1/8T"
        {rate_option(4), "arp_rate", 4, 1.0f},        // "1/16T"
        {pattern_option(3), "arp_pattern", 3, 1.0f},  // "RND"
        {octave_option(0), "arp_octaves", 0, 0.0f},   // "1", already selected: reported again
        {octave_option(1), "arp_octaves", 1, static_cast<float>(1.0 / 3.0)},
    };
    for (const Case& c : cases) {
        // Clearing per case makes the count below refer to this one click.
        changed_->clear();
        click(c.point);
        ASSERT_EQ(changed_->count(), 1) << c.id << " " << c.index;
        EXPECT_EQ(last_change(), std::make_tuple(QString(c.id), 0, c.value));
        EXPECT_EQ(root_->property(c.id).toInt(), c.index);
    }
}

TEST_F(ArpPanelTest, KnobsReportAndFollowLaterWindowValues) {
    open();
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, kGateKnob);
    // Window y grows downwards, so subtracting dy drags up, which has to raise the value. The drag
    // goes in steps of 10 px, as a real one arrives in several moves.
    for (int dy = 10; dy <= 60; dy += 10)
        QTest::mouseMove(window_.get(), kGateKnob - QPoint(0, dy));
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, kGateKnob - QPoint(0, 60));
    // How many reports a drag sends is left open; only the last one is compared.
    ASSERT_GT(changed_->count(), 0);
    auto [id, index, value] = last_change();
    EXPECT_EQ(id, "arp_gate");
    EXPECT_EQ(index, 0);
    EXPECT_GT(value, 0.2f);
    EXPECT_FLOAT_EQ(root_->property("arp_gate").toFloat(), value);
    EXPECT_NE(in_panel("ArpGateKnobFocusMark"), nullptr);  // the press gave it focus

    // A preset loaded afterwards still reaches the dragged knob; no report goes back.
    changed_->clear();
    // In QML a direct assignment to a bound property removes its binding. This write shows that
    // the drag left the knob still bound to the window's value.
    root_->setProperty("arp_gate", 0.8);
    EXPECT_DOUBLE_EQ(in_panel("ArpGateKnob")->property("value").toDouble(), 0.8);
    EXPECT_EQ(value_text("ArpGateKnob"), "81%");
    root_->setProperty("arp_latch", true);
    EXPECT_TRUE(in_panel("ArpLatchSwitch")->property("on").toBool());
    EXPECT_EQ(changed_->count(), 0);
    // Nothing in this test clicks a switch, so setting arp_latch from the window must not be
    // reported as a toggle.
    EXPECT_EQ(toggled_->count(), 0);
}

// The rings follow the knobs' own values: one lit tick at 0, 32 at 0.5, all 64 at 1.
TEST_F(ArpPanelTest, RingsShowTheKnobValues) {
    open();
    // Counts the lit segments of one ring and checks on each call that the ring has all 64.
    auto lit = [&](const char* segment_name) {
        QList<QQuickItem*> segments = quick_fixture::items_named(panel(), segment_name);
        EXPECT_EQ(segments.size(), 64);
        int count = 0;
        for (QQuickItem* s : segments)
            count += s->property("lit").toBool() ? 1 : 0;
        return count;
    };
    // The counts fit 64 * value with at least one tick lit. Going from 0.5 down to 0.01 also
    // checks that ticks go dark again, and 1.0 comes last so that swing ends at 0.
    const std::pair<double, int> cases[] = {{0.0, 1}, {0.5, 32}, {0.01, 1}, {1.0, 64}};
    for (auto [value, count] : cases) {
        root_->setProperty("arp_gate", value);
        // Swing gets the mirrored value, so a gate ring that followed the wrong knob would show a
        // wrong count.
        root_->setProperty("arp_swing", 1.0 - value);
        EXPECT_EQ(lit("ArpGateKnobSegment"), count) << value;
    }
    EXPECT_EQ(lit("ArpSwingKnobSegment"), 1);  // swing was left at 0
    // The tick is two levels below its segment. Its x and y are relative to its direct parent, so
    // the expected rectangle does not depend on where the segment sits in the ring.
    QQuickItem* tick = quick_fixture::items_named(panel(), "ArpGateKnobSegment")
                           .first()
                           ->childItems()
                           .first()
                           ->childItems()
                           .first();
    EXPECT_EQ(QRectF(tick->x(), tick->y(), tick->width(), tick->height()), QRectF(24, 3, 2, 5));
}

TEST_F(ArpPanelTest, ClosesByBackdropAndCloseBoxOnly) {
    open();
    click(kEmptyBody);  // a click on the body that no control takes does nothing
    EXPECT_TRUE(root_->property("arp_panel_open").toBool());
    // Outside the body, which covers x 300 to 1020 and y 400 to 670, so the click lands on the
    // backdrop. It must close the panel without also reaching the window's MouseArea.
    click({100, 100});  // over a window control
    EXPECT_FALSE(root_->property("arp_panel_open").toBool());
    EXPECT_EQ(root_->property("beneath").toInt(), 0);
    EXPECT_EQ(panel(), nullptr);
    open();
    click(kClose);
    EXPECT_FALSE(root_->property("arp_panel_open").toBool());
    EXPECT_EQ(root_->property("beneath").toInt(), 0);
    // Closing is not a parameter change, so neither way of closing may report anything.
    EXPECT_EQ(changed_->count() + toggled_->count(), 0);
}

TEST_F(ArpPanelTest, NoPressOrWheelReachesTheKnobsBeneath) {
    open();
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        // The MouseArea beneath accepts all buttons, so a right or middle press that slipped
        // through would be counted.
        QTest::mouseClick(window_.get(), b, {}, kEmptyBody);
        QTest::mouseClick(window_.get(), b, {}, {100, 100});  // on the backdrop
    }
    // An angle delta of 120 is one notch of an ordinary wheel. The event is sent straight to the
    // window, so it has to carry both the local and the global position.
    QWheelEvent wheel(kEmptyBody, window_->mapToGlobal(kEmptyBody), QPoint(), QPoint(0, 120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window_.get(), &wheel);
    EXPECT_EQ(root_->property("pressed_beneath").toInt(), 0);
    EXPECT_EQ(root_->property("wheeled_beneath").toInt(), 0);
    EXPECT_TRUE(root_->property("arp_panel_open").toBool());  // only a left click closes
}

TEST_F(ArpPanelTest, ReopeningBuildsAFreshPanelWithCurrentValues) {
    open();
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, kGateKnob);
    QTest::mouseMove(window_.get(), kGateKnob - QPoint(0, 30));  // a drag left in progress
    ASSERT_NE(in_panel("ArpGateKnobFocusMark"), nullptr);
    // A QPointer turns null when its object is destroyed, which tells real deletion from mere
    // hiding.
    QPointer<QQuickItem> first = panel();
    root_->setProperty("arp_panel_open", false);
    // The Loader lets go of its item through deferred deletion, so the pending delete events are
    // delivered by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // Ends the drag after its panel has gone, so the simulated button is not still down when the
    // next panel opens.
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, kGateKnob - QPoint(0, 30));

    // Changes made while the panel was closed show at the next opening.
    root_->setProperty("arp_gate", 0.7);
    root_->setProperty("arp_swing", 1.0);
    root_->setProperty("arp_octaves", 3);
    open();
    EXPECT_DOUBLE_EQ(in_panel("ArpGateKnob")->property("value").toDouble(), 0.7);
    // Neither the drag nor the focus of the destroyed panel may carry over to the new one.
    EXPECT_FALSE(in_panel("ArpGateKnob")->property("dragging").toBool());
    EXPECT_EQ(in_panel("ArpGateKnobFocusMark"), nullptr);
    EXPECT_EQ(value_text("ArpSwingKnob"), "75%");
    EXPECT_EQ(in_panel("ArpOctavesSelector")->property("selected_index").toInt(), 3);
    grab_to("arp_panel_reopened.png");
}

}  // namespace
