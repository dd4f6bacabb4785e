// The toggle switch and the two labelled toggles: flip requests by click and by key, focus and
// highlight marks, and the read-out that follows the owner's state.
#include <QSignalSpy>

#include "quick_fixture.h"
#include "switch_rules.h"

namespace {

using quick_fixture::centre_of;

using quick_fixture::items_named;

// is_flip_key receives only the key code and the text, so modifiers can matter only through the
// text they change. Either one is enough: Space with empty text passes by its code, and code 0
// with a newline passes by its text. Two spaces fail, so the text must match as a whole and not
// merely begin with a flip character.
TEST(SwitchRulesTest, SpaceAndReturnFlipWhateverTheModifiers) {
    SwitchRules rules;
    EXPECT_TRUE(rules.is_flip_key(Qt::Key_Space, " "));
    EXPECT_TRUE(rules.is_flip_key(Qt::Key_Return, "\r"));
    EXPECT_TRUE(rules.is_flip_key(Qt::Key_Enter, "\r"));
    EXPECT_TRUE(rules.is_flip_key(Qt::Key_Space, ""));  // Control held: no text
    EXPECT_TRUE(rules.is_flip_key(0, "\n"));
    EXPECT_FALSE(rules.is_flip_key(Qt::Key_Tab, "\t"));
    EXPECT_FALSE(rules.is_flip_key(Qt::Key_A, "a"));
    EXPECT_FALSE(rules.is_flip_key(Qt::Key_Escape, ""));
    EXPECT_FALSE(rules.is_flip_key(0, "  "));
}

// Two switches: "owned" has an owner that stores each request, as the window does; "ignored"
// has none, so its state never moves.
const char* const kHost = R"(
import QtQuick
import Tarvex.Ui
Item {
    id: root
    width: 400; height: 300
    property bool state_on: false
    property bool flag: false
    ToggleSwitch {
        objectName: "owned"
        x: 20; y: 20; width: 36; height: 20
        on: root.state_on
        highlight: root.flag
        onToggled: (value) => root.state_on = value
    }
    ToggleSwitch { objectName: "ignored"; x: 20; y: 80; width: 30; height: 16 }
    Rectangle { objectName: "elsewhere"; x: 200; y: 200; width: 20; height: 20
                focus: true; activeFocusOnTab: true }
}
)";

// Each test gets a new scene from kHost and new spies, so request counts start at zero and both
// switches start off. Tests drive "owned" to see the full round trip through an owner, and
// "ignored" to see the switch on its own.
class ToggleSwitchTest : public quick_fixture::QuickFixture {
  protected:
    void SetUp() override {
        QuickFixture::SetUp();
        // A fatal failure here makes the test body be skipped, so tests may use owned_ and
        // ignored_ without their own null checks. The items must be found before the spies below
        // are built on them.
        ASSERT_NE(load(kHost), nullptr);
        owned_ = find("owned");
        ignored_ = find("ignored");
        ASSERT_NE(owned_, nullptr);
        ASSERT_NE(ignored_, nullptr);
        // The signal is named as text because the static type QQuickItem has no toggled member to
        // point at; it is looked up on the real object at run time.
        owned_spy_ = std::make_unique<QSignalSpy>(owned_, SIGNAL(toggled(bool)));
        ignored_spy_ = std::make_unique<QSignalSpy>(ignored_, SIGNAL(toggled(bool)));
    }
    // Marks of the first switch.
    int marks(const char* name) const { return quick_fixture::live_count(owned_, name); }

    QQuickItem* owned_ = nullptr;
    QQuickItem* ignored_ = nullptr;
    // Held by pointer because a QSignalSpy needs its target when it is constructed, and the
    // targets exist only once SetUp has loaded the scene.
    std::unique_ptr<QSignalSpy> owned_spy_;
    std::unique_ptr<QSignalSpy> ignored_spy_;
};

// The switch reports the state it wants and the owner's handler writes it to state_on, which comes
// back through the binding of `on`. That round trip is why the first click asks for true and the
// second, now seeing `on` as true, asks for false.
TEST_F(ToggleSwitchTest, ClickFocusesThenAsksForTheOppositeState) {
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(owned_));
    ASSERT_EQ(owned_spy_->count(), 1);
    EXPECT_TRUE(owned_spy_->at(0).at(0).toBool());
    EXPECT_TRUE(owned_->property("on").toBool());  // the owner stored it
    EXPECT_TRUE(owned_->property("has_focus").toBool());
    EXPECT_EQ(marks("ToggleSwitchFocusMark"), 1);

    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(owned_));
    ASSERT_EQ(owned_spy_->count(), 2);
    EXPECT_FALSE(owned_spy_->at(1).at(0).toBool());
    EXPECT_FALSE(owned_->property("on").toBool());
}

// The request is the opposite of the current `on`, not of the last request. Nothing stores it
// here, so `on` stays false and three clicks give true, true, true.
TEST_F(ToggleSwitchTest, WithoutAnOwnerEveryClickAsksForTheSameState) {
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(ignored_));
    ASSERT_EQ(ignored_spy_->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ignored_spy_->at(i).at(0).toBool());
    EXPECT_FALSE(ignored_->property("on").toBool());
    // The thumb follows `on` and not the click, so it still stands at its off position.
    EXPECT_EQ(ignored_->property("thumb_x").toDouble(), 2.0);
}

TEST_F(ToggleSwitchTest, SpaceAndReturnFlipWithAnyModifierOtherKeysPassOn) {
    find("focus_scope")->forceActiveFocus();  // the first switch's
    ASSERT_TRUE(owned_->property("has_focus").toBool());
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } flips[] = {{Qt::Key_Space, {}},
                 {Qt::Key_Return, {}},
                 {Qt::Key_Space, Qt::ShiftModifier},
                 {Qt::Key_Return, Qt::ControlModifier},
                 {Qt::Key_Space, Qt::AltModifier}};
    // Follows the state the owner should hold after each key. Five flips from false give true,
    // false, true, false, true, so a key that is missed or counted twice shows up at its own case.
    bool expected = false;
    for (const Case& c : flips) {
        QTest::keyClick(window_.get(), c.key, c.modifiers);
        expected = !expected;
        EXPECT_EQ(owned_->property("on").toBool(), expected) << c.key;
    }
    // One request for each key press, with or without a modifier.
    EXPECT_EQ(owned_spy_->count(), 5);
    // A key flip leaves focus where it is.
    EXPECT_TRUE(owned_->property("has_focus").toBool());

    // These keys must leave the count at 5; a sixth request would mean the switch takes keys that
    // belong to others.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Up})
        QTest::keyClick(window_.get(), key);
    EXPECT_EQ(owned_spy_->count(), 5);
    QTest::keyClick(window_.get(), Qt::Key_Tab);  // passes on: focus moves to the next switch
    EXPECT_EQ(owned_spy_->count(), 5);
    EXPECT_FALSE(owned_->property("has_focus").toBool());
    EXPECT_TRUE(ignored_->property("has_focus").toBool());
    EXPECT_EQ(marks("ToggleSwitchFocusMark"), 0);
}

// For the switch 36 wide the thumb rests at x = 2 when off and at x = 22 when on. Colours are
// compared straight after each write, while positions are waited for.
TEST_F(ToggleSwitchTest, ThumbSlidesColoursSwitchAtOnce) {
    auto* thumb = owned_->findChild<QQuickItem*>("thumb");
    ASSERT_NE(thumb, nullptr);
    // Writing the property updates the bindings before setProperty returns, so the colours can be
    // read with no event processing in between.
    root_->setProperty("state_on", true);
    // The track's colours change in the same event; the thumb takes 120 ms to arrive.
    EXPECT_EQ(owned_->property("color").value<QColor>(), QColor(0xf4c542));
    // The border is a grouped property: it is read as an object first, and the colour is then read
    // from that object.
    EXPECT_EQ(owned_->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor(0xf4c542));
    EXPECT_EQ(thumb->property("color").value<QColor>(), QColor(0x060605));
    // This has to stay ahead of the waiting check below. No events have run since the write, so a
    // thumb already at 22 would mean that it jumped instead of sliding.
    EXPECT_LT(thumb->x(), 22.0);
    // The macro runs the event loop while it polls, which lets the animation advance. The limit of
    // 1000 ms leaves ample room for a slide of 120 ms, and the way back then starts from the far
    // end.
    QTRY_COMPARE_WITH_TIMEOUT(thumb->x(), 22.0, 1000);
    root_->setProperty("state_on", false);
    EXPECT_EQ(owned_->property("color").value<QColor>(), QColor(0x0c0c08));
    EXPECT_EQ(thumb->property("color").value<QColor>(), QColor(0xb9a96a));
    QTRY_COMPARE_WITH_TIMEOUT(thumb->x(), 2.0, 1000);
}

TEST_F(ToggleSwitchTest, HighlightAndFocusMarksAreIndependent) {
    root_->setProperty("flag", true);
    EXPECT_EQ(marks("ToggleSwitchHighlight"), 1);
    EXPECT_EQ(marks("ToggleSwitchFocusMark"), 0);
    // This click also flips the switch, so the highlight is shown to outlast a change of state as
    // well as a change of focus.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(owned_));
    EXPECT_EQ(marks("ToggleSwitchHighlight"), 1);
    EXPECT_EQ(marks("ToggleSwitchFocusMark"), 1);
    root_->setProperty("flag", false);
    EXPECT_EQ(marks("ToggleSwitchHighlight"), 0);
    EXPECT_EQ(marks("ToggleSwitchFocusMark"), 1);
}

// The labelled toggles pass the inner switch's request on and show the owner's state.
const char* const kToggles = R"(
import QtQuick
import Tarvex.Ui
Item {
    id: root
    width: 400; height: 300
    property bool anti_alias: false
    property bool hold: false
    property bool hold_flag: false
    AntiAliasToggle {
        objectName: "anti_alias"
        x: 10; y: 10; width: 164
        label: "ANTI-ALIAS"
        on: root.anti_alias
        onToggled: (value) => root.anti_alias = value
    }
    AntiAliasToggle { objectName: "unlabelled"; x: 10; y: 50; width: 164 }
    HoldToggle {
        objectName: "hold"
        x: 200; y: 10
        on: root.hold
        highlight: root.hold_flag
        onToggled: (value) => root.hold = value
    }
}
)";

// Unlike the fixture above, this one loads nothing in SetUp, so each test must load kToggles
// before it calls a helper.
class LabelledToggleTest : public quick_fixture::QuickFixture {
  protected:
    // The search starts at the named toggle because the toggles use the same names for their inner
    // parts, such as "switch" and "readout". A search from the root could return a part of another
    // toggle.
    QQuickItem* child(const char* toggle, const char* name) {
        QQuickItem* t = find(toggle);
        return t ? t->findChild<QQuickItem*>(name) : nullptr;
    }
    // The part must exist: the result of child is used directly, here and in colour.
    QString text(const char* toggle, const char* name) {
        return child(toggle, name)->property("text").toString();
    }
    QColor colour(const char* toggle, const char* name) {
        return child(toggle, name)->property("color").value<QColor>();
    }
};

TEST_F(LabelledToggleTest, FlipForwardsTheRequestAndTheReadOutFollows) {
    ASSERT_NE(load(kToggles), nullptr);
    QSignalSpy spy(find("anti_alias"), SIGNAL(toggled(bool)));
    EXPECT_EQ(text("anti_alias", "readout"), "OFF");
    EXPECT_EQ(colour("anti_alias", "readout"), QColor(0x6e633a));
    // The click lands on the inner switch, yet the spy listens to the outer toggle, so a count of
    // 1 proves the request was passed on exactly once.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(child("anti_alias", "switch")));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_EQ(text("anti_alias", "readout"), "ON");
    EXPECT_EQ(colour("anti_alias", "readout"), QColor(0xf4c542));

    // Keys reach the inner switch once it has focus.
    QSignalSpy hold_spy(find("hold"), SIGNAL(toggled(bool)));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(child("hold", "switch")));
    // The click has already set hold to true and given the inner switch focus. Space therefore
    // makes the second request, and it asks for false.
    QTest::keyClick(window_.get(), Qt::Key_Space);
    ASSERT_EQ(hold_spy.count(), 2);
    EXPECT_FALSE(hold_spy.at(1).at(0).toBool());
    EXPECT_EQ(text("hold", "readout"), "OFF");
}

// "unlabelled" sets neither label nor state, so its "ON" is the default label while the read-out
// says "OFF". HoldToggle brings its own label and its width of 104, since the document gives it
// neither.
TEST_F(LabelledToggleTest, DefaultsAndHighlight) {
    ASSERT_NE(load(kToggles), nullptr);
    EXPECT_EQ(text("unlabelled", "label"), "ON");
    EXPECT_EQ(text("unlabelled", "readout"), "OFF");
    EXPECT_EQ(text("hold", "label"), "HOLD");
    EXPECT_EQ(find("hold")->width(), 104.0);
    EXPECT_TRUE(items_named(find("hold"), "ToggleSwitchHighlight").isEmpty());
    root_->setProperty("hold_flag", true);
    EXPECT_EQ(items_named(find("hold"), "ToggleSwitchHighlight").size(), 1);
}

// The cells are the label, a gap of 6, the switch of 36, a gap of 6 and the read-out of 22, so
// everything but the label adds up to 70. The read-out therefore starts at w0 + 6 + 36 + 6 = w0 +
// 48.
TEST_F(LabelledToggleTest, AntiAliasRowCentresItsFixedCells) {
    ASSERT_NE(load(kToggles), nullptr);
    QQuickItem* row = find("anti_alias");
    QQuickItem* label = child("anti_alias", "label");
    // The label's width depends on the font in use, so it is measured and the other positions are
    // worked out from it.
    const double w0 = label->width();
    ASSERT_GT(w0, 20.0);
    EXPECT_EQ(row->implicitWidth(), w0 + 70);
    EXPECT_EQ(row->height(), 24.0);
    // With a label 60 wide the cells take 130 and x0 is 17. The switch then starts at 83 and the
    // read-out at 125, ending at 147, which leaves 17 on the right too.
    const double x0 = (164 - (w0 + 70)) / 2;
    using quick_fixture::rect_in;
    EXPECT_EQ(rect_in(label, row), QRectF(x0, 0, w0, 24));
    EXPECT_EQ(rect_in(child("anti_alias", "switch"), row), QRectF(x0 + w0 + 6, 0, 36, 20));
    EXPECT_EQ(rect_in(child("anti_alias", "readout"), row), QRectF(x0 + w0 + 48, 0, 22, 24));
    // Wider: the switch and read-out keep their widths, the surplus goes to both ends.
    row->setWidth(300);
    EXPECT_EQ(rect_in(child("anti_alias", "switch"), row),
              QRectF((300 - (w0 + 70)) / 2 + w0 + 6, 0, 36, 20));
    // Narrower than its cells: placed from the left edge.
    row->setWidth(50);
    // The label is wider than 20, so the cells need more than 90 and plain centring in 50 would
    // give a negative start. The row holds it at 0.
    EXPECT_EQ(rect_in(label, row).x(), 0.0);
}

}  // namespace
