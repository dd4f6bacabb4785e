// The shared palette: the blue look it starts with, the amber look the window fills in, and
// one change notice per fill.
#include <QSignalSpy>

#include "quick_fixture.h"
#include "ui_palette.h"

namespace {

// Reads an entry by its property name, the way QML does. A misspelt name yields an invalid colour,
// which fails the comparison instead of passing unnoticed.
QColor entry(const UiPalette& palette, const char* name) {
    return palette.property(name).value<QColor>();
}

TEST(UiPaletteTest, StartsBlueFillsAmberInEntryOrder) {
    UiPalette palette;
    EXPECT_EQ(entry(palette, "panel_background"), QColor::fromRgba(0xff151426));
    EXPECT_EQ(entry(palette, "panel_border"), QColor::fromRgba(0xff2c3350));
    QSignalSpy changed(&palette, &UiPalette::colours_changed);
    palette.fill_amber();
    // All entries are replaced, but listeners hear of it once.
    EXPECT_EQ(changed.count(), 1);
    const QList<QColor> colours = palette.colours();
    ASSERT_EQ(colours.size(), 19);
    // Checks that colours() lists the entries in the same order as amber_colours, alpha included.
    // fill_from relies on the caller using this order.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(colours[i].rgba(), UiPalette::amber_colours[i]) << i;
    // The entries that the preset browser and the icon button read.
    EXPECT_EQ(entry(palette, "panel_border"), QColor(0x4a3d12));
    EXPECT_EQ(entry(palette, "marked_row"), QColor(0x14130c));
    EXPECT_EQ(entry(palette, "scroll_track"), QColor(0x2a2410));
    EXPECT_EQ(entry(palette, "panel_background"), QColor(0x0f0f09));
    EXPECT_EQ(entry(palette, "scroll_thumb"), QColor(0x8a7a3e));
    EXPECT_EQ(entry(palette, "text"), QColor(0xf2e9c8));
    EXPECT_EQ(entry(palette, "overlay_fill").alpha(), 0xd0);
    // Built with fromRgba because QColor's constructor from a plain number ignores the alpha byte
    // and makes the colour opaque.
    EXPECT_EQ(entry(palette, "shadow"), QColor::fromRgba(0x60000000));
    palette.fill_amber();  // nothing new: no notice
    EXPECT_EQ(changed.count(), 1);
}

TEST(UiPaletteTest, FillFromListNeedsAllNineteen) {
    UiPalette palette;
    QList<QColor> short_list(18, Qt::red);
    // A list of 18 is refused as a whole: the text entry still has its starting colour and not
    // red.
    EXPECT_FALSE(palette.fill_from(short_list));
    EXPECT_EQ(entry(palette, "text"), QColor::fromRgba(0xffe8edf5));
    QList<QColor> list;
    for (QRgb c : UiPalette::amber_colours)
        list.append(QColor::fromRgba(c));
    // Index 16 is the text entry. Changing just this one shows that the list is applied by
    // position, as muted_text keeps its amber value.
    list[16] = Qt::white;
    EXPECT_TRUE(palette.fill_from(list));
    EXPECT_EQ(entry(palette, "text"), QColor(Qt::white));
    EXPECT_EQ(entry(palette, "muted_text"), QColor(0xb9a96a));
}

// QML reads the engine's one palette; a write through it reaches every binding.
class UiPaletteQmlTest : public quick_fixture::QuickFixture {};

TEST_F(UiPaletteQmlTest, BindingsFollowTheEnginePalette) {
    ASSERT_NE(load(R"(
        import QtQuick
        import Tarvex.Ui
        Rectangle {
            width: 50; height: 50
            color: UiPalette.panel_background
            border.color: UiPalette.panel_border
            function make_blue_text() { UiPalette.text = "#0000ff" }
        })"),
              nullptr);
    // Gives the very object that the QML above reads, so a fill from C++ must recolour the loaded
    // rectangle.
    UiPalette* palette = UiPalette::of(engine_.get());
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(root_->property("color").value<QColor>(), QColor(0x151426));
    palette->fill_amber();
    EXPECT_EQ(root_->property("color").value<QColor>(), QColor(0x0f0f09));
    // The call runs directly in this thread, so the write is done before the next line reads the
    // entry.
    QMetaObject::invokeMethod(root_.get(), "make_blue_text");
    EXPECT_EQ(entry(*palette, "text"), QColor(Qt::blue));
}

}  // namespace
