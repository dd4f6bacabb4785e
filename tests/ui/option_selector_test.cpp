// The option selector: equal cells, the selected mark, choosing by click, and the highlight dot.
#include <QSignalSpy>

#include "option_selector_rules.h"
#include "quick_fixture.h"

namespace {

using quick_fixture::centre_of;

using quick_fixture::items_named;

// The float checks here are exact, not within a tolerance, so a change in the order of rounding
// and multiplying can break them.
TEST(OptionSelectorRulesTest, CellsTileTheBox) {
    OptionSelectorRules rules;
    // 148 / 5: cells of 29.6 at multiples of it.
    const float x5[] = {0.0f, 29.6f, 59.2f, 88.8f, 118.4f};
    // Five options in 148 px: cell 3 starts at 3 * 29.6 = 88.8.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rules.cell_x(i, 148, 5), x5[i]) << i;
    EXPECT_EQ(rules.cell_width(148, 5), 29.6f);
    // 208 / 7 rounds to float only after the product: 3 * (208 / 7) = 89.142857...
    EXPECT_EQ(rules.cell_width(208, 7), static_cast<float>(208.0 / 7));
    EXPECT_EQ(rules.cell_x(3, 208, 7), static_cast<float>(3 * (208.0 / 7)));
    // The last of seven cells must end exactly on the box's right edge, so rounding leaves neither
    // a gap nor an overrun.
    EXPECT_EQ(rules.cell_x(6, 208, 7) + rules.cell_width(208, 7), 208.0f);
    // No options: no cells and no division by zero.
    EXPECT_EQ(rules.cell_width(120, 0), 0.0f);
    EXPECT_EQ(rules.cell_x(0, 120, 0), 0.0f);
    // A negative option count is treated as no rows, not passed on.
    EXPECT_EQ(rules.row_count(-3), 0);
    EXPECT_EQ(rules.row_count(4), 4);
}

TEST(OptionSelectorRulesTest, SelectionAndNames) {
    OptionSelectorRules rules;
    EXPECT_TRUE(rules.is_selected(2, 2));
    EXPECT_FALSE(rules.is_selected(2, 1));
    // -1 stands outside the option indices and must not match the first option.
    EXPECT_FALSE(rules.is_selected(-1, 0));
    const QStringList names{"LO", "BAND"};
    EXPECT_EQ(rules.option_text(names, 1), "BAND");
    // Two names make 0 and 1 the valid indices. 2 is one past the end and -1 is below the start,
    // and neither may read outside the list.
    EXPECT_EQ(rules.option_text(names, 2), "");
    EXPECT_EQ(rules.option_text(names, -1), "");
}

// "owned" is the control oscillator's wave selector with an owner that stores each choice.
const char* const kHost = R"(
import QtQuick
import Tarvex.Ui
Item {
    id: root
    width: 400; height: 200
    property int step: 0
    property bool flag: false
    OptionSelector {
        objectName: "owned"
        x: 10; y: 10; width: 208; height: 28
        options: ["TRI", "SIN", "SQR", "SAW+", "SAW-", "NOI", "RND"]
        selected_index: root.step
        highlight: root.flag
        text_size: 8
        onChosen: (index) => root.step = index
    }
    OptionSelector { objectName: "defaults"; x: 10; y: 60; width: 100 }
    OptionSelector { objectName: "empty"; x: 10; y: 100; width: 100; options: [] }
}
)";

// Loads the host scene afresh for each test and keeps the "owned" selector at hand. A failed
// ASSERT in SetUp stops the test body from running, so the tests can use owned_ without a null
// check.
class OptionSelectorTest : public quick_fixture::QuickFixture {
  protected:
    void SetUp() override {
        QuickFixture::SetUp();
        ASSERT_NE(load(kHost), nullptr);
        owned_ = find("owned");
        ASSERT_NE(owned_, nullptr);
    }
    // Deletions posted with deleteLater are carried out first; otherwise cells already replaced by
    // a new options list could still be counted. Call it again after a change instead of keeping
    // the old list.
    QList<QQuickItem*> options(const char* selector) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return items_named(find(selector), "SelectorOption");
    }
    QQuickItem* name_text(QQuickItem* option) { return option->findChild<QQuickItem*>("name"); }
    // The mark is looked up as an item inside the option, so being selected means that the item
    // exists there.
    bool marked(QQuickItem* option) { return !items_named(option, "SelectorOptionMark").isEmpty(); }

    QQuickItem* owned_ = nullptr;
};

// The click travels through the owner: chosen(6) runs the host's onChosen, which sets root.step,
// and the selected_index binding then brings the mark to cell 6.
TEST_F(OptionSelectorTest, ClickReportsTheOptionSelectionFollowsTheOwner) {
    QSignalSpy spy(owned_, SIGNAL(chosen(int)));
    QList<QQuickItem*> cells = options("owned");
    ASSERT_EQ(cells.size(), 7);
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(cells[6]));  // "RND"
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 6);
    EXPECT_TRUE(marked(cells[6]));
    EXPECT_FALSE(marked(cells[0]));
    EXPECT_EQ(name_text(cells[6])->property("color").value<QColor>(), QColor(0x060605));
    EXPECT_EQ(name_text(cells[0])->property("color").value<QColor>(), QColor(0xb9a96a));
    // The selected option reports again.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(cells[6]));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 6);
}

// Here the change starts at the owner, so the mark must move through the binding while chosen
// stays silent.
TEST_F(OptionSelectorTest, OwnerStepMovesTheMarkWithoutReport) {
    QSignalSpy spy(owned_, SIGNAL(chosen(int)));
    root_->setProperty("step", 3);
    QList<QQuickItem*> cells = options("owned");
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_EQ(marked(cells[i]), i == 3) << i;
    EXPECT_EQ(name_text(cells[3])->property("text").toString(), "SAW+");
    EXPECT_FLOAT_EQ(name_text(cells[3])->property("font").value<QFont>().pixelSize(), 8);
    // An index outside the options marks none.
    root_->setProperty("step", 7);
    // Seven options end at index 6, so step 7 is one past the last.
    cells = options("owned");
    for (QQuickItem* c : cells)
        EXPECT_FALSE(marked(c));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(OptionSelectorTest, DefaultsAndEmptyList) {
    QList<QQuickItem*> cells = options("defaults");
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(name_text(cells[0])->property("text").toString(), "A");
    EXPECT_EQ(name_text(cells[1])->property("text").toString(), "B");
    EXPECT_TRUE(marked(cells[0]));
    // Two default options share the 100 px width: 100 / 2 = 50.
    EXPECT_EQ(cells[1]->width(), 50.0);
    EXPECT_EQ(find("defaults")->height(), 26.0);
    EXPECT_TRUE(options("empty").isEmpty());
    // The options may change at run time.
    find("empty")->setProperty("options", QStringList{"8", "16", "32"});
    EXPECT_EQ(options("empty").size(), 3);
}

TEST_F(OptionSelectorTest, HighlightDotComesAndGoes) {
    EXPECT_TRUE(items_named(owned_, "SelectorMark").isEmpty());
    root_->setProperty("flag", true);
    QList<QQuickItem*> dots = items_named(owned_, "SelectorMark");
    ASSERT_EQ(dots.size(), 1);
    // The selector is 208 x 28: the dot starts 4 px past its right edge (208 + 4 = 212) and is
    // centred in its height, (28 - 4) / 2 = 12.
    EXPECT_EQ(quick_fixture::rect_in(dots[0], owned_), QRectF(212, 12, 4, 4));
    root_->setProperty("flag", false);
    EXPECT_EQ(quick_fixture::live_count(owned_, "SelectorMark"), 0);
}

}  // namespace
