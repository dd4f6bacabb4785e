// CountModel rows and the font-list resolution that the components share.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "count_model.h"
#include "quick_fixture.h"
#include "ui_fonts.h"

namespace {

// Drives a list model through size changes and checks that row i holds i, while Qt's model tester
// watches the change signals. The second test resolves comma-separated font lists to a single
// family.
TEST(CountModel, RowICarriesI) {
    CountModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.set_count(64);
    ASSERT_EQ(model.rowCount(), 64);
    const int role = model.roleNames().key("row_data");
    EXPECT_EQ(model.data(model.index(0), role).toInt(), 0);
    EXPECT_EQ(model.data(model.index(63), role).toInt(), 63);
    EXPECT_FALSE(model.data(model.index(64), role).isValid());
    model.set_count(64);  // unchanged: no reset
    EXPECT_EQ(resets.count(), 1);
    // A negative count empties the model: -3 leaves 0 rows.
    model.set_count(-3);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(UiFonts, TakesTheFirstInstalledFamily) {
    quick_fixture::app();
    EXPECT_EQ(UiFonts::first_installed("No Such Face, Inter, sans-serif"), "Inter");
    // Names are tried from left to right, and the closing generic name comes back as it stands.
    EXPECT_EQ(UiFonts::first_installed("No Such Face, Other Missing, monospace"), "monospace");
    EXPECT_EQ(UiFonts::label_family(), "Inter");
}

}  // namespace
