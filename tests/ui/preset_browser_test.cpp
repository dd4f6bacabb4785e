// The preset browser: list heights and scrolling, the marked row, row and backdrop clicks, and
// a long list that builds only the rows in view.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QWheelEvent>

#include "preset_list_layout.h"
#include "preset_rows_model.h"
#include "quick_fixture.h"
#include "ui_palette.h"

namespace {

TEST(PresetListLayoutTest, HeightsOfTheList) {
    PresetListLayout l;
    struct Case {
        int rows;
        double max;
        float content, list;
        bool scrolls;
    } cases[] = {
        {0, 420, 8, 8, false},  // an empty panel 10 high
        {1, 420, 32, 32, false},
        {15, 420, 396, 396, false},  // 15 rows fit exactly
        {16, 420, 422, 396, true},
        {36, 420, 942, 396, true},  // the initial entry and the 35 factory presets
        {10, 200, 266, 188, true},  // the overlay's own bound: 7 rows
        {3, 10, 84, 26, true},      // a bound below one row still shows one
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(l.content_height(c.rows), c.content) << c.rows;
        EXPECT_FLOAT_EQ(l.list_height(c.rows, c.max), c.list) << c.rows;
        EXPECT_EQ(l.needs_scroll(c.rows, c.max), c.scrolls) << c.rows;
    }
    EXPECT_FLOAT_EQ(l.visible_fraction(0, 420), 1.0f);
    EXPECT_NEAR(l.visible_fraction(16, 420), 0.93839, 1e-5);
    EXPECT_FLOAT_EQ(l.row_y(0), 4.0f);
    EXPECT_FLOAT_EQ(l.row_y(3), 82.0f);
}

TEST(PresetListLayoutTest, BackdropReachesBelowThePanel) {
    PresetListLayout l;
    EXPECT_FLOAT_EQ(l.backdrop_height(780, 56, 396), 780.0f);
    EXPECT_FLOAT_EQ(l.backdrop_height(780, 400, 396), 806.0f);  // 8 below the panel's bottom
    EXPECT_FLOAT_EQ(l.backdrop_height(780, std::nan(""), 396), 780.0f);
}

TEST(PresetListLayoutTest, ScrollPositionAndThumb) {
    PresetListLayout l;
    // 16 rows scroll by 26.
    EXPECT_FLOAT_EQ(l.scroll_position(0, 16, 420), 0.0f);
    EXPECT_FLOAT_EQ(l.scroll_position(13, 16, 420), 0.5f);
    EXPECT_FLOAT_EQ(l.scroll_position(26, 16, 420), 1.0f);
    EXPECT_FLOAT_EQ(l.scroll_position(40, 16, 420), 1.0f);  // pulled beyond the end
    EXPECT_FLOAT_EQ(l.scroll_position(-9, 16, 420), 0.0f);  // and beyond the top
    EXPECT_FLOAT_EQ(l.scroll_position(30, 15, 420), 0.0f);  // a list that fits never scrolls
    struct Case {
        int rows;
        double thumb, travel;
    } cases[] = {{16, 365.97, 24.03}, {36, 163.95, 226.05}, {400, 16, 374}};
    for (const Case& c : cases) {
        float h = l.thumb_height(396, l.visible_fraction(c.rows, 420));
        EXPECT_NEAR(h, c.thumb, 0.01) << c.rows;
        EXPECT_FLOAT_EQ(l.thumb_y(396, h, 0), 0.0f);
        EXPECT_NEAR(l.thumb_y(396, h, 1), c.travel, 0.01) << c.rows;
    }
}

// The rows a view shows at least partly: row i spans 4 + 26 i to 28 + 26 i.
TEST(PresetListLayoutTest, RowsInView) {
    PresetListLayout l;
    struct Case {
        double content_y, view_height;
        int rows, first, end;
    } cases[] = {
        {0, 396, 5, 0, 5},       // all fit
        {0, 396, 36, 0, 16},     // the 16th row shows its top 2 pixels
        {27, 396, 36, 0, 17},    // row 0's last pixel row still shows
        {28, 396, 36, 1, 17},    // and now it has gone
        {546, 396, 36, 20, 36},  // scrolled to the end
        {0, 8, 0, 0, 0},         // no names
        {1e9, 396, 36, 36, 36},  // beyond the end: nothing
        {-50, 396, 36, 0, 14},   // pulled below the top
        {std::nan(""), 396, 36, 0, 16},
        {0, std::nan(""), 36, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content_y << " " << c.view_height << " " << c.rows);
        EXPECT_EQ(l.first_visible_row(c.content_y, c.rows), c.first);
        EXPECT_EQ(l.visible_row_end(c.content_y, c.view_height, c.rows), c.end);
    }
}

// The built rows follow the window by their ends only; new names rebuild them.
TEST(PresetRowsModelTest, WindowMovesByItsEnds) {
    PresetRowsModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const int list_index = model.roleNames().key("list_index");
    const int name = model.roleNames().key("name");
    auto first_built = [&] { return model.data(model.index(0), list_index).toInt(); };
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    QStringList list;
    for (int i = 0; i < 1000; ++i)
        list << QString("P%1").arg(i);
    model.set_end(16);
    model.set_names(list);
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 16);
    EXPECT_EQ(model.data(model.index(15), name).toString(), "P15");

    model.set_first(1);  // scrolled down by one row
    model.set_end(17);
    EXPECT_EQ(model.rowCount(), 16);
    EXPECT_EQ(first_built(), 1);
    EXPECT_EQ(model.data(model.index(15), name).toString(), "P16");
    model.set_first(0);  // and back up
    model.set_end(16);
    EXPECT_EQ(first_built(), 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(removed.count(), 2);

    model.set_first(990);  // a jump keeps nothing; the window is cut at the list's end
    model.set_end(1006);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(first_built(), 990);
    EXPECT_EQ(resets.count(), 1);
    model.set_names(QStringList(list));  // the same names again: nothing to do
    EXPECT_EQ(resets.count(), 1);
    model.set_names(list.mid(0, 995));
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 5);
    model.set_names({});
    EXPECT_EQ(model.rowCount(), 0);
}

QStringList names(int n) {
    QStringList list;
    for (int i = 1; i <= n; ++i)
        list << QString("Preset %1").arg(i);
    return list;
}

class PresetBrowserTest : public quick_fixture::QuickFixture {
  protected:
    void SetUp() override {
        QuickFixture::SetUp();
        // A host as tall as 900 behind the 780 the backdrop covers; a click that reaches the
        // host counts in `beneath`, a press of any button in `pressed_beneath` and a wheel
        // event in `wheeled_beneath`.
        load(R"(
            import QtQuick
            import Tarvex.Ui
            Rectangle {
                id: host
                width: 400; height: 900; color: "#0a0a07"
                property var log: []
                property int beneath: 0
                property int pressed_beneath: 0
                property int wheeled_beneath: 0
                property bool browser_open: false
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onClicked: host.beneath++
                    onPressed: host.pressed_beneath++
                    onWheel: host.wheeled_beneath++
                }
                PresetBrowserOverlay {
                    objectName: "overlay"
                    width: host.width; height: host.height
                    open: host.browser_open
                    list_x: 30; list_y: 40; list_width: 140
                    max_list_height: 420; min_cover_height: 780
                    onClose: { host.log = host.log.concat(["close"]); host.browser_open = false }
                    onSelected: name => host.log = host.log.concat(
                                    ["selected " + name + ", marked " + selected_name])
                }
            })",
             {400, 900});
        overlay_ = find("overlay");
        UiPalette::of(engine_.get())->fill_amber();  // as the window's constructor does
    }
    void open(const QStringList& list, const QString& current) {
        overlay_->setProperty("names", list);
        overlay_->setProperty("current_name", current);
        root_->setProperty("browser_open", true);
    }
    QQuickItem* popup() const {
        return find("PresetBrowserPopupSlot")->property("item").value<QQuickItem*>();
    }
    // The popup is rebuilt at each opening: look inside the current one only.
    QQuickItem* in_popup(const char* name) const {
        return popup() ? popup()->findChild<QQuickItem*>(name) : nullptr;
    }
    QQuickItem* row(int i) const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(in_popup("PresetBrowserRows"), "itemAt",
                                  Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        return item;
    }
    QPoint row_point(int i) const {
        double content_y = in_popup("PresetBrowserList")->property("contentY").toDouble();
        return {30 + 1 + 4 + 30, static_cast<int>(40 + 1 + 4 + 26 * i + 12 - content_y)};
    }
    QStringList log() const { return root_->property("log").toStringList(); }
    bool marked(int i) const {
        return row(i)->property("color").value<QColor>() == QColor(0xff14130c);
    }
    QString selected_name() const { return overlay_->property("selected_name").toString(); }

    QQuickItem* overlay_ = nullptr;
};

TEST_F(PresetBrowserTest, OpensUnderTheBoxWithOneRowPerName) {
    EXPECT_EQ(popup(), nullptr);
    open({"Init Moskel Zorp", "BASS | Sub Profundo", "PAD | Nube"}, "BASS | Sub Profundo");
    ASSERT_NE(popup(), nullptr);
    EXPECT_DOUBLE_EQ(popup()->height(), 780.0);
    QQuickItem* panel = find("PresetBrowserPanel");
    EXPECT_EQ(QRectF(panel->x(), panel->y(), panel->width(), panel->height()),
              QRectF(30, 40, 140, 86));
    EXPECT_EQ(panel->property("color").value<QColor>(), QColor(0xff0f0f09));
    EXPECT_EQ(panel->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor(0xff4a3d12));
    EXPECT_EQ(find("PresetBrowserRows")->property("count").toInt(), 3);
    EXPECT_EQ(QRectF(row(2)->x(), row(2)->y(), row(2)->width(), row(2)->height()),
              QRectF(4, 56, 130, 24));
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    EXPECT_EQ(
        row(1)->findChild<QQuickItem*>("PresetBrowserRowText")->property("color").value<QColor>(),
        QColor(0xfff2e9c8));
    EXPECT_EQ(find("PresetBrowserScrollMarkSlot")->property("item").value<QQuickItem*>(), nullptr);
    grab_to("preset_browser_short.png");
}

TEST_F(PresetBrowserTest, RowClickMarksThenSelectsThenCloses) {
    open(names(5), "Preset 1");
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, row_point(3));
    EXPECT_EQ(log(), (QStringList{"selected Preset 4, marked Preset 4", "close"}));
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(root_->property("beneath").toInt(), 0);
    // The mark keeps following the current preset after the click (a step with the arrows).
    overlay_->setProperty("current_name", "Preset 2");
    EXPECT_EQ(selected_name(), "Preset 2");
    root_->setProperty("browser_open", true);
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(3));
    // Clicking the current preset's row still selects it.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, row_point(1));
    EXPECT_EQ(log().mid(2), (QStringList{"selected Preset 2, marked Preset 2", "close"}));
}

TEST_F(PresetBrowserTest, SameNameTwiceMarksBoth) {
    open({"A", "Twin", "B", "Twin"}, "Twin");
    EXPECT_TRUE(marked(1));
    EXPECT_TRUE(marked(3));
    EXPECT_FALSE(marked(0));
}

TEST_F(PresetBrowserTest, BackdropClickOnlyCloses) {
    open(names(3), "Preset 1");
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, {300, 500});
    EXPECT_EQ(log(), QStringList{"close"});
    EXPECT_EQ(root_->property("beneath").toInt(), 0);
    // Below the backdrop's 780 a click reaches what lies beneath and leaves the browser open.
    root_->setProperty("browser_open", true);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, {300, 850});
    EXPECT_EQ(root_->property("beneath").toInt(), 1);
    EXPECT_NE(popup(), nullptr);
}

// Whatever lies beneath the panel is hidden by it: neither another mouse button nor the wheel
// may reach it, also where the list cannot scroll (any further).
TEST_F(PresetBrowserTest, NoPressOrWheelReachesWhatLiesBeneath) {
    auto wheel = [&](QPoint at, int delta_y) {
        static ulong time = 1000;
        QWheelEvent event(at, window_->mapToGlobal(at), QPoint(), QPoint(0, delta_y), Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        event.setTimestamp(time += 500);
        QCoreApplication::sendEvent(window_.get(), &event);
    };
    open(names(5), "Preset 1");
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(window_.get(), button, {}, row_point(2));  // on the panel
        QTest::mouseClick(window_.get(), button, {}, {300, 500});    // on the backdrop
    }
    EXPECT_EQ(root_->property("pressed_beneath").toInt(), 0);
    EXPECT_EQ(root_->property("beneath").toInt(), 0);
    // Only a left click closes the browser.
    EXPECT_NE(popup(), nullptr);
    EXPECT_TRUE(log().isEmpty());

    wheel(row_point(2), 120);  // a list that fits does not scroll
    overlay_->setProperty("names", names(36));
    wheel(row_point(2), 120);  // at the top already
    EXPECT_EQ(root_->property("wheeled_beneath").toInt(), 0);
    // The list itself still scrolls by the wheel.
    wheel(row_point(2), -120);
    QQuickItem* list = in_popup("PresetBrowserList");
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentY").toDouble() > 0.0; }));
    EXPECT_EQ(root_->property("wheeled_beneath").toInt(), 0);
}

TEST_F(PresetBrowserTest, EmptyListOpensAnEmptyPanel) {
    open({}, "");
    QQuickItem* panel = find("PresetBrowserPanel");
    EXPECT_DOUBLE_EQ(panel->height(), 10.0);
    EXPECT_EQ(find("PresetBrowserRows")->property("count").toInt(), 0);
    grab_to("preset_browser_empty.png");
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(log(), QStringList{"close"});
}

TEST_F(PresetBrowserTest, LongListScrollsWithAMark) {
    open(names(15), "Preset 1");
    QQuickItem* list = find("PresetBrowserList");
    EXPECT_FALSE(list->property("interactive").toBool());
    EXPECT_EQ(find("PresetBrowserScrollMarkSlot")->property("item").value<QQuickItem*>(), nullptr);
    // The 16th name brings the mark and drag scrolling, with the panel as high as before.
    overlay_->setProperty("names", names(36));
    EXPECT_TRUE(list->property("interactive").toBool());
    EXPECT_DOUBLE_EQ(find("PresetBrowserPanel")->height(), 398.0);
    QQuickItem* thumb = find("PresetBrowserScrollThumb");
    ASSERT_NE(thumb, nullptr);
    EXPECT_NEAR(thumb->height(), 163.95, 0.01);
    EXPECT_EQ(thumb->property("color").value<QColor>(), QColor(0xff8a7a3e));
    EXPECT_EQ(thumb->parentItem()->property("color").value<QColor>(), QColor(0xff2a2410));
    EXPECT_DOUBLE_EQ(thumb->y(), 0.0);

    // A drag moves the list; the thumb follows.
    QPoint from = row_point(10);
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, from);
    for (int dy = 10; dy <= 200; dy += 10)
        QTest::mouseMove(window_.get(), from - QPoint(0, dy), 10);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, from - QPoint(0, 200), 10);
    double content_y = list->property("contentY").toDouble();
    EXPECT_GT(content_y, 0.0);
    float position = popup()->property("scroll_position").toFloat();
    EXPECT_NEAR(position, content_y / (942.0 - 396.0), 1e-5);
    EXPECT_NEAR(thumb->y(), 226.05 * position, 0.01);
    grab_to("preset_browser_scrolled.png");

    // Scrolled to the end, the thumb's bottom meets the track's.
    list->setProperty("contentY", 942.0 - 396.0);
    EXPECT_FLOAT_EQ(popup()->property("scroll_position").toFloat(), 1.0f);
    EXPECT_NEAR(thumb->y() + thumb->height(), 390.0, 0.01);

    // Each opening starts at the top.
    root_->setProperty("browser_open", false);
    root_->setProperty("browser_open", true);
    EXPECT_DOUBLE_EQ(in_popup("PresetBrowserList")->property("contentY").toDouble(), 0.0);
}

// Ten thousand names build only the rows in view, wherever the list is scrolled; a row deep in
// the list sits at its place, shows its mark and is chosen like any other.
TEST_F(PresetBrowserTest, ALongListBuildsOnlyTheRowsInView) {
    open(names(10000), "Preset 5003");
    QQuickItem* rows = in_popup("PresetBrowserRows");
    EXPECT_EQ(rows->property("count").toInt(), 16);
    QQuickItem* list = in_popup("PresetBrowserList");
    list->setProperty("contentY", 26.0 * 5000);
    // Rows 4999 and 5015 show 2 pixels each at the edges, rows 5000 to 5014 fully.
    EXPECT_EQ(rows->property("count").toInt(), 17);
    QQuickItem* deep = row(3);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->property("name").toString(), "Preset 5003");
    EXPECT_DOUBLE_EQ(deep->y(), 4.0 + 26 * 5002);
    EXPECT_TRUE(marked(3));
    EXPECT_FALSE(marked(2));
    EXPECT_NEAR(find("PresetBrowserScrollThumb")->y(), 374.0 * 5000 * 26 / (260006.0 - 396.0),
                0.01);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, row_point(5003));
    EXPECT_EQ(log(), (QStringList{"selected Preset 5004, marked Preset 5004", "close"}));
}

TEST_F(PresetBrowserTest, LongNamesAreElidedAndStillChosenWhole) {
    const QString long_name = "LEAD | Un nombre larguísimo que no cabe en la fila";
    open({"Short", long_name}, "Short");
    auto text = [&](int i) { return row(i)->findChild<QQuickItem*>("PresetBrowserRowText"); };
    EXPECT_FALSE(text(0)->property("truncated").toBool());
    EXPECT_TRUE(text(1)->property("truncated").toBool());
    EXPECT_DOUBLE_EQ(text(1)->width(), 114.0);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, row_point(1) + QPoint(60, 0));
    EXPECT_EQ(log().first(), "selected " + long_name + ", marked " + long_name);
}

}  // namespace
