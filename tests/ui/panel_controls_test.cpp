// The panels' controls and the window: a change made on a control is stored in the window's
// property first and then reported with index 0; a change of the window's property moves the
// control; texts follow the window's values.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "quick_fixture.h"
#include "window_stand_in.h"

namespace {

using quick_fixture::items_named;

// A panel's QML type and the size it is loaded at. The case tables keep pointers to the constants
// below, which live as long as the program.
struct Host {
    const char* type;
    QSize size;
};
const Host perform{"PerformPanel", {124, 340}};
const Host oscillators{"OscillatorPanel", {464, 340}};
const Host control_osc{"ControlOscPanel", {224, 340}};
const Host filter{"FilterPanel", {236, 340}};
const Host output{"OutputPanel", {180, 340}};
const Host vca_envelope{"VcaEnvelopePanel", {750, 170}};
const Host control_envelope{"ControlEnvelopePanel", {508, 170}};

// One expected param_changed call. The index argument has no field because expect_reports requires
// it to be 0.
struct Report {
    QString id;
    float value;
};

// Loads one panel at a time and records what the window object reports. A test calls open(), works
// the control or writes a window value, then compares the window's property with the recorded
// reports.
class PanelControls : public window_stand_in::PanelFixture {
  protected:
    // Opens a panel in a fresh fixture. If one is already open, the whole fixture is torn down and
    // set up again, so no window value or report carries over between the cases of a loop. Item
    // pointers taken before the call must be looked up again.
    QQuickItem* open(const Host& host) {
        if (panel_) {
            TearDown();
            SetUp();
        }
        QQuickItem* panel = load_panel(host.type, host.size);
        // The spies are attached after the panel has loaded, so signals sent while it is being
        // built are not counted.
        changed_ = std::make_unique<QSignalSpy>(window_object_,
                                                SIGNAL(param_changed(QString, int, double)));
        toggled_ =
            std::make_unique<QSignalSpy>(window_object_, SIGNAL(param_toggled(QString, int, bool)));
        return panel;
    }
    // Also called by open() between cases. The spies go before the base class takes its part down,
    // and panel_ is cleared because open() tests it to decide whether a rebuild is needed.
    void TearDown() override {
        changed_.reset();
        toggled_.reset();
        panel_ = nullptr;
        PanelFixture::TearDown();
    }

    // Compares all reports since the last clear, in order, then clears them so that the next call
    // sees just the newer ones. The ASSERT leaves this helper alone, not the calling test: on a
    // wrong count the test goes on and the old reports stay in the spy.
    void expect_reports(const std::vector<Report>& want) {
        ASSERT_EQ(changed_->size(), static_cast<qsizetype>(want.size()));
        for (std::size_t i = 0; i < want.size(); ++i) {
            const QList<QVariant>& call = changed_->at(static_cast<qsizetype>(i));
            EXPECT_EQ(call[0].toString(), want[i].id);
            EXPECT_EQ(call[1].toInt(), 0);
            // The signal carries a double. Converting it back to float allows an exact comparison
            // with values such as 1.0f / 3.
            EXPECT_EQ(call[2].toFloat(), want[i].value) << want[i].id.toStdString();
        }
        changed_->clear();
    }

    // One entry for each param_changed call, holding id, index and value. Null until open() has
    // run.
    std::unique_ptr<QSignalSpy> changed_;
    std::unique_ptr<QSignalSpy> toggled_;
};

// Follows each knob both ways: a window write moves it, and a double click writes its reset value
// to the window and reports it.
TEST_F(PanelControls, PlainKnobsStoreTheirResetThenReportIt) {
    struct Case {
        const Host* host;
        const char* cell;
        const char* id;
        // The value a double click returns to: 0.5 in all rows but lfo_variation, which goes to 0.
        float reset;
    };
    const Case cases[] = {
        {&perform, "PitchWheelKnob", "pitch_wheel", 0.5f},
        {&perform, "TuneKnob", "tune", 0.5f},
        {&perform, "GlideKnob", "glide", 0.5f},
        {&oscillators, "Osc1LevelKnob", "osc1_level", 0.5f},
        {&oscillators, "Osc2LevelKnob", "osc2_level", 0.5f},
        {&oscillators, "ExtLevelKnob", "ext_level", 0.5f},
        {&oscillators, "NoiseKnob", "noise", 0.5f},
        {&control_osc, "ControlRateKnob", "control_rate", 0.5f},
        {&control_osc, "LfoVariationKnob", "lfo_variation", 0.0f},
        {&control_osc, "PitchModKnob", "pitch_mod", 0.5f},
        {&filter, "FilterCutoffKnob", "filter_cutoff", 0.5f},
        {&filter, "FilterResonanceKnob", "filter_resonance", 0.5f},
        {&filter, "FilterControlKnob", "filter_control", 0.5f},
        {&filter, "FilterModKnob", "filter_mod", 0.5f},
        {&filter, "KeyTrackKnob", "key_track", 0.5f},
        {&filter, "RingModKnob", "ring_mod", 0.5f},
        {&filter, "RingModLfoKnob", "ring_mod_lfo", 0.5f},
        {&output, "OutputLevelKnob", "output_level", 0.5f},
        {&vca_envelope, "VcaAttackKnob", "vca_attack", 0.5f},
        {&vca_envelope, "VcaDecayKnob", "vca_decay", 0.5f},
        {&vca_envelope, "VcaReleaseKnob", "vca_release", 0.5f},
        {&vca_envelope, "VcaLevelKnob", "vca_level", 0.5f},
        {&control_envelope, "CtrlAttackKnob", "ctrl_attack", 0.5f},
        {&control_envelope, "CtrlDecayKnob", "ctrl_decay", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        ASSERT_TRUE(open(*c.host));
        QQuickItem* k = knob(c.cell);
        ASSERT_TRUE(k);
        // 0.3 is no knob's reset value, so the double click below has to change something. This
        // write must not be reported either: expect_reports allows a single entry, the reset.
        set_window_value(c.id, 0.3);
        EXPECT_FLOAT_EQ(k->property("value").toFloat(), 0.3f);  // the window moves the knob

        double_click(k);
        EXPECT_EQ(window_value(c.id).toFloat(), c.reset);
        expect_reports({{c.id, c.reset}});
        // A single entry is expected, matching the one report; the window write of 0.3 must not
        // have added another.
        ASSERT_EQ(stored_at_call().size(), 1);
        EXPECT_EQ(stored_at_call()[0].toFloat(), c.reset);  // stored before the report
        // The knob's own write replaced its binding; later window values still move it.
        set_window_value(c.id, 0.8);
        EXPECT_FLOAT_EQ(k->property("value").toFloat(), 0.8f);

        // Checked before the flag is set, so that the later true can come from the flag alone. Its
        // property name is the id with a suffix, for example "tune_highlight".
        EXPECT_FALSE(k->property("highlighted").toBool());
        set_window_value((std::string(c.id) + "_highlight").c_str(), true);
        EXPECT_TRUE(k->property("highlighted").toBool());
    }
}

// One knob position is stored as it is in a display property and also split into two parameters,
// which are reported one after the other.
TEST_F(PanelControls, DualKnobsSplitIntoTheirTwoParameters) {
    struct Case {
        const Host* host;
        const char* cell;
        const char* display;
        float x;
        // The order matters: expect_reports compares entry by entry, and the two knobs send their
        // repeat and their other parameter in opposite orders.
        std::vector<Report> reports;
    };
    // For the sustain knob, 0.005 and 0.01 still give a repeat of 0.2, while 0.02 gives none. The
    // sustain takes the position itself in all three rows.
    const Case cases[] = {
        {&vca_envelope,
         "VcaSustainRepeatKnob",
         "vca_sustain_repeat",
         0.005f,
         {{"vca_sustain", 0.005f}, {"vca_repeat", 0.2f}}},
        {&vca_envelope,
         "VcaSustainRepeatKnob",
         "vca_sustain_repeat",
         0.01f,
         {{"vca_sustain", 0.01f}, {"vca_repeat", 0.2f}}},
        {&vca_envelope,
         "VcaSustainRepeatKnob",
         "vca_sustain_repeat",
         0.02f,
         {{"vca_sustain", 0.02f}, {"vca_repeat", 0.0f}}},
        // Repeat first, and no delay inside the repeat zone.
        {&control_envelope,
         "CtrlDelayRepeatKnob",
         "ctrl_delay_repeat",
         0.005f,
         {{"ctrl_repeat", 0.2f}, {"ctrl_delay", 0.0f}}},
        {&control_envelope,
         "CtrlDelayRepeatKnob",
         "ctrl_delay_repeat",
         0.3f,
         {{"ctrl_repeat", 0.0f}, {"ctrl_delay", 0.3f}}},
    };
    for (const Case& c : cases) {
        // The position is part of the trace because several rows use the same knob.
        SCOPED_TRACE(std::string(c.cell) + " " + std::to_string(c.x));
        ASSERT_TRUE(open(*c.host));
        QQuickItem* k = knob(c.cell);
        ASSERT_TRUE(k);
        // Calls the knob's QML function by name, with its argument wrapped in a QVariant as
        // untyped QML parameters need. The call returns false if no such function exists, which
        // ends the test here.
        ASSERT_TRUE(QMetaObject::invokeMethod(k, "apply", Q_ARG(QVariant, QVariant(c.x))));
        // The display keeps the raw position even where the parameters do not: at 0.005 the
        // control envelope's delay is reported as 0.
        EXPECT_EQ(window_value(c.display).toFloat(), c.x);
        expect_reports(c.reports);
    }
}

// The knob reads its position from the display property alone, so writing one of its two
// parameters must leave it where it was.
TEST_F(PanelControls, DualKnobsFollowTheirDisplayNotTheParameters) {
    ASSERT_TRUE(open(vca_envelope));
    QQuickItem* k = knob("VcaSustainRepeatKnob");
    set_window_value("vca_sustain", 0.9);
    // Still the position from before the write: 0.9 went to the sustain, not to the display.
    EXPECT_FLOAT_EQ(k->property("value").toFloat(), 0.45f);
    set_window_value("vca_sustain_repeat", 0.0);
    EXPECT_FLOAT_EQ(k->property("value").toFloat(), 0.0f);
    EXPECT_EQ(k->property("value_text").toString(), "0%");
    // The dot shows the sustain's flag; the repeat has none of its own here.
    set_window_value("vca_sustain_highlight", true);
    EXPECT_TRUE(k->property("highlighted").toBool());

    double_click(k);
    // The count also shows that the window writes above went unreported. The reset position 0.5
    // lies outside the repeat zone, so the repeat is 0.
    expect_reports({{"vca_sustain", 0.5f}, {"vca_repeat", 0.0f}});

    ASSERT_TRUE(open(control_envelope));
    // open() has rebuilt the fixture, so the earlier knob pointer must not be used any more.
    k = knob("CtrlDelayRepeatKnob");
    set_window_value("ctrl_delay_highlight", true);
    EXPECT_TRUE(k->property("highlighted").toBool());
    double_click(k);
    // The same reset as above, but here the repeat comes first.
    expect_reports({{"ctrl_repeat", 0.0f}, {"ctrl_delay", 0.5f}});
}

// The window stores the chosen index as an integer, while the report carries it scaled to 0..1.
TEST_F(PanelControls, SelectorsStoreTheStepAndReportItsNormalizedValue) {
    struct Case {
        const Host* host;
        const char* selector;
        int options;
        int index;
        const char* id;
        // index / (options - 1): option 4 of seven gives 4 / 6, and the last option gives 1.
        float reported;
    };
    const Case cases[] = {
        {&control_osc, "ControlSyncSelector", 3, 2, "control_sync", 1.0f},
        {&control_osc, "LfoEverySelector", 3, 0, "lfo_every", 0.0f},
        {&control_osc, "ControlWaveSelector", 7, 4, "control_wave", 4.0f / 6},
        {&filter, "FilterModeSelector", 4, 1, "filter_mode", 1.0f / 3},
        // Choosing the option already selected still stores and reports it.
        {&filter, "FilterModeSelector", 4, 0, "filter_mode", 0.0f},
        {&oscillators, "range_selector", 5, 4, "osc1_range", 1.0f},
        {&oscillators, "wave_selector", 4, 2, "osc1_wave", 2.0f / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.index));
        ASSERT_TRUE(open(*c.host));
        // Both oscillator panels contain a "wave_selector"; the ids in the table belong to the
        // first one. The second has its own test below.
        QQuickItem* selector = item(c.selector);
        ASSERT_TRUE(selector);
        const double cell = selector->width() / c.options;
        // Clicks the middle of the cell. With four options in 220 px a cell is 55 px wide, so
        // index 1 is clicked at 55 * 1.5 = 82.5.
        click(selector, {cell * (c.index + 0.5), selector->height() / 2});
        EXPECT_EQ(window_value(c.id).toInt(), c.index);
        expect_reports({{c.id, c.reported}});

        // Moves on to the next option, wrapping at the end (index 4 of 5 becomes 0), so the value
        // always differs from the clicked one. The selector must still follow the window after its
        // own click.
        set_window_value(c.id, (c.index + 1) % c.options);
        EXPECT_EQ(selector->property("selected_index").toInt(), (c.index + 1) % c.options);
        set_window_value((std::string(c.id) + "_highlight").c_str(), true);
        EXPECT_TRUE(selector->property("highlight").toBool());
    }
}

TEST_F(PanelControls, SecondDcoPanelReportsItsOwnIds) {
    ASSERT_TRUE(open(oscillators));
    QQuickItem* dco2 = item("Dco2Panel");
    // The search starts at the second panel because the two oscillator panels use the same object
    // names inside. A missing item gives null, which the ASSERT catches.
    QQuickItem* wave = items_named(dco2, "wave_selector").value(0);
    ASSERT_TRUE(wave);
    // 3.5 quarters of the width is the middle of the fourth option, index 3, which is reported as
    // 3 / 3 = 1.
    click(wave, {wave->width() / 4 * 3.5, 13});
    EXPECT_EQ(window_value("osc2_wave").toInt(), 3);
    expect_reports({{"osc2_wave", 1.0f}});

    QQuickItem* width_knob = items_named(dco2, "width_knob").value(0);
    ASSERT_TRUE(width_knob);
    // Moves the knob away from 0.5 first, so that the reset is a real change.
    set_window_value("osc2_width", 0.2);
    double_click(width_knob);
    EXPECT_EQ(window_value("osc2_width").toFloat(), 0.5f);
    expect_reports({{"osc2_width", 0.5f}});
}

TEST_F(PanelControls, SwitchesStoreTheStateThenReportIt) {
    struct Case {
        const Host* host;
        const char* control;  // the switch, or the labelled toggle holding one named "switch"
        const char* id;
        // Kept as a separate field because it can't always be built from the id: for HOLD that
        // would give "vca_hold_switch_highlight".
        const char* highlight;
    };
    const Case cases[] = {
        {&oscillators, "NoiseShSwitch", "noise_sh", "noise_sh_highlight"},
        {&output, "AntiAliasToggle", "anti_alias", "anti_alias_highlight"},
        // HOLD shows the hold time's flag; the switch parameter has none.
        {&vca_envelope, "HoldToggle", "vca_hold_switch", "vca_hold_highlight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(open(*c.host));
        QQuickItem* control = item(c.control);
        ASSERT_TRUE(control);
        // Uses the inner item named "switch" if there is one, otherwise the control itself, so
        // that plain switches and labelled toggles share the code below.
        QQuickItem* sw = items_named(control, "switch").value(0, control);
        click(sw);
        // One click turns the switch on, and the window's property must hold that state.
        EXPECT_TRUE(window_value(c.id).toBool());
        ASSERT_EQ(toggled_->size(), 1);
        EXPECT_EQ(toggled_->at(0)[0].toString(), c.id);
        EXPECT_EQ(toggled_->at(0)[1].toInt(), 0);
        EXPECT_TRUE(toggled_->at(0)[2].toBool());
        // What the window held when the report arrived: already the new state, so a listener that
        // reads the property back does not get the old one.
        ASSERT_EQ(stored_at_call().size(), 1);
        EXPECT_TRUE(stored_at_call()[0].toBool());
        EXPECT_TRUE(sw->property("on").toBool());

        // The switch must still follow the window after the click has changed it.
        set_window_value(c.id, false);
        EXPECT_FALSE(sw->property("on").toBool());
        set_window_value(c.highlight, true);
        EXPECT_TRUE(sw->property("highlight").toBool());
    }
}

// Like the plain knobs, except that the number of reports from a double click is left open: the
// last report and the last stored value have to be the reset.
TEST_F(PanelControls, ValueBarsStoreTheirResetThenReportIt) {
    struct Case {
        const Host* host;
        const char* bar;
        const char* id;
        float reset;
    };
    const Case cases[] = {
        {&oscillators, "SuperSawBar", "super_saw", 0.0f},
        {&oscillators, "SuperDetuneBar", "super_detune", 0.35f},
        {&output, "PanBar", "pan", 0.5f},
        {&output, "SpreadBar", "spread", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(open(*c.host));
        QQuickItem* bar = item(c.bar);
        ASSERT_TRUE(bar);
        // 0.8 differs from all four reset values, so the double click has to move the bar.
        set_window_value(c.id, 0.8);
        EXPECT_FLOAT_EQ(bar->property("value").toFloat(), 0.8f);
        // Leaves only the reports of the double click in the spy.
        changed_->clear();
        double_click(bar);
        EXPECT_EQ(window_value(c.id).toFloat(), c.reset);
        // back() must not be called on an empty list, so this check has to come first.
        ASSERT_FALSE(changed_->isEmpty());
        const QList<QVariant> last = changed_->back();
        EXPECT_EQ(last[0].toString(), c.id);
        EXPECT_EQ(last[2].toFloat(), c.reset);
        ASSERT_FALSE(stored_at_call().isEmpty());
        EXPECT_EQ(stored_at_call().back().toFloat(), c.reset);  // stored before the report
        set_window_value(c.id, 0.6);
        EXPECT_FLOAT_EQ(bar->property("value").toFloat(), 0.6f);
        set_window_value((std::string(c.id) + "_highlight").c_str(), true);
        EXPECT_TRUE(bar->property("highlight").toBool());
    }
}

// Jack 0 is the fixed input end of the cord; clicking one of the other three moves the far end
// there and sets the target.
TEST_F(PanelControls, PatchJacksChooseTheTargetAndMoveTheCord) {
    ASSERT_TRUE(open(output));
    const QList<QQuickItem*> jacks = items_named(panel_, "PatchJack");
    ASSERT_EQ(jacks.size(), 4);
    QQuickItem* target_mark = item("PatchCordTarget");

    click(jacks[0]);  // IN is fixed: nothing to choose
    EXPECT_EQ(changed_->size(), 0);
    EXPECT_EQ(window_value("patch_target").toInt(), 0);

    struct Case {
        int jack;
        int target;
        float reported;
        // The jack's centre within the 164 px bay: 0.62 * 164 = 101.68 for jack 2.
        double cord_x;
    };
    // Jack and target numbers differ: jack 3 stands for target 0. The report is target / 2.
    // Starting from target 0, the order 2, 1, 0 makes each click a real change.
    const Case cases[] = {{2, 2, 1.0f, 101.68}, {1, 1, 0.5f, 62.32}, {3, 0, 0.0f, 141.04}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jack);
        click(jacks[c.jack]);
        EXPECT_EQ(window_value("patch_target").toInt(), c.target);
        expect_reports({{"patch_target", c.reported}});
        // The mark is 8 px wide and centred on the jack, so its left edge lies 4 px before the
        // centre.
        EXPECT_NEAR(target_mark->x(), c.cord_x - 4, 0.01);
        // Starts at 1 because jack 0 stays selected whatever the target is; exactly one of the
        // others may be.
        for (int k = 1; k < 4; ++k) {
            EXPECT_EQ(jacks[k]->property("selected").toBool(), k == c.jack);
        }
        EXPECT_TRUE(jacks[0]->property("selected").toBool());
    }
}

TEST_F(PanelControls, TextsFollowTheWindowValues) {
    struct Case {
        const Host* host;
        const char* element;  // a knob cell (its knob's property is read) or a text
        const char* property;
        // Written in this order after the panel has loaded. Some texts need two values: the
        // division depends on both the sync and the rate.
        std::vector<std::pair<const char*, QVariant>> window;
        QString text;
    };
    // Edge cases among the rows: 12.5 % rounds up to "13%", and a control of 0.499, just under the
    // middle, keeps its minus sign as "-0 oct". A pan of 0.25 is halfway from centre to left,
    // hence "L 50". A rate of 1/7 picks the division one step above the lowest.
    const Case cases[] = {
        {&oscillators, "Osc1LevelKnob", "label", {{"patch_target", 1}}, "OSC 1 (IN)"},
        {&oscillators, "ExtLevelKnob", "label", {{"patch_target", 1}}, "EXT"},
        {&oscillators, "ExtLevelKnob", "label", {{"patch_target", 0}}, "EXT (IN)"},
        {&oscillators, "Osc2LevelKnob", "value_text", {{"osc2_level", 0.125}}, "13%"},
        {&oscillators, "SuperSawBar", "value_text", {{"super_saw", 1.0}}, "7 SAW"},
        {&control_osc, "ControlRateKnob", "value_text", {{"control_rate", 0.0}}, "0.05 Hz"},
        {&control_osc,
         "ControlRateKnob",
         "value_text",
         {{"control_sync", 1}, {"control_rate", 0.5}},
         "0.5 beats"},
        {&control_osc, "DivisionText", "text", {{"control_rate", 0.5}}, "DIV —"},
        {&control_osc,
         "DivisionText",
         "text",
         {{"control_sync", 2}, {"control_rate", 1.0 / 7}},
         "DIV 1/2"},
        {&control_osc, "PitchModKnob", "value_text", {{"pitch_mod", 0.5}}, "6 st"},
        {&filter, "FilterCutoffKnob", "value_text", {{"filter_cutoff", 0.5}}, "5015 Hz"},
        {&filter, "FilterControlKnob", "value_text", {{"filter_control", 0.499}}, "-0 oct"},
        {&output, "PanBar", "value_text", {{"pan", 0.25}}, "L 50"},
        {&output, "SpreadBar", "value_text", {{"spread", 0.25}}, "25 %"},
        {&vca_envelope, "VcaAttackKnob", "value_text", {{"vca_attack", 0.0}}, "1 ms"},
        {&control_envelope,
         "CtrlDelayRepeatKnob",
         "value_text",
         {{"ctrl_delay_repeat", 0.4}},
         "40%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.text.toStdString());
        ASSERT_TRUE(open(*c.host));
        // The panel is already open, so the text has to update through its bindings, not just
        // start out right.
        for (const auto& [name, value] : c.window)
            set_window_value(name, value);
        QQuickItem* element = item(c.element);
        ASSERT_TRUE(element);
        // For a knob cell the property is read from the inner item named "knob"; bars and texts
        // have none and are read directly.
        QQuickItem* k = items_named(element, "knob").value(0, element);
        EXPECT_EQ(k->property(c.property).toString(), c.text);
    }
}

// Both texts change from a dim colour to the same bright one, each driven by a window value: the
// switch's state for the caption, the sync mode for the division.
TEST_F(PanelControls, CaptionsLightWithTheirState) {
    ASSERT_TRUE(open(oscillators));
    QQuickItem* caption = item("caption");
    // QColor ignores the top byte of such a number, so the colour compared is opaque 8a7a3e.
    EXPECT_EQ(caption->property("color").value<QColor>(), QColor(0xff8a7a3e));
    set_window_value("noise_sh", true);
    EXPECT_EQ(caption->property("color").value<QColor>(), QColor(0xfff4c542));

    // The reopened fixture makes the caption pointer stale; from here on just the new panel's
    // items are used.
    ASSERT_TRUE(open(control_osc));
    QQuickItem* division = item("DivisionText");
    EXPECT_EQ(division->property("color").value<QColor>(), QColor(0xff6e633a));
    set_window_value("control_sync", 1);
    EXPECT_EQ(division->property("color").value<QColor>(), QColor(0xfff4c542));
}

}  // namespace
