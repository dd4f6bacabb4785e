// The header and the keyboard row against a stand-in window: each click raises the window's
// callback, and what they show follows the window's values.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "quick_fixture.h"
#include "window_stand_in.h"

namespace {

using quick_fixture::items_named;

class HeaderRowTest : public window_stand_in::PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        ASSERT_TRUE(load_panel("HeaderRow", {1268, 66}));
    }
};

TEST_F(HeaderRowTest, EachButtonRaisesItsWindowCallback) {
    struct Case {
        const char* button;
        const char* signal;
    };
    // SIGNAL() yields plain text, so signals with different names can sit in one table beside
    // their buttons.
    const Case cases[] = {
        {"PresetPrevButton", SIGNAL(previous_preset_clicked())},
        {"PresetNextButton", SIGNAL(next_preset_clicked())},
        {"PresetNameButton", SIGNAL(preset_browser_clicked())},
        {"UndoButton", SIGNAL(undo_clicked())},
        {"RedoButton", SIGNAL(redo_clicked())},
    };
    // A QSignalSpy cannot be copied or moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Case& c : cases)
        spies.push_back(std::make_unique<QSignalSpy>(window_object_, c.signal));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].button);
        click(item(cases[i].button));
        // Every spy is checked after each click, not just the expected one. With i = 3,
        // undo_clicked must hold one entry and the other four none, which catches buttons wired to
        // the wrong callback.
        for (std::size_t k = 0; k < spies.size(); ++k) {
            EXPECT_EQ(spies[k]->size(), k == i ? 1 : 0);
        }
        // Emptied so that the next click is counted from zero again.
        for (auto& spy : spies)
            spy->clear();
    }
}

TEST_F(HeaderRowTest, AbButtonAsksForTheOtherSlotAndShowsTheWindowsSlot) {
    QSignalSpy ab(window_object_, SIGNAL(ab_clicked(QString)));
    QQuickItem* button = item("AbButton");
    EXPECT_EQ(button->property("text").toString(), "A");
    click(button);
    ASSERT_EQ(ab.size(), 1);
    // The argument is the slot asked for, not the one on show: a button reading "A" asks for "B".
    EXPECT_EQ(ab[0][0].toString(), "B");

    // The test answers for the window here. The button takes its text and its light from ab_slot,
    // and the next click asks for "A" again.
    set_window_value("ab_slot", "B");
    EXPECT_EQ(button->property("text").toString(), "B");
    EXPECT_TRUE(button->property("on").toBool());
    click(button);
    ASSERT_EQ(ab.size(), 2);
    EXPECT_EQ(ab[1][0].toString(), "A");
}

TEST_F(HeaderRowTest, BypassReportsClicksAndFollowsTheWindow) {
    QSignalSpy bypass(window_object_, SIGNAL(bypass_clicked(bool)));
    QQuickItem* button = item("BypassButton");
    click(button);
    ASSERT_EQ(bypass.size(), 1);
    EXPECT_TRUE(bypass[0][0].toBool());

    // Setting false first makes the next line a real change, whatever the click left in bypass.
    // Setting a value that is already there might notify nobody.
    set_window_value("bypass", false);
    set_window_value("bypass", true);  // host automation: the LED follows, nothing is raised
    EXPECT_TRUE(button->property("on").toBool());
    EXPECT_EQ(bypass.size(), 1);
}

TEST_F(HeaderRowTest, PresetNameIsTheWindowsAndElidesOnOneLine) {
    QQuickItem* name = item("PresetName");
    EXPECT_EQ(name->property("text").toString(), "Init Moskel Zorp");
    EXPECT_FALSE(name->property("truncated").toBool());
    set_window_value("preset_name", "A preset name much too long for the box it sits in");
    EXPECT_TRUE(name->property("truncated").toBool());
    // Together with truncated this shows that the long name is cut short and not wrapped.
    EXPECT_EQ(name->property("lineCount").toInt(), 1);
}

TEST_F(HeaderRowTest, OnlyTheHoveredIconLightsUp) {
    QQuickItem* prev = item("PresetPrevButton");
    QTest::mouseMove(window_.get(), centre_of(prev));
    const QStringList buttons = {"PresetPrevButton", "PresetNextButton", "UndoButton",
                                 "RedoButton"};
    for (const QString& name : buttons) {
        SCOPED_TRACE(name.toStdString());
        // value(0) gives null for an empty list, so a button without an icon fails at the ASSERT
        // below and not by a bad index.
        QQuickItem* icon = items_named(item(name), "icon").value(0);
        ASSERT_TRUE(icon && icon->parentItem());
        const QColor colour = icon->parentItem()->property("icon_colour").value<QColor>();
        // QColor built from a number ignores the alpha byte, so both colours are opaque.
        EXPECT_EQ(colour, QColor(name == "PresetPrevButton" ? 0xfff2e9c8 : 0xffb9a96a));
    }
}

TEST_F(HeaderRowTest, SaveFieldHoldsItsSlotAndTheTitleBlockIsAtLeast60Wide) {
    QQuickItem* slot = item("PresetSaveFieldSlot");
    // The conversion gives null when the slot holds no item.
    ASSERT_TRUE(slot->property("item").value<QQuickItem*>());
    EXPECT_EQ(item("HeaderDivider2")->x(), 631);
    EXPECT_GE(item("TitleBlock")->width(), 60);
    EXPECT_EQ(item("Subtitle")->property("text").toString(), "16-VOICE POLY SYNTH · ZORP");
}

class KeyboardRowTest : public window_stand_in::PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        ASSERT_TRUE(load_panel("KeyboardRow", {1268, 118}));
    }
};

TEST_F(KeyboardRowTest, ArpClickFocusesTheButtonAndTogglesThePanel) {
    QQuickItem* arp = item("ArpButton");
    EXPECT_TRUE(items_named(arp, "IndicatorLed").isEmpty());
    click(arp);
    EXPECT_TRUE(window_value("arp_panel_open").toBool());
    // The LED item exists only while the panel is open here: the list was empty before the click
    // and holds one item now.
    EXPECT_EQ(items_named(arp, "IndicatorLed").size(), 1);
    click(arp);
    EXPECT_FALSE(window_value("arp_panel_open").toBool());
    EXPECT_FALSE(window_value("arp_on").toBool());  // the arpeggiator itself is not touched
}

TEST_F(KeyboardRowTest, SpaceAndReturnToggleTheFocusedArpButton) {
    // This click opens the panel and also gives the button the focus that the keys below rely on.
    // Space then closes the panel and Return opens it again.
    click(item("ArpButton"));
    ASSERT_TRUE(window_value("arp_panel_open").toBool());
    QTest::keyClick(window_.get(), Qt::Key_Space);
    EXPECT_FALSE(window_value("arp_panel_open").toBool());
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_TRUE(window_value("arp_panel_open").toBool());
    QTest::keyClick(window_.get(), Qt::Key_A);
    QTest::keyClick(window_.get(), Qt::Key_Left);
    EXPECT_TRUE(window_value("arp_panel_open").toBool());
}

TEST_F(KeyboardRowTest, ArpColoursShowWhetherTheArpeggiatorIsOn) {
    QQuickItem* arp = item("ArpButton");
    EXPECT_EQ(arp->property("color").value<QColor>(), QColor(0xff080805));
    set_window_value("arp_on", true);
    EXPECT_EQ(arp->property("color").value<QColor>(), QColor(0xff3a2f10));
    QTest::mouseMove(window_.get(), centre_of(arp, {4, 4}));
    QTest::mouseMove(window_.get(), centre_of(arp));
    // Hover may arrive only after further events, so this runs the event loop until the pointer
    // area reports it.
    QTRY_VERIFY(items_named(arp, "ArpButtonPointer").value(0)->property("containsMouse").toBool());
    // While the arpeggiator is on, hovering changes nothing. Once it is off, the pointer is still
    // there, so the hover colour 0f0f09 shows and not the idle 080805.
    EXPECT_EQ(arp->property("color").value<QColor>(), QColor(0xff3a2f10));
    set_window_value("arp_on", false);
    EXPECT_EQ(arp->property("color").value<QColor>(), QColor(0xff0f0f09));
}

TEST_F(KeyboardRowTest, KeysPlayThroughTheWindowAndShowItsHeldNotes) {
    QSignalSpy on(window_object_, SIGNAL(note_on(int, double)));
    QSignalSpy off(window_object_, SIGNAL(note_off(int)));
    QQuickItem* keyboard = item("Keyboard");
    const QPoint lowest_key = centre_of(keyboard, {6, 70});
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, lowest_key);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, lowest_key);
    ASSERT_EQ(on.size(), 1);
    // The point lies on the lowest key, note 36, and the release must name the same note as the
    // press.
    EXPECT_EQ(on[0][0].toInt(), 36);
    ASSERT_EQ(off.size(), 1);
    EXPECT_EQ(off[0][0].toInt(), 36);

    set_window_value("held_notes", QVariantList{40, 43});
    EXPECT_EQ(keyboard->property("held_notes").toList().size(), 2);
}

TEST_F(KeyboardRowTest, VoiceCountIsAWholeNumber) {
    EXPECT_EQ(item("VoiceCount")->property("text").toString(), "0");
    set_window_value("voice_count", 12);
    EXPECT_EQ(item("VoiceCount")->property("text").toString(), "12");
}

}  // namespace
