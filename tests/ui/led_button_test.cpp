// The LED button: flips by click and by key, follows its owner's state, hover and press colours,
// and a press that the toolkit takes away.
#include <QSignalSpy>

#include "quick_fixture.h"

namespace {

using quick_fixture::centre_of;
using quick_fixture::live_count;

using quick_fixture::items_named;

// "bypass" has an owner that stores each flip, as the window does; "ignored" has none.
const char* const kHost = R"(
import QtQuick
import Tarvex.Ui
Item {
    id: root
    width: 400; height: 300
    property bool bypass: false
    property bool asserted: false
    LedButton {
        objectName: "bypass"
        x: 20; y: 20; width: 68
        text: "BYPASS"
        active: root.bypass
        onToggled: (value) => root.bypass = value
    }
    LedButton { objectName: "ignored"; x: 20; y: 80; width: 44; text: "A"; active: root.asserted }
}
)";

// Holds one button whose owner answers and one whose owner does not, each with a spy on its flips.
// The scene is loaded anew for each test, with both buttons off.
class LedButtonTest : public quick_fixture::QuickFixture {
  protected:
    // A failed ASSERT here skips the test body, so the tests can use both buttons without null
    // checks. The spies are made last, as they need a live sender.
    void SetUp() override {
        QuickFixture::SetUp();
        ASSERT_NE(load(kHost), nullptr);
        bypass_ = find("bypass");
        ignored_ = find("ignored");
        ASSERT_NE(bypass_, nullptr);
        ASSERT_NE(ignored_, nullptr);
        bypass_spy_ = std::make_unique<QSignalSpy>(bypass_, SIGNAL(toggled(bool)));
        ignored_spy_ = std::make_unique<QSignalSpy>(ignored_, SIGNAL(toggled(bool)));
    }
    // The state the button shows, which can differ from the owner's "active" until the owner
    // answers.
    bool on(QQuickItem* b) const { return b->property("on").toBool(); }
    bool pressed(QQuickItem* b) const { return b->property("pressed").toBool(); }
    QColor fill(QQuickItem* b) const { return b->property("color").value<QColor>(); }
    QColor border(QQuickItem* b) const {
        // The border is a grouped property, an object of its own, so its colour takes a second
        // property read.
        return b->property("border").value<QObject*>()->property("color").value<QColor>();
    }
    QColor label(QQuickItem* b) const {
        return b->findChild<QQuickItem*>("label")->property("color").value<QColor>();
    }

    // Borrowed from the loaded scene; never deleted here.
    QQuickItem* bypass_ = nullptr;
    QQuickItem* ignored_ = nullptr;
    std::unique_ptr<QSignalSpy> bypass_spy_;
    std::unique_ptr<QSignalSpy> ignored_spy_;
};

TEST_F(LedButtonTest, ClickFlipsAtOnceAndReportsTheNewState) {
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    EXPECT_TRUE(pressed(bypass_));
    EXPECT_TRUE(bypass_->property("has_focus").toBool());
    EXPECT_EQ(live_count(bypass_, "LedButtonLed"), 1);
    // The press only takes the focus and shows as pressed; the flip and its report wait for the
    // release.
    EXPECT_EQ(bypass_spy_->count(), 0);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    EXPECT_FALSE(pressed(bypass_));
    ASSERT_EQ(bypass_spy_->count(), 1);
    EXPECT_TRUE(bypass_spy_->at(0).at(0).toBool());
    EXPECT_TRUE(on(bypass_));
    EXPECT_TRUE(root_->property("bypass").toBool());
    // The glow exists only while the button is on; the LED is there in the off state too.
    EXPECT_EQ(live_count(bypass_, "LedButtonGlow"), 1);

    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    ASSERT_EQ(bypass_spy_->count(), 2);
    // The second report carries false: the signal gives the state after the flip, not a mere
    // click.
    EXPECT_FALSE(bypass_spy_->at(1).at(0).toBool());
    EXPECT_FALSE(on(bypass_));
    EXPECT_EQ(live_count(bypass_, "LedButtonGlow"), 0);
}

// Right and middle buttons show the press like the left one, but their release neither flips nor
// reports.
TEST_F(LedButtonTest, OnlyALeftClickFlips) {
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(window_.get(), b, {}, centre_of(bypass_));
        EXPECT_TRUE(pressed(bypass_));  // any button shows the press
        QTest::mouseRelease(window_.get(), b, {}, centre_of(bypass_));
        EXPECT_FALSE(pressed(bypass_));
    }
    EXPECT_EQ(bypass_spy_->count(), 0);
    EXPECT_FALSE(on(bypass_));
}

TEST_F(LedButtonTest, SpaceAndReturnFlipWithAnyModifierOtherKeysPassOn) {
    // The focus goes to the scope inside the button, not to the button item itself.
    bypass_->findChild<QQuickItem*>("focus_scope")->forceActiveFocus();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> flips[] = {
        {Qt::Key_Space, {}},
        {Qt::Key_Return, {}},
        {Qt::Key_Space, Qt::ShiftModifier},
        {Qt::Key_Return, Qt::AltModifier},
        {Qt::Key_Space, Qt::ControlModifier}};
    bool expected = false;
    for (const auto& [key, modifiers] : flips) {
        QTest::keyClick(window_.get(), key, modifiers);
        expected = !expected;
        EXPECT_EQ(on(bypass_), expected);
        // takeLast removes the report it reads. A key that reported twice would leave one behind,
        // and the final count of 0 would catch it.
        EXPECT_EQ(bypass_spy_->takeLast().at(0).toBool(), expected);
    }
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Down})
        QTest::keyClick(window_.get(), key);
    EXPECT_EQ(bypass_spy_->count(), 0);
}

// Two flips in one press: Space turns the button on while the mouse is held, then the release
// completes the click and turns it off. The pressed look follows the mouse alone.
TEST_F(LedButtonTest, KeyFlipLeavesThePressedStateAlone) {
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    QTest::keyClick(window_.get(), Qt::Key_Space);
    EXPECT_TRUE(pressed(bypass_));
    EXPECT_TRUE(on(bypass_));
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    EXPECT_FALSE(pressed(bypass_));
    EXPECT_FALSE(on(bypass_));  // the click flipped it back
}

// The button keeps its own state after a click, and only a change of the owner's value overrides
// it. "ignored" has no handler, so its owner value moves only when the test sets it.
TEST_F(LedButtonTest, UnansweredFlipStaysUntilTheOwnerStateChanges) {
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(ignored_));
    EXPECT_TRUE(on(ignored_));
    EXPECT_EQ(ignored_spy_->count(), 1);
    // Asserting the value the owner already has changes nothing ...
    root_->setProperty("asserted", false);
    // The property was false already, so no change is signalled and the button keeps the user's
    // flip.
    EXPECT_TRUE(on(ignored_));
    // ... a new owner value wins, whatever the user did before.
    root_->setProperty("asserted", true);
    EXPECT_TRUE(on(ignored_));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(ignored_));
    // Button and owner now disagree again: the button is off while "asserted" is still true.
    EXPECT_FALSE(on(ignored_));
    // The detour through false is needed: "asserted" is already true, and setting it to true again
    // would change nothing.
    root_->setProperty("asserted", false);
    root_->setProperty("asserted", true);
    EXPECT_TRUE(on(ignored_));
    // Only the two clicks were reported; the three owner changes were not.
    EXPECT_EQ(ignored_spy_->count(), 2);  // owner values are not reported
}

TEST_F(LedButtonTest, CancelledPressIsNotLeftDrawnAsPressed) {
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    ASSERT_TRUE(pressed(bypass_));
    EXPECT_EQ(fill(bypass_), QColor(0x3a2f10));
    // The toolkit takes the pointer grab away mid-press.
    bypass_->findChild<QQuickItem*>("pointer_area")->ungrabMouse();
    EXPECT_FALSE(pressed(bypass_));
    EXPECT_NE(fill(bypass_), QColor(0x3a2f10));
    // This release comes after the grab was lost, so it completes no click: nothing flips and
    // nothing is reported.
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    EXPECT_EQ(bypass_spy_->count(), 0);
    EXPECT_FALSE(on(bypass_));
}

TEST_F(LedButtonTest, ColoursByPressHoverAndState) {
    // Moves the pointer to a corner clear of both buttons, so that the first colours are those
    // without hover.
    QTest::mouseMove(window_.get(), {390, 290});
    EXPECT_EQ(fill(bypass_), QColor(0x0c0c08));
    EXPECT_EQ(border(bypass_), QColor(0x3a2f10));
    EXPECT_EQ(label(bypass_), QColor(0xb9a96a));

    QTest::mouseMove(window_.get(), centre_of(bypass_));
    ASSERT_TRUE(bypass_->property("hovered").toBool());
    EXPECT_EQ(fill(bypass_), QColor(0x0f0f09));
    EXPECT_EQ(border(bypass_), QColor(0x5a4915));
    EXPECT_EQ(label(bypass_), QColor(0xf2e9c8));

    QTest::mousePress(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    // The press colour wins over the hover colour, as the pointer is still on the button.
    EXPECT_EQ(fill(bypass_), QColor(0x3a2f10));
    // This release completes the click, so the button is on for all the checks that follow.
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, centre_of(bypass_));
    // On: accent border and label whatever the hover.
    EXPECT_EQ(border(bypass_), QColor(0xd98e2b));
    EXPECT_EQ(label(bypass_), QColor(0xd98e2b));
    // The fill still follows the hover while the button is on; only border and label are fixed to
    // the accent colour.
    EXPECT_EQ(fill(bypass_), QColor(0x0f0f09));
    QTest::mouseMove(window_.get(), {390, 290});
    EXPECT_EQ(border(bypass_), QColor(0xd98e2b));
    EXPECT_EQ(label(bypass_), QColor(0xd98e2b));
    EXPECT_EQ(fill(bypass_), QColor(0x0c0c08));
    QList<QQuickItem*> glow = items_named(bypass_, "glow_fill");
    // Guards the [0] below, which would be out of range if the glow were absent.
    ASSERT_EQ(glow.size(), 1);
    EXPECT_EQ(glow[0]->property("color").value<QColor>(), QColor(0xd98e2b));
    EXPECT_DOUBLE_EQ(items_named(bypass_, "LedButtonGlow")[0]->opacity(), 0.12);
}

}  // namespace
