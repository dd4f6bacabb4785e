// The DCO panel: defaults, the two selectors and two knobs reporting with their ids, values
// from the owner reaching the knobs, read-outs, rings and marks.
#include <QSignalSpy>

#include "quick_fixture.h"

namespace {

using quick_fixture::centre_of;
using quick_fixture::live_count;

using quick_fixture::items_named;

// "second" is bound like the window's DCO 2 panel: its owner stores every report in its own
// properties; "bare" has nothing linked.
const char* const kHost = R"(
import QtQuick
import Tarvex.Ui
Item {
    id: root
    width: 460; height: 170
    property real osc2_pitch: 0.5
    property real osc2_width: 0.5
    property int osc2_range: 2
    property int osc2_wave: 0
    property bool pitch_flag: false
    DcoPanel {
        objectName: "second"
        y: 0
        title: "DCO 2"; pitch_id: "osc2_pitch"; width_id: "osc2_width"
        pitch_value: root.osc2_pitch
        width_value: root.osc2_width
        range_index: root.osc2_range
        wave_index: root.osc2_wave
        pitch_highlight: root.pitch_flag
        onPitch_changed: (id, v) => root.osc2_pitch = v
        onWidth_changed: (id, v) => root.osc2_width = v
        onRange_chosen: (index) => root.osc2_range = index
        onWave_chosen: (index) => root.osc2_wave = index
    }
    DcoPanel { objectName: "bare"; y: 90 }
}
)";

// Loads two panels into one host and checks the round trip between a panel and its owner. A click
// or key makes panel_ send a signal, the host's handler stores the value in a property of root_,
// and the binding brings it back to the panel. Setting the root property directly plays the part
// of a preset. bare_ has no links and shows the defaults. Both panels contain parts of the same
// names, so the helpers search below the panel they are given.
class DcoPanelTest : public quick_fixture::QuickFixture {
  protected:
    void SetUp() override {
        QuickFixture::SetUp();
        ASSERT_NE(load(kHost, {460, 170}), nullptr);
        panel_ = find("second");
        bare_ = find("bare");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them.
        ASSERT_NE(panel_, nullptr);
        ASSERT_NE(bare_, nullptr);
    }
    QQuickItem* part(QQuickItem* panel, const char* name) const {
        return panel->findChild<QQuickItem*>(name);
    }
    QList<QQuickItem*> options(QQuickItem* panel, const char* selector) const {
        // An object dropped with deleteLater stays in the tree until its DeferredDelete event is
        // handled. Sending those events first keeps dropped cells out of the list, so an index
        // matches the cell on show.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return items_named(part(panel, selector), "SelectorOption");
    }
    // Gives the index of the first cell whose selected is true, or -1 when there is none.
    int selected_option(QQuickItem* panel, const char* selector) const {
        QList<QQuickItem*> cells = options(panel, selector);
        for (int i = 0; i < cells.size(); ++i) {
            if (cells[i]->property("selected").toBool()) return i;
        }
        return -1;
    }
    // Precondition: i is a valid option index and that cell has a child called "name"; neither is
    // checked here.
    QString option_name(QQuickItem* panel, const char* selector, int i) const {
        return options(panel, selector)[i]
            ->findChild<QQuickItem*>("name")
            ->property("text")
            .toString();
    }
    QString read_out(QQuickItem* panel, const char* knob) const {
        return part(panel, knob)->property("value_text").toString();
    }
    int lit(QQuickItem* knob, const char* segment) const {
        int n = 0;
        for (QQuickItem* s : items_named(knob, segment))
            n += s->property("lit").toBool() ? 1 : 0;
        return n;
    }

    QQuickItem* panel_ = nullptr;
    QQuickItem* bare_ = nullptr;
};

TEST_F(DcoPanelTest, DefaultsBeforeTheOwnerLinksAnything) {
    EXPECT_EQ(part(bare_, "title")->property("text").toString(), "DCO 1");
    EXPECT_EQ(selected_option(bare_, "range_selector"), 2);
    EXPECT_EQ(option_name(bare_, "range_selector", 2), "8");
    EXPECT_EQ(selected_option(bare_, "wave_selector"), 0);
    EXPECT_EQ(option_name(bare_, "wave_selector", 0), "OFF");
    EXPECT_EQ(part(bare_, "pitch_knob")->property("value").toDouble(), 0.5);
    EXPECT_EQ(part(bare_, "width_knob")->property("value").toDouble(), 0.5);
    // The read-out maps 0..1 linearly onto -12..12: 0.5 gives -12 + 24 * 0.5 = 0. The width
    // read-out is the value times 100.
    EXPECT_EQ(read_out(bare_, "pitch_knob"), "0 st");
    EXPECT_EQ(read_out(bare_, "width_knob"), "50%");
    EXPECT_EQ(part(bare_, "pitch_knob")->property("param_id").toString(), "osc1_pitch");
    EXPECT_EQ(part(bare_, "width_knob")->property("param_id").toString(), "osc1_width");
    const QStringList range{"32", "16", "8", "4", "2"};
    const QStringList wave{"OFF", "SAW", "SQR", "ENH"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(option_name(bare_, "range_selector", i), range[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(option_name(bare_, "wave_selector", i), wave[i]);
}

TEST_F(DcoPanelTest, SelectorsReportTheIndexAndFollowTheOwner) {
    // The panel is held as a plain QQuickItem, so there is no member pointer for its signals and
    // they are named by their signature text.
    QSignalSpy range(panel_, SIGNAL(range_chosen(int)));
    QSignalSpy wave(panel_, SIGNAL(wave_chosen(int)));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {},
                      centre_of(options(panel_, "range_selector")[4]));  // "2"
    // Has to be an ASSERT: the next line reads entry 0, which must exist.
    ASSERT_EQ(range.count(), 1);
    EXPECT_EQ(range.at(0).at(0).toInt(), 4);
    // The selection gets here through the owner: the handler stored 4 in osc2_range, and
    // range_index is bound to it.
    EXPECT_EQ(selected_option(panel_, "range_selector"), 4);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {},
                      centre_of(options(panel_, "wave_selector")[2]));  // "SQR"
    ASSERT_EQ(wave.count(), 1);
    EXPECT_EQ(wave.at(0).at(0).toInt(), 2);
    EXPECT_EQ(selected_option(panel_, "wave_selector"), 2);
    // The wave click leaves the range spy at the one report of the first click, so the two
    // selectors do not share a signal.
    EXPECT_EQ(range.count(), 1);
    // A preset moves the selection without a report.
    root_->setProperty("osc2_range", 0);
    EXPECT_EQ(selected_option(panel_, "range_selector"), 0);
    EXPECT_EQ(range.count(), 1);
}

TEST_F(DcoPanelTest, KnobsReportWithThePanelIds) {
    QSignalSpy pitch(panel_, SIGNAL(pitch_changed(QString, double)));
    QSignalSpy width(panel_, SIGNAL(width_changed(QString, double)));
    QQuickItem* pitch_knob = part(panel_, "pitch_knob");
    QQuickItem* width_knob = part(panel_, "width_knob");

    // The click itself changes no value: the single report counted below comes from the key.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(width_knob));  // focus
    QTest::keyClick(window_.get(), Qt::Key_Up);
    ASSERT_EQ(width.count(), 1);
    EXPECT_EQ(width.at(0).at(0).toString(), "osc2_width");
    // One Key_Up adds 0.02 to 0.5. 0.52 has no exact binary form, so both sides are compared as
    // float to keep rounding in the last digits of the double from failing the test.
    EXPECT_EQ(static_cast<float>(width.at(0).at(1).toDouble()), 0.52f);
    EXPECT_EQ(read_out(panel_, "width_knob"), "52%");

    QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, centre_of(pitch_knob));
    // The number of reports a double click causes is left open; only the last one counts, and it
    // must carry the default 0.5.
    ASSERT_GE(pitch.count(), 1);
    EXPECT_EQ(pitch.last().at(0).toString(), "osc2_pitch");
    EXPECT_EQ(pitch.last().at(1).toDouble(), 0.5);
    EXPECT_EQ(pitch_knob->property("value").toDouble(), 0.5);

    // The id is read at each report.
    panel_->setProperty("pitch_id", "osc1_pitch");
    // The key reaches the pitch knob because the double click left the focus there. End jumps to
    // the top of the range, 1.0.
    QTest::keyClick(window_.get(), Qt::Key_End);
    EXPECT_EQ(pitch.last().at(0).toString(), "osc1_pitch");
    EXPECT_EQ(pitch.last().at(1).toDouble(), 1.0);
    EXPECT_EQ(read_out(panel_, "pitch_knob"), "12 st");
    EXPECT_EQ(width.count(), 1);
}

TEST_F(DcoPanelTest, OwnerValuesReachTheKnobsAfterTheUserMovedThem) {
    QQuickItem* pitch_knob = part(panel_, "pitch_knob");
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(pitch_knob));
    // The user's move has to come before the owner's. An assignment to a bound QML property from
    // script drops its binding, so a knob that overwrote its own value here would miss the preset
    // below.
    QTest::keyClick(window_.get(), Qt::Key_Home);
    EXPECT_EQ(pitch_knob->property("value").toDouble(), 0.0);
    EXPECT_EQ(read_out(panel_, "pitch_knob"), "-12 st");
    // One segment stays lit even at 0. Of the 64 segments, 0 lights 1, 0.5 lights 32 and 1 lights
    // 64.
    EXPECT_EQ(lit(pitch_knob, "DcoPitchKnobSegment"), 1);
    root_->setProperty("osc2_pitch", 1.0);  // a preset
    EXPECT_EQ(pitch_knob->property("value").toDouble(), 1.0);
    EXPECT_EQ(lit(pitch_knob, "DcoPitchKnobSegment"), 64);
    root_->setProperty("osc2_pitch", 0.5);
    EXPECT_EQ(lit(pitch_knob, "DcoPitchKnobSegment"), 32);
    // The ring keeps its 64 segments at half value; only their lit flags differ.
    EXPECT_EQ(items_named(pitch_knob, "DcoPitchKnobSegment").size(), 64);
    root_->setProperty("osc2_width", 0.0);
    EXPECT_EQ(read_out(panel_, "width_knob"), "0%");
    root_->setProperty("osc2_width", 1.0);
    EXPECT_EQ(read_out(panel_, "width_knob"), "100%");
}

TEST_F(DcoPanelTest, HighlightDotAndFocusOutlineAreIndependent) {
    QQuickItem* pitch_knob = part(panel_, "pitch_knob");
    root_->setProperty("pitch_flag", true);
    EXPECT_EQ(live_count(pitch_knob, "DcoPitchKnobHighlight"), 1);
    EXPECT_EQ(live_count(panel_, "DcoWidthKnobHighlight"), 0);
    EXPECT_EQ(live_count(pitch_knob, "DcoPitchKnobFocusMark"), 0);
    // Focus arrives while the highlight is on, and then the highlight goes while the focus stays.
    // Changing one at a time shows that neither mark depends on the other.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(pitch_knob));
    EXPECT_EQ(live_count(pitch_knob, "DcoPitchKnobFocusMark"), 1);
    root_->setProperty("pitch_flag", false);
    EXPECT_EQ(live_count(pitch_knob, "DcoPitchKnobHighlight"), 0);
    EXPECT_EQ(live_count(pitch_knob, "DcoPitchKnobFocusMark"), 1);
    // Focus moves to the other knob of the same panel and the outline goes with it.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(part(panel_, "width_knob")));
    EXPECT_EQ(live_count(pitch_knob, "DcoPitchKnobFocusMark"), 0);
    EXPECT_EQ(live_count(panel_, "DcoWidthKnobFocusMark"), 1);
}

}  // namespace
