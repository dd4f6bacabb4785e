// Element rectangles of the sub-components, each relative to its parent element, in the states
// that show every conditional mark.
#include <cctype>
#include <limits>
#include <vector>

#include "centred_row.h"
#include "quick_fixture.h"

namespace {

using quick_fixture::items_named;
using quick_fixture::rect_in;

// Checks layout numbers at two levels: the CentredRow arithmetic on its own, then the rectangles
// of live QML components. The second part is table-driven. Each Case holds the QML of one
// component, which is placed in a fixed host, given focus if it can take it, and then searched for
// the named elements whose rectangles are compared. A new component or state needs only a new
// table entry.
TEST(CentredRowTest, FixedCellsAreCentredOrStartAtTheLeft) {
    CentredRow row;
    // The DCO panel strip: 446 px of cells in 448.
    EXPECT_EQ(row.positions({36, 148, 122, 58, 58}, 6, 448), (QList<double>{1, 43, 197, 325, 389}));
    // The cells sum to 422 and the four gaps of 6 add 24, so 446 leaves nothing to share out,
    // whereas 448 leaves 2 px and moves the row by 1.
    EXPECT_EQ(row.positions({36, 148, 122, 58, 58}, 6, 446), (QList<double>{0, 42, 196, 324, 388}));
    // Centring would start this row at -73; it starts at 0 instead and runs over on the right.
    EXPECT_EQ(row.positions({36, 148, 122, 58, 58}, 6, 300), (QList<double>{0, 42, 196, 324, 388}));
    // The content is 118 + 12 = 130 wide, so 34 px are left and the first cell starts at 17; the
    // next follow at 17 + 60 + 6 = 83 and 83 + 36 + 6 = 125.
    EXPECT_EQ(row.positions({60, 36, 22}, 6, 164), (QList<double>{17, 83, 125}));
    // A width that is not a number must not spread into the positions; the row starts at the left.
    EXPECT_EQ(row.positions({10}, 6, std::numeric_limits<double>::quiet_NaN()), (QList<double>{0}));
    EXPECT_TRUE(row.positions({}, 6, 100).isEmpty());
}

// One expected rectangle. Measuring against a chosen reference keeps the numbers local: a moved
// parent does not change the entries of its children.
struct Expect {
    const char* name;       // object name of the element (the first one found)
    const char* reference;  // object name of the element its rectangle is relative to
    // Position and size in the reference's coordinates, fractions included: the fourth option of a
    // 150 px selector starts at 3 * 37.5 = 112.5, and its mark 2 px further in.
    QRectF rect;
};

struct Case {
    // Also becomes the test's name once other characters are replaced by underscores, so labels
    // must still differ after that.
    const char* label;
    const char* component;  // QML of one component with objectName "subject"
    // Checked in order. A missing element ends the case, while a wrong number lets the remaining
    // entries run.
    std::vector<Expect> expect;
};

// The subject sits at (40, 40) of a 700 x 200 host; "focus_scope" of the subject gets focus.
const Case kCases[] = {
    {"switch S&H off",
     "ToggleSwitch { width: 30; height: 16; highlight: true }",
     {{"thumb", "subject", {2, 2, 12, 12}},
      {"ToggleSwitchHighlight", "subject", {34, 6, 4, 4}},
      {"focus_scope", "subject", {0, 0, 30, 16}},
      {"pointer_area", "subject", {0, 0, 30, 16}},
      {"ToggleSwitchFocusMark", "subject", {-3, -3, 36, 22}}}},
    {"switch default on",
     "ToggleSwitch { on: true; highlight: true }",
     {{"thumb", "subject", {20, 2, 12, 12}},
      {"ToggleSwitchHighlight", "subject", {38, 6, 4, 4}},
      {"ToggleSwitchFocusMark", "subject", {-3, -3, 40, 22}}}},
    {"switch 36 x 20 on",
     "ToggleSwitch { width: 36; height: 20; on: true; highlight: true }",
     {{"thumb", "subject", {22, 4, 12, 12}},
      {"ToggleSwitchHighlight", "subject", {40, 8, 4, 4}},
      {"ToggleSwitchFocusMark", "subject", {-3, -3, 42, 26}}}},
    {"hold toggle",
     "HoldToggle { highlight: true }",
     {{"label", "subject", {0, 0, 104, 10}},
      {"switch", "subject", {34, 26, 36, 20}},
      {"readout", "subject", {0, 64, 104, 12}},
      {"ToggleSwitchHighlight", "switch", {40, 8, 4, 4}}}},
    {"hold toggle 90 wide",
     "HoldToggle { width: 90 }",
     {{"label", "subject", {0, 0, 90, 10}},
      {"switch", "subject", {27, 26, 36, 20}},
      {"readout", "subject", {0, 64, 90, 12}}}},
    {"selector of 5, 148 x 26",
     R"(OptionSelector { width: 148; options: ["32", "16", "8", "4", "2"]; highlight: true })",
     {{"SelectorOption", "subject", {0, 0, 29.6, 26}},
      {"name", "SelectorOption", {2, 2, 25.6, 22}},
      {"SelectorOptionMark", "SelectorOption", {2, 2, 25.6, 22}},
      {"pointer_area", "SelectorOption", {0, 0, 29.6, 26}},
      {"SelectorMark", "subject", {152, 11, 4, 4}}}},
    {"selector 150 x 22, fourth selected",
     R"(OptionSelector { width: 150; height: 22; options: ["1", "2", "3", "4"];
                        selected_index: 3; highlight: true })",
     {{"SelectorOptionMark", "subject", {112.5 + 2, 2, 33.5, 18}},
      {"SelectorMark", "subject", {154, 9, 4, 4}}}},
    {"value bar 209.5, bipolar at 0.25",
     "MiniBar { width: 209.5; bipolar: true; param_value: 0.25; highlight: true }",
     {{"label", "subject", {0, 0, 159.5, 11}},
      {"readout", "subject", {161.5, 0, 48, 11}},
      {"track", "subject", {0, 17, 209.5, 6}},
      {"MiniBarCentreMark", "track", {104.25, 0, 1, 6}},
      {"fill_layer", "track", {52.375, 0, 52.375, 6}},
      {"fill", "fill_layer", {0, 0, 52.375, 6}},
      {"thumb", "track", {49.875, -5, 10, 16}},
      {"focus_scope", "track", {0, 0, 209.5, 6}},
      {"pointer_area", "subject", {0, 0, 209.5, 30}},
      {"MiniBarHighlight", "subject", {155.5, 3, 5, 5}},
      {"MiniBarFocusMark", "subject", {-3, -3, 215.5, 36}}}},
    {"value bar 200 at 0.3",
     "MiniBar { width: 200; param_value: 0.3 }",
     {{"fill_layer", "track", {0, 0, 60, 6}},
      {"thumb", "track", {57, -5, 10, 16}},
      {"MiniBarFocusMark", "subject", {-3, -3, 206, 36}}}},
    {"LED button A/B, on",
     "LedButton { width: 44; active: true }",
     {{"LedButtonGlow", "subject", {1, 1, 42, 28}},
      {"glow_fill", "LedButtonGlow", {0, 0, 42, 28}},
      {"label", "subject", {2, 2, 40, 26}},
      {"focus_scope", "subject", {0, 0, 44, 30}},
      {"pointer_area", "subject", {0, 0, 44, 30}},
      {"LedButtonLed", "subject", {-3, -3, 50, 36}}}},
    {"LED button BYPASS, on",
     "LedButton { width: 68; text: \"BYPASS\"; active: true }",
     {{"LedButtonGlow", "subject", {1, 1, 66, 28}},
      {"label", "subject", {2, 2, 64, 26}},
      {"LedButtonLed", "subject", {-3, -3, 74, 36}}}},
    {"choice button",
     "ChoiceButton { selected: true }",
     {{"pointer_area", "subject", {0, 0, 24, 24}}, {"lamp", "subject", {7, 7, 10, 10}}}},
    {"icon button",
     R"(IconButton { icon: "undo" })",
     {{"subject", "host", {40, 40, 16, 16}}, {"icon", "subject", {0, 0, 16, 16}}}},
    {"section divider", "SectionDivider { width: 208 }", {{"subject", "host", {40, 40, 208, 1}}}},
    {"DCO panel",
     "DcoPanel { pitch_highlight: true; width_highlight: true }",
     {{"subject", "host", {40, 40, 448, 70}},
      {"title", "subject", {1, 0, 36, 24}},
      {"range_selector", "subject", {43, 0, 148, 26}},
      {"wave_selector", "subject", {197, 0, 122, 26}},
      {"pitch_layer", "subject", {325, 0, 58, 64}},
      {"width_layer", "subject", {389, 0, 58, 64}},
      {"pitch_knob", "pitch_layer", {0, 0, 58, 64}},
      {"label", "pitch_knob", {0, 0, 58, 10}},
      {"value_text", "pitch_knob", {0, 50, 58, 12}},
      {"dial", "pitch_knob", {10, 10, 38, 38}},
      {"pointer", "dial", {0, 0, 38, 38}},
      {"DcoPitchKnobSegment", "dial", {0, 0, 38, 38}},
      {"DcoPitchKnobHighlight", "pitch_knob", {46, 11, 4, 4}},
      {"DcoWidthKnobHighlight", "width_knob", {46, 11, 4, 4}},
      {"SelectorOption", "range_selector", {0, 0, 29.6, 26}}}},
};

// Adds the table entry as test parameter to the ordinary Quick fixture, so each Case runs as a
// test of its own with a freshly loaded host.
class ComponentGeometryTest : public quick_fixture::QuickFixture,
                              public testing::WithParamInterface<Case> {};

TEST_P(ComponentGeometryTest, ElementRectangles) {
    const Case& c = GetParam();
    QString component = QString::fromUtf8(c.component);
    // Puts the name and position right after the first brace, so "MiniBar { width: 200 }" becomes
    // an item called subject at (40, 40). The closing semicolon separates them from the
    // component's own properties, which follow on the same line.
    component.insert(component.indexOf('{') + 1, R"( objectName: "subject"; x: 40; y: 40; )");
    const QString host = QStringLiteral(R"(
        import QtQuick
        import Tarvex.Ui
        Item {
            objectName: "host"
            width: 700; height: 200
            %1
        })")
                             .arg(component);
    // Both lookups are fatal on failure because everything below dereferences the subject.
    ASSERT_NE(load(host, {700, 200}), nullptr);
    QQuickItem* subject = find("subject");
    ASSERT_NE(subject, nullptr);
    // Focus marks are among the expected elements, so focus is given before anything is looked up.
    // Components without a focus_scope skip this step.
    if (auto* scope = subject->findChild<QQuickItem*>("focus_scope")) scope->forceActiveFocus();
    // Turns a table name into an item. The host and the subject are answered directly because the
    // search runs under the subject; any other name gives the first match, so "label" in the DCO
    // panel means the first label found. The return type is spelled out since the branches yield
    // different pointer types.
    auto first = [&](const char* name) -> QQuickItem* {
        if (QString(name) == "host") return root_.get();
        if (QString(name) == "subject") return subject;
        QList<QQuickItem*> found = items_named(subject, name);
        return found.isEmpty() ? nullptr : found.first();
    };
    for (const Expect& e : c.expect) {
        SCOPED_TRACE(testing::Message() << e.name << " in " << e.reference);
        QQuickItem* item = first(e.name);
        QQuickItem* reference = first(e.reference);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(reference, nullptr);
        // The table's bar thumbs show the numbers at work: a 10 px thumb travels the width minus
        // 10, so 0.3 on a 200 px bar puts it at 0.3 * 190 = 57, while the fill is 0.3 * 200 = 60
        // wide.
        const QRectF r = rect_in(item, reference);
        // Compared as floats with a small tolerance, since widths such as 29.6 have no exact
        // binary value.
        EXPECT_FLOAT_EQ(r.x(), e.rect.x());
        EXPECT_FLOAT_EQ(r.y(), e.rect.y());
        EXPECT_FLOAT_EQ(r.width(), e.rect.width());
        EXPECT_FLOAT_EQ(r.height(), e.rect.height());
    }
}

INSTANTIATE_TEST_SUITE_P(Components, ComponentGeometryTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "switch S&H off" becomes "switch_S_H_off".
                             std::string name;
                             for (char ch : std::string(info.param.label))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
