// Where the assembled window puts its elements, in window coordinates: at the design size, in a
// larger window (content centred, the floating children over the whole window), the window's
// size limits, and PNG renders of the window in its main states (<build>/tests/ui/renders).
#include <QSignalSpy>

#include "main_window_fixture.h"

namespace {

struct Placed {
    const char* name;  // objectName; the first item of that name in the window
    QRectF rect;       // in window coordinates at 1320 x 780
};

// From the window layout: frame (14, 14), rows at content y 26, 102, 452 and 632.
const Placed placed_elements[] = {
    {"WindowContent", {0, 0, 1320, 780}},
    {"MainFrame", {14, 14, 1292, 752}},
    {"HeaderRow", {26, 26, 1268, 66}},
    {"HeaderBar", {42, 42, 1236, 34}},
    {"LogoMark", {42, 42, 116, 34}},
    {"HeaderDivider2", {673, 42, 1, 34}},
    {"PresetSaveFieldSlot", {686, 42, 160, 30}},
    {"PresetBox", {858, 42, 200, 32}},
    {"PresetNameButton", {888, 42, 140, 32}},
    {"AbButton", {1070, 42, 44, 30}},
    {"UndoButton", {1126, 42, 30, 30}},
    {"RedoButton", {1168, 42, 30, 30}},
    {"BypassButton", {1210, 42, 68, 30}},
    {"PerformPanel", {26, 102, 124, 340}},
    {"PitchWheelKnob", {34, 145.333, 84, 74}},
    {"GlideKnob", {34, 346.667, 84, 74}},
    {"OscillatorPanel", {160, 102, 464, 340}},
    {"Dco1Panel", {168, 132, 448, 70}},
    {"Dco2Panel", {168, 214, 448, 70}},
    {"Osc1LevelKnob", {172, 296, 90, 70}},
    {"NoiseKnob", {472, 296, 90, 70}},
    {"SampleHoldColumn", {572, 296, 40, 76}},
    {"SuperSawBar", {174, 390, 209.5, 30}},
    {"SuperDetuneBar", {400.5, 390, 209.5, 30}},
    {"ControlOscPanel", {634, 102, 224, 340}},
    {"ControlRateKnob", {648, 132, 94, 78}},
    {"ControlSyncSelector", {642, 230.333, 208, 26}},
    {"ControlWaveSelector", {642, 302.667, 208, 28}},
    {"PitchModKnob", {694, 356, 104, 78}},
    {"FilterPanel", {868, 102, 236, 340}},
    {"FilterCutoffKnob", {878, 132, 104, 80}},
    {"FilterModeSelector", {876, 224.667, 220, 26}},
    {"KeyTrackKnob", {1027, 263.333, 66, 66}},
    {"RingModLfoKnob", {990, 366, 100, 68}},
    {"OutputPanel", {1114, 102, 180, 340}},
    {"OutputLevelKnob", {1152, 132, 104, 84}},
    {"AntiAliasToggle", {1122, 226, 164, 24}},
    {"PanBar", {1122, 284, 164, 30}},
    {"SpreadBar", {1122, 320, 164, 30}},
    {"PatchInChoices", {1122, 384, 164, 52}},  // 2 px past the content box, in the padding
    {"VcaEnvelopePanel", {26, 452, 750, 170}},
    {"VcaAttackKnob", {43.167, 509, 104, 78}},
    {"HoldToggle", {165.5, 509, 104, 78}},
    {"VcaLevelKnob", {654.833, 509, 104, 78}},
    {"ControlEnvelopePanel", {786, 452, 508, 170}},
    {"CtrlAttackKnob", {814, 509, 124, 78}},
    {"CtrlDelayRepeatKnob", {1142, 509, 124, 78}},
    {"KeyboardRow", {26, 632, 1268, 118}},
    {"Keyboard", {34, 662, 1068, 80}},
    {"VoicesBlock", {1114, 662, 96, 80}},
    {"ArpButton", {1222, 662, 64, 28}},
    {"PresetBrowserOverlay", {0, 0, 1320, 780}},
};

void expect_near(const QRectF& got, const QRectF& want) {
    EXPECT_NEAR(got.x(), want.x(), 0.01);
    EXPECT_NEAR(got.y(), want.y(), 0.01);
    EXPECT_NEAR(got.width(), want.width(), 0.01);
    EXPECT_NEAR(got.height(), want.height(), 0.01);
}

class WindowLayout : public main_window_fixture::MainWindowFixture {
  protected:
    void resize(QSize size) {
        qwindow()->resize(size);
        QTRY_COMPARE(root()->size(), QSizeF(size));
        QTRY_COMPARE(get("width").toInt(), size.width());
        QTRY_COMPARE(get("height").toInt(), size.height());
    }
};

TEST_F(WindowLayout, ElementsSitWhereTheWindowLayoutPutsThem) {
    for (const Placed& p : placed_elements) {
        SCOPED_TRACE(p.name);
        QQuickItem* found = item(p.name);
        ASSERT_TRUE(found);
        expect_near(window_rect(found), p.rect);
    }
}

// The window may grow but not shrink below its design; the content stays centred and unscaled,
// while the floating children keep to the window's own corner.
TEST_F(WindowLayout, ALargerWindowCentresTheContentOnly) {
    EXPECT_EQ(qwindow()->minimumSize(), QSize(1320, 780));
    const int unbounded = (1 << 24) - 1;  // Qt's largest window extent
    EXPECT_EQ(qwindow()->maximumSize(), QSize(unbounded, unbounded));
    set("arp_panel_open", true);
    struct Case {
        QSize size;
        QPointF content;
    };
    const Case cases[] = {
        {{1321, 781}, {0.5, 0.5}}, {{1400, 800}, {40, 10}}, {{1320, 780}, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height());
        resize(c.size);
        const QRectF whole(QPointF(0, 0), QSizeF(c.size));
        expect_near(window_rect(item("WindowContent")), {c.content, QSizeF(1320, 780)});
        expect_near(window_rect(item("MainFrame")),
                    {c.content + QPointF(14, 14), QSizeF(1292, 752)});
        expect_near(window_rect(item("ArpPanelBackdrop")), whole);
        expect_near(window_rect(item("ArpPanelBody")), {300, 400, 720, 270});
        expect_near(window_rect(item("PresetBrowserOverlay")), whole);
    }
}

// At 1500 x 900 the open preset list still catches every click, also below the design's 780 (a
// key there must not play), and the margins around the content are the backdrop's colour.
TEST_F(WindowLayout, AnEnlargedWindowStaysCoveredAndEvenlyDark) {
    resize({1500, 900});
    const QImage image = grab_to("main_window_enlarged.png");
    const qreal dpr = qwindow()->devicePixelRatio();
    for (QPointF margin : {QPointF(5, 5), QPointF(1495, 450), QPointF(750, 895)})
        EXPECT_EQ(image.pixel((margin * dpr).toPoint()), 0xff060605) << margin.x() << margin.y();
    // The content's own backdrop, for comparison.
    EXPECT_EQ(image.pixel((QPointF(95, 65) * dpr).toPoint()), 0xff060605);

    QSignalSpy note_on(qwindow(), SIGNAL(note_on(int, double)));
    const QPointF key_below_780(window_rect(item("Keyboard")).center().x(), 790);
    ASSERT_TRUE(window_rect(item("Keyboard")).contains(key_below_780));
    set("preset_browser_open", true);
    click(key_below_780);
    EXPECT_EQ(note_on.count(), 0);
    EXPECT_FALSE(get("preset_browser_open").toBool());
    click(key_below_780);  // closed: the key plays again
    EXPECT_EQ(note_on.count(), 1);
}

// Pieces that only accept one size: the save field (160 x 30) and the preset rows (24 high).
TEST_F(WindowLayout, FixedSizePiecesKeepTheirSizes) {
    QQuickItem* field = item("PresetSaveFieldSlot")->property("item").value<QQuickItem*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(QSizeF(field->implicitWidth(), field->implicitHeight()), QSizeF(160, 30));
    EXPECT_EQ(field->size(), QSizeF(160, 30));
    set("preset_names", QStringList{"Init Moskel Zorp", "BASS | Sub Profundo", "Mine"});
    set("preset_browser_open", true);
    const QList<QQuickItem*> rows = all("PresetBrowserRowText");
    ASSERT_EQ(rows.size(), 3);
    for (QQuickItem* row : rows)
        EXPECT_EQ(row->parentItem()->height(), 24);
}

// Renders of the whole window: closed, with the arpeggiator panel, with the preset list over it.
TEST_F(WindowLayout, RendersOfTheMainStates) {
    set("preset_names", QStringList{"Init Moskel Zorp", "BASS | Sub Profundo", "LEAD | Filo"});
    const QImage closed = grab_to("main_window.png");
    EXPECT_EQ(closed.size(), QSize(1320, 780) * qwindow()->devicePixelRatio());
    click(item("ArpButton"));  // its focus outline shows under the panel's backdrop
    ASSERT_TRUE(get("arp_panel_open").toBool());
    const QImage arp = grab_to("main_window_arp_panel.png");
    set("preset_browser_open", true);
    const QImage both = grab_to("main_window_arp_panel_and_preset_list.png");
    set("arp_panel_open", false);
    const QImage list = grab_to("main_window_preset_list.png");
    // The panel's box darkens nothing outside it, and each state draws something new.
    EXPECT_NE(closed, arp);
    EXPECT_NE(arp, both);
    EXPECT_NE(closed, list);
}

}  // namespace
