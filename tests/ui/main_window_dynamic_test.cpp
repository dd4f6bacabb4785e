// The assembled window's conditional and repeated children (rings, dots, focus outlines, keys,
// save field, ARP focus outline, arpeggiator panel, preset list) and the change trackers that
// keep its controls following the window's values after the user has moved them.
#include <QSignalSpy>
#include <QWheelEvent>

#include "main_window_fixture.h"

namespace {

class WindowChildren : public main_window_fixture::MainWindowFixture {
  protected:
    QQuickItem* arp_panel() const {
        return item("ArpPanelLoader")->property("item").value<QQuickItem*>();
    }
    int key_count(const char* repeater) const { return item(repeater)->property("count").toInt(); }
};

// A fresh window holds what always exists and nothing that waits for a flag or for focus.
TEST_F(WindowChildren, AFreshWindowBuildsOnlyTheLastingChildren) {
    EXPECT_EQ(count_ending("KnobSegment"), (26 + 4) * 64);  // window knobs and DCO knobs
    EXPECT_EQ(key_count("WhiteKeys"), 29);
    EXPECT_EQ(key_count("BlackKeys"), 20);
    EXPECT_NE(item("PresetSaveFieldSlot")->property("item").value<QQuickItem*>(), nullptr);
    EXPECT_EQ(count_ending("KnobHighlight"), 0);
    EXPECT_EQ(count_ending("KnobFocusMark"), 0);
    EXPECT_EQ(item("IndicatorLed"), nullptr);
    EXPECT_EQ(arp_panel(), nullptr);
    EXPECT_EQ(item("PresetBrowserPopupSlot")->property("item").value<QQuickItem*>(), nullptr);
}

// Dots live while their flag is on; the dual knobs light on the time parameter only.
TEST_F(WindowChildren, HighlightDotsFollowTheirFlags) {
    struct Case {
        const char* flag;
        const char* dot;  // nullptr: no dot anywhere
    };
    const Case cases[] = {
        {"filter_cutoff_highlight", "FilterCutoffKnobHighlight"},
        {"vca_sustain_highlight", "VcaSustainRepeatKnobHighlight"},
        {"ctrl_delay_highlight", "CtrlDelayRepeatKnobHighlight"},
        {"vca_repeat_highlight", nullptr},
        {"ctrl_repeat_highlight", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        set(c.flag, true);
        EXPECT_EQ(count_ending("KnobHighlight"), c.dot ? 1 : 0);
        if (c.dot) {
            EXPECT_NE(item(c.dot), nullptr);
        }
        set(c.flag, false);
        EXPECT_EQ(count_ending("KnobHighlight"), 0);
    }
    // On and off again before the window settles: no dot is left behind.
    set("noise_highlight", true);
    set("noise_highlight", false);
    EXPECT_EQ(count_ending("KnobHighlight"), 0);
}

TEST_F(WindowChildren, OneFocusOutlineMovesWithKeyboardFocus) {
    click(item("FilterCutoffKnob"));
    EXPECT_EQ(count_ending("KnobFocusMark"), 1);
    ASSERT_NE(item("FilterCutoffKnobFocusMark"), nullptr);
    EXPECT_EQ(window_rect(item("FilterCutoffKnobFocusMark")), QRectF(875, 129, 110, 86));
    click(item("FilterResonanceKnob"));
    EXPECT_EQ(count_ending("KnobFocusMark"), 1);
    EXPECT_NE(item("FilterResonanceKnobFocusMark"), nullptr);
    click(item("ArpButton"));
    EXPECT_EQ(count_ending("KnobFocusMark"), 0);
}

// The ARP button takes focus (its outline appears) and opens the panel; while the panel is open
// its backdrop lies over the button, so a click there only closes the panel.
TEST_F(WindowChildren, ArpButtonOpensThePanelThatItsOwnBackdropCloses) {
    QSignalSpy toggled(qwindow(), SIGNAL(param_toggled(QString, int, bool)));
    const QPointF arp = quick_fixture::centre_of(item("ArpButton"));
    click(arp);
    EXPECT_TRUE(get("arp_panel_open").toBool());
    ASSERT_NE(item("IndicatorLed"), nullptr);
    EXPECT_EQ(window_rect(item("IndicatorLed")), QRectF(1219, 659, 70, 34));
    ASSERT_NE(arp_panel(), nullptr);
    EXPECT_EQ(window_rect(arp_panel()), QRectF(0, 0, 1320, 780));

    click(arp);  // the backdrop's click: had the button's run too, the panel would reopen
    EXPECT_FALSE(get("arp_panel_open").toBool());
    EXPECT_EQ(arp_panel(), nullptr);
    EXPECT_NE(item("IndicatorLed"), nullptr);  // the button kept its focus

    // Space and Return toggle the focused button, also while the panel is open; other keys not.
    const std::pair<Qt::Key, bool> keys[] = {
        {Qt::Key_Space, true}, {Qt::Key_A, true}, {Qt::Key_Return, false}, {Qt::Key_Space, true}};
    for (auto [k, open_after] : keys) {
        key(k);
        EXPECT_EQ(get("arp_panel_open").toBool(), open_after) << k;
    }
    click({600, 50});  // the backdrop, over the header
    EXPECT_FALSE(get("arp_panel_open").toBool());
    click(item("FilterCutoffKnob"));  // the button loses focus, its outline goes
    EXPECT_EQ(item("IndicatorLed"), nullptr);
    EXPECT_EQ(toggled.count(), 0);  // the button never switches the arpeggiator
}

// Every opening builds a new panel, with new trackers, and the closing drops it whole.
TEST_F(WindowChildren, EachOpeningIsAFreshPanelThatFollowsTheWindow) {
    set("arp_gate", 0.25);
    for (int i = 0; i < 5; ++i) {
        set("arp_panel_open", true);
        set("arp_panel_open", false);
    }
    EXPECT_EQ(count_ending("KnobSegment"), 30 * 64);
    set("arp_panel_open", true);
    QPointer<QQuickItem> first = arp_panel();
    EXPECT_EQ(count_ending("KnobSegment"), 32 * 64);
    QQuickItem* gate = item("ArpGateKnob");
    EXPECT_DOUBLE_EQ(gate->property("value").toDouble(), 0.25);

    // The user turns GATE (its own value leaves the binding); the editor's later value still
    // reaches it.
    click(gate);
    key(Qt::Key_Up);
    EXPECT_FLOAT_EQ(get("arp_gate").toFloat(), 0.27f);
    set("arp_gate", 0.6);
    EXPECT_DOUBLE_EQ(gate->property("value").toDouble(), 0.6);

    set("arp_panel_open", false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    set("arp_swing", 0.5);  // written while closed: shown by the next opening
    set("arp_panel_open", true);
    EXPECT_DOUBLE_EQ(item("ArpSwingKnob")->property("value").toDouble(), 0.5);
    EXPECT_EQ(item("ArpGateKnobFocusMark"), nullptr);
}

// The preset list's overlay is the window's last child, above the panel; the panel lies above
// the content.
TEST_F(WindowChildren, PresetListLiesAboveTheArpPanel) {
    const QList<QQuickItem*> top = root()->childItems();
    const qsizetype content = top.indexOf(item("WindowContent"));
    const qsizetype panel = top.indexOf(item("ArpPanelLoader"));
    const qsizetype overlay = top.indexOf(item("PresetBrowserOverlay"));
    EXPECT_LT(content, panel);
    EXPECT_LT(panel, overlay);

    QSignalSpy selected(qwindow(), SIGNAL(preset_selected(QString)));
    set("preset_names", QStringList{"Init Moskel Zorp", "BASS | Sub Profundo"});
    set("arp_panel_open", true);
    set("preset_browser_open", true);
    click(all("PresetBrowserRowText").value(1));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).toString(), "BASS | Sub Profundo");
    EXPECT_TRUE(get("arp_panel_open").toBool());  // the click never reached the backdrop
}

// With the arpeggiator panel or the preset list open, the wheel over their backdrop turns none
// of the knobs beneath.
TEST_F(WindowChildren, OpenOverlaysTakeTheWheel) {
    QSignalSpy changed(qwindow(), SIGNAL(param_changed(QString, int, double)));
    QQuickItem* cutoff = knob("FilterCutoffKnob");
    const QPoint at = quick_fixture::centre_of(item("FilterCutoffKnob"));
    auto wheel = [&] {
        QWheelEvent event(at, qwindow()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(qwindow(), &event);
    };
    for (const char* overlay : {"arp_panel_open", "preset_browser_open"}) {
        SCOPED_TRACE(overlay);
        set(overlay, true);
        wheel();
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FLOAT_EQ(cutoff->property("value").toFloat(), 0.2425f);
        set(overlay, false);
    }
    wheel();  // nothing open: the knob turns
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(cutoff->property("value").toFloat(), 0.2625f);
}

class WindowTrackers : public main_window_fixture::MainWindowFixture {};

// Before the editor writes anything, every window knob shows its window property.
TEST_F(WindowTrackers, KnobsStartAtTheWindowsInitialValues) {
    const QList<QQuickItem*> knobs = all("knob");
    ASSERT_EQ(knobs.size(), 26);
    for (QQuickItem* k : knobs) {
        const QByteArray name = k->parentItem()->property("value_name").toString().toUtf8();
        SCOPED_TRACE(name.constData());
        EXPECT_FLOAT_EQ(k->property("value").toFloat(), get(name.constData()).toFloat());
    }
    EXPECT_FLOAT_EQ(knob("FilterCutoffKnob")->property("value").toFloat(), 0.2425f);
    EXPECT_FLOAT_EQ(knob("OutputLevelKnob")->property("value").toFloat(), 0.72f);
}

// A control that the user moved still follows the window's later values, and following raises
// no callback.
TEST_F(WindowTrackers, ControlsFollowTheWindowAfterTheUserMovedThem) {
    QSignalSpy changed(qwindow(), SIGNAL(param_changed(QString, int, double)));
    QSignalSpy toggled(qwindow(), SIGNAL(param_toggled(QString, int, bool)));
    QSignalSpy bypassed(qwindow(), SIGNAL(bypass_toggled(bool)));

    QQuickItem* freq = knob("FilterCutoffKnob");
    click(item("FilterCutoffKnob"));
    key(Qt::Key_Up);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(get("filter_cutoff").toFloat(), 0.2625f);
    EXPECT_FLOAT_EQ(freq->property("value").toFloat(), 0.2625f);  // no jump back
    set("filter_cutoff", 0.3);                                    // a preset load
    EXPECT_FLOAT_EQ(freq->property("value").toFloat(), 0.3f);

    QQuickItem* bar = item("SuperSawBar");
    click(bar);  // the press already sets the bar
    key(Qt::Key_End);
    EXPECT_FLOAT_EQ(get("super_saw").toFloat(), 1.0f);

    QQuickItem* dco2_pitch = item("pitch_knob", 1);
    click(dco2_pitch);
    key(Qt::Key_Down);
    EXPECT_FLOAT_EQ(get("osc2_pitch").toFloat(), 0.48f);
    set("osc2_pitch", 0.1);
    EXPECT_FLOAT_EQ(dco2_pitch->property("value").toFloat(), 0.1f);
    const qsizetype user_changes = changed.count();
    set("super_saw", 0.2);
    EXPECT_FLOAT_EQ(bar->property("value").toFloat(), 0.2f);

    // The SUST / REP knob shows its display value, not the sustain parameter.
    QQuickItem* sust = knob("VcaSustainRepeatKnob");
    set("vca_sustain", 0.9);
    EXPECT_FLOAT_EQ(sust->property("value").toFloat(), 0.45f);
    set("vca_sustain_repeat", 0.9);
    EXPECT_FLOAT_EQ(sust->property("value").toFloat(), 0.9f);

    set("bypass", true);  // host automation lights BYPASS without a report
    EXPECT_TRUE(item("BypassButton")->property("on").toBool());
    set("ab_slot", "B");
    EXPECT_TRUE(item("AbButton")->property("on").toBool());

    set("preset_names", QStringList{"Init Moskel Zorp", "Mine", "Other"});
    set("preset_browser_open", true);
    click(all("PresetBrowserRowText").value(2));
    QQuickItem* overlay = item("PresetBrowserOverlay");
    EXPECT_EQ(overlay->property("selected_name").toString(), "Other");
    set("preset_name", "Mine");  // the editor's answer moves the mark again
    EXPECT_EQ(overlay->property("selected_name").toString(), "Mine");

    EXPECT_EQ(changed.count(), user_changes);
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_EQ(bypassed.count(), 0);
}

// The window's own read-outs follow the properties the editor writes: the RATE text and the
// division text with sync and rate, the level captions and the cord's far end with the patch
// target (the OUTPUT panel is 180 wide, so the bay is 164).
TEST_F(WindowTrackers, ReadOutsFollowSyncRateAndPatchTarget) {
    struct RateCase {
        int sync;
        double rate;
        const char* read_out;
        const char* division;
    };
    const RateCase rates[] = {
        {0, 0.25, "7.54 Hz", "DIV \u2014"},
        {1, 0.5, "0.5 beats", "DIV 1/8"},
        {2, 1.0, "0.167 beats", "DIV 1/16T"},
        {0, 1.0, "30 Hz", "DIV \u2014"},
    };
    for (const RateCase& c : rates) {
        SCOPED_TRACE(c.read_out);
        set("control_sync", c.sync);
        set("control_rate", c.rate);
        EXPECT_EQ(item("ControlRateKnob")->property("value_text").toString(), c.read_out);
        EXPECT_EQ(item("DivisionText")->property("text").toString(), QString::fromUtf8(c.division));
    }

    struct PatchCase {
        int target;
        const char* osc1;
        const char* osc2;
        const char* ext;
        double cord_x;
    };
    const PatchCase patches[] = {
        {1, "OSC 1 (IN)", "OSC 2", "EXT", 62.32},
        {2, "OSC 1", "OSC 2 (IN)", "EXT", 101.68},
        {0, "OSC 1", "OSC 2", "EXT (IN)", 141.04},
    };
    for (const PatchCase& c : patches) {
        SCOPED_TRACE(c.target);
        set("patch_target", c.target);
        EXPECT_EQ(item("Osc1LevelKnob")->property("label").toString(), c.osc1);
        EXPECT_EQ(item("Osc2LevelKnob")->property("label").toString(), c.osc2);
        EXPECT_EQ(item("ExtLevelKnob")->property("label").toString(), c.ext);
        EXPECT_NEAR(item("PatchCordTarget")->x(), c.cord_x - 4, 0.01);
    }
}

}  // namespace
