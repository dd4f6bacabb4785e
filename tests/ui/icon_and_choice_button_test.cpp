// The icon button's table lookup and drawing, and the choice button's click and colours.
#include <QSignalSpy>

#include "icon_paths.h"
#include "quick_fixture.h"
#include "ui_palette.h"

namespace {

using quick_fixture::centre_of;

using quick_fixture::items_named;

// Tests two small controls from their data up to what they show. Icon names are looked up in a
// table of SVG paths, with a dash for names it does not hold, and the drawn button is then
// compared with that same table. The choice button is tested with an owner in QML: a click goes
// out as a signal, the owner changes target, and the bindings on selected light one button and
// darken the other.
TEST(IconPathsTest, ExactNamesOnlyEverythingElseIsADash) {
    EXPECT_EQ(icon_path("chevron-left"), "M 10 3 L 6 8 L 10 13");
    EXPECT_EQ(icon_path("redo"), "M 12 9 A 4.5 4.5 0 1 0 9 13 M 12 13 L 12 9 L 8 9");
    EXPECT_EQ(icon_path("wave"), "M 2 8 Q 4 3 6 8 T 10 8 T 14 8");  // the last entry
    EXPECT_EQ(icon_path("power"), "M 8 2 L 8 9 M 4.5 3.8 A 5.4 5.4 0 1 0 11.5 3.8");
    // The near misses cover a wrong case, a space at either end, a mere prefix and a longer word,
    // so the lookup may neither trim, fold case nor match partly.
    for (const char* unknown : {"", "Undo", "undo ", " undo", "chevron", "waves"})
        EXPECT_EQ(icon_path(unknown), "M 3 8 L 13 8") << '"' << unknown << '"';
    IconPaths paths;
    EXPECT_EQ(paths.path("undo"), "M 4 9 A 4.5 4.5 0 1 1 7 13 M 4 13 L 4 9 L 8 9");
    EXPECT_EQ(paths.path(QString::fromUtf8("und\xc3\xb6")), "M 3 8 L 13 8");
}

// A string_view need not end in a null character, so the length is passed along. The paths
// compared here are plain ASCII, which Latin-1 converts without loss.
QString table_path(const char* name) {
    const std::string_view p = icon_path(name);
    return QString::fromLatin1(p.data(), static_cast<qsizetype>(p.size()));
}

class SmallControlsTest : public quick_fixture::QuickFixture {
  protected:
    QString icon_path_of(QQuickItem* button) const {
        // The PathSvg element inside the shape's path.
        for (QObject* o : button->findChildren<QObject*>()) {
            // indexOfProperty gives -1 for an unknown name, and 0 is a valid index. The first
            // descendant with a path property wins; with none, the result is an empty string.
            if (o->metaObject()->indexOfProperty("path") >= 0)
                return o->property("path").toString();
        }
        return {};
    }
};

TEST_F(SmallControlsTest, IconButtonDrawsTheNamedIconInThePaletteTextColour) {
    ASSERT_NE(load(R"(
        import QtQuick
        import Tarvex.Ui
        Item {
            width: 100; height: 100
            IconButton { objectName: "plain"; x: 7; y: 8 }
            IconButton { objectName: "undo"; x: 40; y: 8; width: 30; height: 24; icon: "undo" }
        })"),
              nullptr);
    QQuickItem* plain = find("plain");
    QQuickItem* undo = find("undo");
    // No icon is set on this button, so it shows the default, "power".
    EXPECT_EQ(icon_path_of(plain), table_path("power"));
    EXPECT_EQ(plain->property("icon_colour").value<QColor>(), QColor::fromRgba(0xffe8edf5));
    // The window fills the palette before it shows itself; the default colour follows.
    UiPalette::of(engine_.get())->fill_amber();
    EXPECT_EQ(plain->property("icon_colour").value<QColor>(), QColor(0xf2e9c8));
    // Another name redraws at once; the icon keeps 16 x 16 at the button's origin.
    EXPECT_EQ(icon_path_of(undo), table_path("undo"));
    // The capital letter makes this an unknown name, so the drawing changes to the dash.
    undo->setProperty("icon", "Undo");
    EXPECT_EQ(icon_path_of(undo), "M 3 8 L 13 8");
    QQuickItem* shape = undo->findChild<QQuickItem*>("icon");
    EXPECT_EQ(quick_fixture::rect_in(shape, undo), QRectF(0, 0, 16, 16));
    // The button takes no pointer or key input of its own.
    EXPECT_EQ(undo->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_FALSE(undo->activeFocusOnTab());
}

TEST_F(SmallControlsTest, ChoiceButtonReportsEveryClickOwnerDecidesTheLight) {
    ASSERT_NE(load(R"(
        import QtQuick
        import Tarvex.Ui
        Item {
            id: root
            width: 200; height: 100
            property int target: 1
            ChoiceButton { objectName: "osc1"; x: 20; y: 15; selected: root.target === 1
                           onClicked: root.target = 1 }
            ChoiceButton { objectName: "ext"; x: 80; y: 15; selected: root.target === 0
                           onClicked: root.target = 0 }
            ChoiceButton { objectName: "in"; x: 140; y: 15; selected: true }
        })",
                   {200, 100}),
              nullptr);
    QQuickItem* osc1 = find("osc1");
    QQuickItem* ext = find("ext");
    // border is a grouped property: its value is an object of its own, and the colour is read from
    // that.
    auto border = [](QQuickItem* b) {
        return b->property("border").value<QObject*>()->property("color").value<QColor>();
    };
    auto lamp = [](QQuickItem* b) {
        return b->findChild<QQuickItem*>("lamp")->property("color").value<QColor>();
    };
    QSignalSpy osc1_clicks(osc1, SIGNAL(clicked()));
    QSignalSpy ext_clicks(ext, SIGNAL(clicked()));

    EXPECT_EQ(border(osc1), QColor(0xf4c542));
    EXPECT_EQ(lamp(osc1), QColor(0xf4c542));
    EXPECT_EQ(border(ext), QColor(0x6e633a));
    EXPECT_EQ(lamp(ext), QColor(0x2a2410));
    // Hover brightens only the ring of an unlit button.
    QTest::mouseMove(window_.get(), centre_of(ext));
    EXPECT_EQ(border(ext), QColor(0xb9a96a));
    EXPECT_EQ(lamp(ext), QColor(0x2a2410));
    // One move checks two things: the lit button's ring does not react to hover, and the ring of
    // the button left behind goes back to its unlit colour.
    QTest::mouseMove(window_.get(), centre_of(osc1));
    EXPECT_EQ(border(osc1), QColor(0xf4c542));
    EXPECT_EQ(border(ext), QColor(0x6e633a));

    // target is already 1, so nothing changes, yet the click must still be reported.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(osc1));  // the lit one again
    EXPECT_EQ(osc1_clicks.count(), 1);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(ext));
    EXPECT_EQ(ext_clicks.count(), 1);
    // Both lamps switch from the one change of target to 0, since each selected is bound to it.
    EXPECT_EQ(lamp(ext), QColor(0xf4c542));
    EXPECT_EQ(lamp(osc1), QColor(0x2a2410));
    // This button has no handler, so target stays at the 0 set by the click before.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(find("in")));  // no handler
    EXPECT_EQ(root_->property("target").toInt(), 0);
}

}  // namespace
