// Renders each sub-component in its states to PNG files under <build>/tests/ui/renders, with
// the window's amber palette, and checks a few pixels of each picture.
#include "quick_fixture.h"
#include "ui_palette.h"

namespace {

// Draws groups of components into one picture per test, for viewing, and samples single pixels as
// a guard. Each test passes a QML fragment to render, which wraps it in a dark host, loads it,
// fills the palette, applies focus or hover, waits and grabs the window. The sampled points are
// written as item position plus an offset inside the item, so they must be changed together with
// the x and y in the fragment.
class ComponentRenderTest : public quick_fixture::QuickFixture {
  protected:
    // Loads `body` into a dark host of `size`, runs `prepare` (focus, hover), lets animations
    // finish and saves the window to `file`.
    QImage render(const QString& body, QSize size, const QString& file,
                  const std::function<void()>& prepare = {}) {
        // The body is filled in last: each arg call replaces the lowest numbered placeholder left,
        // so an earlier body containing a percent sign and a digit would be altered by the calls
        // after it.
        const QString qml = QStringLiteral(R"(
            import QtQuick
            import Tarvex.Ui
            Rectangle {
                width: %1; height: %2
                color: "#14130c"
                %3
            })")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(body);
        // A failed load yields a null image, which is why each test asserts isNull before it
        // samples pixels.
        if (!load(qml, size)) return {};
        // The palette belongs to the engine and is filled before the grab, so the colours compared
        // in the tests are those of the amber set.
        UiPalette::of(engine_.get())->fill_amber();
        // Runs after the load because it finds its items by name; an empty function is skipped.
        if (prepare) prepare();
        // qWait keeps the event loop running, so animations advance during the pause; a plain
        // sleep would freeze them.
        QTest::qWait(250);  // thumb slides and first frames
        return grab_to(file);
    }
    void focus(const char* name) {
        // The named item must exist and contain a focus_scope, as neither lookup is checked.
        find(name)->findChild<QQuickItem*>("focus_scope")->forceActiveFocus();
    }
    QPoint centre(const char* name) { return quick_fixture::centre_of(find(name)); }
};

TEST_F(ComponentRenderTest, ToggleSwitches) {
    const QImage image = render(R"(
        ToggleSwitch { x: 20; y: 20; width: 30; height: 16 }
        ToggleSwitch { x: 80; y: 20; width: 30; height: 16; on: true }
        ToggleSwitch { objectName: "lit"; x: 140; y: 18; width: 36; height: 20; on: true
                       highlight: true }
        ToggleSwitch { objectName: "focused"; x: 210; y: 18; width: 36; height: 20
                       highlight: true }
        AntiAliasToggle { x: 20; y: 60; width: 164; label: "ANTI-ALIAS"; on: true }
        AntiAliasToggle { x: 20; y: 90; width: 164; label: "ANTI-ALIAS" }
        HoldToggle { x: 200; y: 50; on: true; highlight: true }
        HoldToggle { x: 310; y: 50 })",
                                {420, 140}, "toggle_switches.png", [this] { focus("focused"); });
    ASSERT_FALSE(image.isNull());
    // The lit track is accent-filled left of its thumb; the off track is dark.
    EXPECT_EQ(image.pixelColor(145, 28), QColor(0xf4c542));
    // This point is 30 px into the switch that starts at 210. An off thumb rests at the left end,
    // so the bare track shows here.
    EXPECT_EQ(image.pixelColor(240, 22), QColor(0x0c0c08));
}

TEST_F(ComponentRenderTest, OptionSelectors) {
    const QImage image = render(R"(
        OptionSelector { x: 20; y: 20; width: 148; options: ["32", "16", "8", "4", "2"]
                         selected_index: 2; text_size: 8 }
        OptionSelector { x: 200; y: 20; width: 122; options: ["OFF", "SAW", "SQR", "ENH"]
                         text_size: 8; highlight: true }
        OptionSelector { x: 20; y: 60; width: 208; height: 28; text_size: 8; selected_index: 6
                         options: ["TRI", "SIN", "SQR", "SAW+", "SAW-", "NOI", "RND"] }
        OptionSelector { x: 260; y: 62; width: 88; height: 24; selected_index: -1
                         options: ["8", "16", "32"]; text_size: 8 })",
                                {380, 110}, "option_selectors.png");
    ASSERT_FALSE(image.isNull());
    // Options are 148 / 5 = 29.6 px wide, so the third begins 59 px in. Going 4 px further right
    // and down lands inside the pill but clear of its centred text.
    EXPECT_EQ(image.pixelColor(20 + 59 + 4, 20 + 4), QColor(0xf4c542));     // the "8" pill
    // The dot is 4 px wide and starts 4 px right of the selector, so 6 px out and 13 px down, half
    // of the 26 px height, hits its middle.
    EXPECT_EQ(image.pixelColor(200 + 122 + 6, 20 + 13), QColor(0xd98e2b));  // highlight dot
}

TEST_F(ComponentRenderTest, ValueBars) {
    const QImage image = render(R"(
        MiniBar { x: 20; y: 20; width: 209.5; label: "SUPER SAW"; value_text: "1 SAW"
                  param_value: 0 }
        MiniBar { x: 20; y: 70; width: 209.5; label: "DETUNE"; value_text: "± 16 ct"
                  param_value: 0.35 }
        MiniBar { objectName: "pan"; x: 260; y: 20; width: 164; label: "PAN"
                  value_text: "L 50"; bipolar: true; param_value: 0.25; highlight: true }
        MiniBar { objectName: "spread"; x: 260; y: 70; width: 164; label: "SPREAD"
                  value_text: "80 %"; param_value: 0.8 })",
                                {450, 120}, "value_bars.png", [this] { focus("spread"); });
    ASSERT_FALSE(image.isNull());
    // PAN fills from its centre to the left: lit at 3/8 of the bar, dark track at 3/4.
    const QColor fill = image.pixelColor(260 + 164 * 3 / 8, 20 + 19);
    // The fill runs from 0.25 * 164 = 41 to the centre at 82. The sample at 61 lies between them,
    // to the right of the thumb, and 19 px down is within the track, which starts at 17 and is 6
    // high.
    EXPECT_GT(fill.red(), 200);
    // 123 px in is right of the centre, where a bar panned left has no fill.
    EXPECT_EQ(image.pixelColor(260 + 164 * 3 / 4, 20 + 19), QColor(0x1a1710));
}

TEST_F(ComponentRenderTest, LedButtons) {
    const QImage image = render(R"(
        LedButton { x: 20; y: 20; width: 44; text: "A" }
        LedButton { x: 80; y: 20; width: 44; text: "B"; active: true }
        LedButton { objectName: "hovered"; x: 140; y: 20; width: 68; text: "BYPASS" }
        LedButton { objectName: "focused"; x: 230; y: 20; width: 68; text: "BYPASS"
                    active: true })",
                                {320, 70}, "led_buttons.png", [this] {
                                    // Focus and hover go to different buttons so that one picture
                                    // shows both states; moving the mouse without a press leaves
                                    // the focus where it is.
                                    focus("focused");
                                    QTest::mouseMove(window_.get(), centre("hovered"));
                                });
    ASSERT_FALSE(image.isNull());
    // Sampled 4 px inside the corner, away from the text. The idle button is read at the same
    // offset below, so the two lines together show that hovering changes the fill.
    EXPECT_EQ(image.pixelColor(140 + 4, 20 + 4), QColor(0x0f0f09));  // hovered fill
    EXPECT_EQ(image.pixelColor(20 + 4, 20 + 4), QColor(0x0c0c08));
    // The outline lies outside the button, so the sample is 2 px left of its edge and halfway down
    // its 30 px height.
    EXPECT_EQ(image.pixelColor(230 - 2, 35), QColor(0xf4c542));  // focus outline
}

TEST_F(ComponentRenderTest, IconsChoiceButtonsAndDividers) {
    // The 25 icons wrap after 13 into two rows of 16 px with a gap of 10, ending at y = 62 and so
    // above the divider at 80.
    const QImage image = render(R"(
        Grid {
            x: 20; y: 20; columns: 13; spacing: 10
            Repeater {
                model: ["chevron-left", "chevron-right", "chevron-up", "chevron-down", "undo",
                        "redo", "save", "power", "check", "link", "lock", "unlock", "settings",
                        "solo", "mute", "bypass", "truepeak", "brickwall", "adaptive",
                        "compressor", "bell", "headphones", "info", "wave", "nope"]
                delegate: IconButton { required property string modelData; icon: modelData }
            }
        }
        SectionDivider { x: 20; y: 80; width: 320 }
        ChoiceButton { x: 30; y: 100; selected: true }
        ChoiceButton { x: 90; y: 100 }
        ChoiceButton { objectName: "hovered"; x: 150; y: 100 })",
                                {360, 140}, "icons_and_choice_buttons.png",
                                [this] { QTest::mouseMove(window_.get(), centre("hovered")); });
    ASSERT_FALSE(image.isNull());
    // The divider is a single pixel high, so y has to be exactly 80.
    EXPECT_EQ(image.pixelColor(100, 80), QColor(0x3a2f10));            // the divider
    // The lamp is 10 px wide and sits 7 px inside the 24 px button, so an offset of 12 is its
    // middle.
    EXPECT_EQ(image.pixelColor(30 + 12, 100 + 12), QColor(0xf4c542));  // a lit lamp
    EXPECT_EQ(image.pixelColor(90 + 12, 100 + 12), QColor(0x2a2410));
}

TEST_F(ComponentRenderTest, DcoPanels) {
    // The panels are 70 px high, so the second, at y = 92, starts 12 px below the first. It has
    // other indices and the end values 0 and 1 on its knobs.
    const QImage image = render(
        R"(
        DcoPanel { x: 10; y: 10; pitch_value: 0.75; width_value: 0.3; pitch_highlight: true }
        DcoPanel { objectName: "second"; x: 10; y: 92; title: "DCO 2"; range_index: 4
                   wave_index: 2; pitch_value: 0; width_value: 1; wave_highlight: true })",
        {470, 170}, "dco_panels.png",
        [this] { find("second")->findChild<QQuickItem*>("width_knob")->forceActiveFocus(); });
    ASSERT_FALSE(image.isNull());
    // The range selector starts 43 px into the panel and its third option 59 px after that. The
    // first panel sets no range_index, so this also checks the default choice.
    EXPECT_EQ(image.pixelColor(10 + 43 + 59 + 5, 10 + 5), QColor(0xf4c542));  // "8" selected
}

}  // namespace
