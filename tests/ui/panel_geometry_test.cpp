// Where the elements of each window panel sit, relative to the panel, at the design size; and a
// PNG render of each panel (<build>/tests/ui/renders).
#include <gtest/gtest.h>

#include "quick_fixture.h"
#include "window_stand_in.h"

namespace {

using quick_fixture::items_named;
using quick_fixture::rect_in;

// One expected position. Rectangles are compared within 0.01, so three decimals are enough for
// thirds such as 43.333.
struct Placed {
    const char* name;  // objectName under the panel; "name#k" is the k-th item of that name
    QRectF rect;       // relative to the panel
};

// A panel to load alone at its design size, with the elements to check in it. The type also names
// the PNG written for it.
struct PanelCase {
    const char* type;
    QSize size;
    std::vector<Placed> elements;
};

// Rectangles in the coordinates of the panel, from the window layout at 1320 x 780.
std::vector<PanelCase> panel_cases() {
    // Fractions come from sharing out spare room. PerformPanel: three 74 px knobs in a 302 px body
    // leave 80, or 26.667 per knob with half on either side, so the first starts at 30 + 13.333.
    // VcaKnobRow: six 104 px cells in 734 leave 110, or 18.333 each, so the first is at 8 + 9.167
    // = 17.167 and the next 122.333 further on. A changed element size therefore shifts its
    // neighbours' rows in this table too.
    return {
        {"PerformPanel",
         {124, 340},
         {{"title", {8, 8, 108, 14}},
          {"PerformBody", {8, 30, 108, 302}},
          {"PitchWheelKnob", {8, 43.333, 84, 74}},
          {"TuneKnob", {8, 144, 84, 74}},
          {"GlideKnob", {8, 244.667, 84, 74}}}},
        {"OscillatorPanel",
         {464, 340},
         {{"title", {8, 8, 448, 14}},
          {"OscillatorBody", {8, 30, 448, 298}},
          {"Dco1Panel", {8, 30, 448, 70}},
          {"Dco2Panel", {8, 112, 448, 70}},
          {"LevelKnobRow", {8, 194, 448, 76}},
          {"Osc1LevelKnob", {12, 194, 90, 70}},
          {"Osc2LevelKnob", {112, 194, 90, 70}},
          {"ExtLevelKnob", {212, 194, 90, 70}},
          {"NoiseKnob", {312, 194, 90, 70}},
          {"SampleHoldColumn", {412, 194, 40, 76}},
          {"SuperSawRow", {8, 282, 448, 46}},
          {"SuperSawBar", {14, 288, 209.5, 30}},
          {"SuperSawDivider", {231.5, 288, 1, 22}},
          {"SuperDetuneBar", {240.5, 288, 209.5, 30}}}},
        {"ControlOscPanel",
         {224, 340},
         {{"title", {8, 8, 208, 14}},
          {"ControlOscBody", {8, 30, 208, 302}},
          {"ControlRateKnob", {14, 30, 94, 78}},
          {"LfoVariationKnob", {116, 30, 94, 78}},
          {"ControlSyncBlock", {8, 128.333, 208, 54}},
          {"ControlSyncSelector", {8, 128.333, 208, 26}},
          {"LfoEveryRow", {8, 158.333, 208, 24}},
          {"ControlWaveSelector", {8, 200.667, 208, 28}},
          {"PitchModSection", {8, 247, 208, 85}},
          {"PitchModDivider", {8, 247, 208, 1}},
          {"PitchModKnob", {60, 254, 104, 78}}}},
        {"FilterPanel",
         {236, 340},
         {{"title", {8, 8, 220, 14}},
          {"FilterCutoffKnob", {10, 30, 104, 80}},
          {"FilterResonanceKnob", {122, 30, 104, 80}},
          {"FilterModeSelector", {8, 122.667, 220, 26}},
          {"FilterControlKnob", {11, 161.333, 66, 66}},
          {"FilterModKnob", {85, 161.333, 66, 66}},
          {"KeyTrackKnob", {159, 161.333, 66, 66}},
          {"RingModSection", {8, 240, 220, 92}},
          {"RingModTitle", {8, 247, 220, 11}},
          {"RingModKnob", {14, 264, 100, 68}},
          {"RingModLfoKnob", {122, 264, 100, 68}}}},
        {"OutputPanel",
         {180, 340},
         {{"title", {8, 8, 164, 14}},
          {"OutputBody", {8, 30, 164, 304}},
          {"OutputLevelKnob", {38, 30, 104, 84}},
          {"AntiAliasToggle", {8, 124, 164, 24}},
          {"StereoSection", {8, 158, 164, 90}},
          {"StereoTitle", {8, 165, 164, 11}},
          {"PanBar", {8, 182, 164, 30}},
          {"SpreadBar", {8, 218, 164, 30}},
          {"PatchInSection", {8, 258, 164, 76}},
          {"PatchInTitle", {8, 265, 164, 11}},
          {"PatchInChoices", {8, 282, 164, 52}},
          // Jacks and captions at 0.14, 0.38, 0.62 and 0.86 of the bay.
          {"PatchCaption#0", {8.96, 284, 44, 11}},
          {"PatchCaption#3", {127.04, 284, 44, 11}},
          {"PatchJack#0", {18.96, 297, 24, 24}},
          {"PatchJack#1", {58.32, 297, 24, 24}},
          {"PatchJack#2", {97.68, 297, 24, 24}},
          {"PatchJack#3", {137.04, 297, 24, 24}},
          {"PatchCordSource", {26.96, 313, 8, 6}},
          {"PatchCordTarget", {145.04, 313, 8, 6}}}},  // patch target 0: under EXT
        {"VcaEnvelopePanel",
         {750, 170},
         {{"title", {8, 8, 734, 14}},
          {"VcaEnvelopeBody", {8, 30, 734, 132}},
          {"VcaKnobRow", {8, 57, 734, 78}},
          {"VcaAttackKnob", {17.167, 57, 104, 78}},
          {"HoldToggle", {139.5, 57, 104, 78}},
          {"VcaDecayKnob", {261.833, 57, 104, 78}},
          {"VcaSustainRepeatKnob", {384.167, 57, 104, 78}},
          {"VcaReleaseKnob", {506.5, 57, 104, 78}},
          {"VcaLevelKnob", {628.833, 57, 104, 78}}}},
        {"ControlEnvelopePanel",
         {508, 170},
         {{"title", {8, 8, 492, 14}},
          {"ControlEnvelopeKnobRow", {8, 57, 492, 78}},
          {"CtrlAttackKnob", {28, 57, 124, 78}},
          {"CtrlDecayKnob", {192, 57, 124, 78}},
          {"CtrlDelayRepeatKnob", {356, 57, 124, 78}}}},
        {"KeyboardRow",
         {1268, 118},
         {{"KeyboardPanel", {0, 0, 1268, 118}},
          {"title", {8, 8, 1252, 14}},
          {"KeyboardLine", {8, 30, 1252, 80}},
          {"Keyboard", {8, 30, 1068, 80}},
          {"VoicesBlock", {1088, 30, 96, 80}},
          {"VoicesCaption", {1088, 52, 96, 10}},
          {"VoiceCount", {1088, 64, 96, 24}},
          {"ArpButton", {1196, 30, 64, 28}}}},
        {"HeaderRow",
         {1268, 66},
         {{"HeaderRule", {0, 65, 1268, 1}},
          {"HeaderInner", {16, 0, 1236, 66}},
          {"HeaderBar", {16, 16, 1236, 34}},
          {"LogoMark", {16, 16, 116, 34}},
          {"LogoText", {58, 16, 74, 34}},
          {"HeaderDivider1", {144, 16, 1, 34}},
          {"HeaderDivider2", {647, 16, 1, 34}},
          {"PresetSaveFieldSlot", {660, 16, 160, 30}},
          {"PresetBox", {832, 16, 200, 32}},
          {"PresetPrevButton", {832, 16, 30, 32}},
          {"PresetNameButton", {862, 16, 140, 32}},
          {"PresetName", {866, 16, 132, 32}},
          {"PresetNextButton", {1002, 16, 30, 32}},
          {"AbButton", {1044, 16, 44, 30}},
          {"UndoButton", {1100, 16, 30, 30}},
          {"RedoButton", {1142, 16, 30, 30}},
          {"BypassButton", {1184, 16, 68, 30}}}},
    };
}

class PanelGeometry : public window_stand_in::PanelFixture {};

// Compares the four numbers separately with EXPECT, so a misplaced element shows all its wrong
// sides in one run.
void expect_near(const QRectF& got, const QRectF& want) {
    EXPECT_NEAR(got.x(), want.x(), 0.01);
    EXPECT_NEAR(got.y(), want.y(), 0.01);
    EXPECT_NEAR(got.width(), want.width(), 0.01);
    EXPECT_NEAR(got.height(), want.height(), 0.01);
}

// Loads the panels one after another, checks each element by name and then saves a picture. The
// traces name the panel and the element in a failure message.
TEST_F(PanelGeometry, ElementsSitWhereTheWindowLayoutPutsThem) {
    for (const PanelCase& panel_case : panel_cases()) {
        SCOPED_TRACE(panel_case.type);
        QQuickItem* panel = load_panel(panel_case.type, panel_case.size);
        ASSERT_TRUE(panel);
        // The panel must keep the size it was loaded at; a different size would shift the
        // rectangles checked below.
        EXPECT_EQ(panel->size(), QSizeF(panel_case.size));
        for (const Placed& placed : panel_case.elements) {
            SCOPED_TRACE(placed.name);
            // "PatchJack#2" splits into the name and k = 2. A name without '#' gives a single
            // part, and k stays 0.
            const QStringList parts = QString(placed.name).split('#');
            const QList<QQuickItem*> found = items_named(panel, parts[0]);
            const qsizetype k = parts.size() > 1 ? parts[1].toInt() : 0;
            // Guards the indexing below. Being an ASSERT, it ends the whole test, so the panels
            // after this one are not checked in that run.
            ASSERT_GT(found.size(), k);
            // The position is taken relative to the panel however deeply the element is nested, so
            // the table does not depend on the parents in between.
            expect_near(rect_in(found[k], panel), placed.rect);
        }
        // Has to come before TearDown, while the panel is still loaded.
        grab_to(QString("%1.png").arg(panel_case.type));
        // Rebuilds the fixture by hand for the next panel. The final SetUp is matched by the
        // TearDown that the test framework runs itself.
        TearDown();
        SetUp();
    }
}

// Checks the dial inside the knob cell, which the table above does not cover: its width, its
// distance from the top and its horizontal centring.
TEST_F(PanelGeometry, KnobDialsHaveTheirPanelsSizes) {
    struct Case {
        const char* panel;
        QSize size;
        const char* cell;
        double dial;
    };
    const Case cases[] = {
        {"PerformPanel", {124, 340}, "GlideKnob", 48},
        {"OscillatorPanel", {464, 340}, "NoiseKnob", 44},
        {"ControlOscPanel", {224, 340}, "PitchModKnob", 52},
        {"FilterPanel", {236, 340}, "FilterCutoffKnob", 54},
        {"FilterPanel", {236, 340}, "KeyTrackKnob", 40},
        {"FilterPanel", {236, 340}, "RingModLfoKnob", 42},
        {"OutputPanel", {180, 340}, "OutputLevelKnob", 58},
        {"ControlEnvelopePanel", {508, 170}, "CtrlDelayRepeatKnob", 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        ASSERT_TRUE(load_panel(c.panel, c.size));
        // The search is limited to this cell's knob, since the other knobs in the panel have dials
        // too. An empty result gives null for the ASSERT.
        QQuickItem* dial = items_named(knob(c.cell), "dial").value(0);
        ASSERT_TRUE(dial);
        // Measured against itself, the cell starts at 0, 0; just its width is needed.
        const QRectF cell = rect_in(item(c.cell), item(c.cell));
        EXPECT_EQ(dial->width(), c.dial);
        EXPECT_EQ(dial->y(), 10);
        // Centred: a 48 px dial in the 84 px GlideKnob cell starts at (84 - 48) / 2 = 18.
        EXPECT_DOUBLE_EQ(dial->x(), (cell.width() - c.dial) / 2);
        TearDown();
        SetUp();
    }
}

// The row is centred as a group, so a wider division text must push its left end and the items to
// its right apart by equal amounts.
TEST_F(PanelGeometry, EveryRowRecentresWhenTheDivisionTextGrows) {
    ASSERT_TRUE(load_panel("ControlOscPanel", {224, 340}));
    QQuickItem* division = item("DivisionText");
    QQuickItem* every = item("EveryCaption");
    QQuickItem* selector = item("LfoEverySelector");
    // Taken before any window value changes, as the reference for the shifts measured below.
    const double short_width = division->width();
    const double every_x = every->x();
    const double division_x = division->x();
    // The group is centred in the 208-px row: read-out, 6, EVERY, 6, 88-px selector.
    EXPECT_NEAR(division_x + (selector->x() + 88 - division_x) / 2, 104, 0.01);

    set_window_value("control_sync", 1);
    // The rate counts here because the sync was switched on first; 0.8 * 7 = 5.6 rounds to row 6.
    set_window_value("control_rate", 0.8);  // row 6: "DIV 1/16" is wider than "DIV —"
    const double grown = division->width() - short_width;
    // Without real growth the two checks below would also pass for a row that never moves.
    ASSERT_GT(grown, 0);
    // If the text grows by 10 px, EVERY moves 5 px to the right and the text's left edge 5 px to
    // the left.
    EXPECT_NEAR(every->x(), every_x + grown / 2, 0.01);
    EXPECT_NEAR(division->x(), division_x - grown / 2, 0.01);
}

// The whole content: the frame, its four rows and the panels in them.
TEST_F(PanelGeometry, PanelsComposeTheWholeWindowContent) {
    // Loads all panels together in one window, so this checks the gaps and margins between them,
    // which the tests of single panels can't see.
    QQuickItem* content = load_panel("WindowContent", {1320, 780});
    ASSERT_TRUE(content);
    struct Case {
        const char* name;
        QRectF rect;  // in content coordinates
    };
    // The frame leaves 14 px on all sides: 1320 - 28 = 1292 and 780 - 28 = 752. Panels in a row
    // are 10 px apart: 26 + 124 + 10 = 160 for the second, 160 + 464 + 10 = 634 for the third.
    // Elements inside a panel add their own offset, so KeyboardLine is at 26 + 8 and 632 + 30.
    const Case cases[] = {
        {"MainFrame", {14, 14, 1292, 752}},
        {"HeaderBar", {42, 42, 1236, 34}},
        {"PerformPanel", {26, 102, 124, 340}},
        {"OscillatorPanel", {160, 102, 464, 340}},
        {"ControlOscPanel", {634, 102, 224, 340}},
        {"FilterPanel", {868, 102, 236, 340}},
        {"OutputPanel", {1114, 102, 180, 340}},
        {"VcaEnvelopePanel", {26, 452, 750, 170}},
        {"ControlEnvelopePanel", {786, 452, 508, 170}},
        {"KeyboardRow", {26, 632, 1268, 118}},
        {"KeyboardLine", {34, 662, 1252, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* found = items_named(content, c.name).value(0);
        ASSERT_TRUE(found);
        expect_near(rect_in(found, content), c.rect);
    }
    // The preset list hangs from the preset box's window position.
    QQuickItem* box = items_named(content, "PresetBox").value(0);
    // The header row starts at 26, 26 and the box lies at 832, 16 inside it, which gives 858, 42.
    EXPECT_EQ(box->mapToItem(content, QPointF(0, 0)), QPointF(858, 42));
    // Must agree with the OutputPanel width in the table above.
    EXPECT_EQ(content->property("output_panel_width").toDouble(), 180);
    grab_to("WindowContent.png");
}

}  // namespace
