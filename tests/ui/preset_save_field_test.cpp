// The header's preset save field: the two-way name, its placeholder, SAVE, and the two
// accessibility actions of the name input.
#include <QSignalSpy>

#include "quick_fixture.h"
#include "utf8_offsets.h"

namespace {

TEST(Utf8OffsetsTest, ByteOffsetsMoveForwardToCharacterBoundaries) {
    Utf8Offsets offsets;
    // "h é l l o € x 😀": bytes 1, 2, 1, 1, 1, 3, 1, 4; UTF-16 units 1 each, 2 for the emoji.
    const QString text = QString::fromUtf8("h\u00e9llo\u20acx\U0001F600");
    struct Case {
        int byte_offset, position;
    } cases[] = {
        {-5, 0}, {0, 0},  {1, 1}, {2, 2},  // inside "é": on to its end
        {3, 2},  {6, 5},  {7, 6},          // inside "€"
        {10, 7},                           // after "x"
        {11, 9},                           // inside the emoji: past both of its UTF-16 units
        {14, 9}, {99, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offsets.text_position(text, c.byte_offset), c.position) << c.byte_offset;
}

class PresetSaveFieldTest : public quick_fixture::QuickFixture {
  protected:
    void SetUp() override {
        QuickFixture::SetUp();
        load(R"(
            import QtQuick
            import Tarvex.Ui
            Rectangle {
                id: host
                width: 180; height: 40; color: "#0a0a07"
                property string save_as_name: ""
                property string preset_name: "Init Moskel Zorp"
                signal save_requested(string name)
                PresetSaveField { objectName: "field"; x: 10; y: 5; main_window: host }
            })",
             {180, 40});
        field_ = find("field");
        input_ = find("PresetSaveFieldInput");
        saves_ = std::make_unique<QSignalSpy>(root_.get(), SIGNAL(save_requested(QString)));
    }
    QString name() const { return root_->property("save_as_name").toString(); }
    void set_name(const QString& n) { root_->setProperty("save_as_name", n); }
    bool hint_shown() const {
        return find("PresetSaveFieldHintSlot")->property("item").value<QQuickItem*>() != nullptr;
    }
    QPoint save_button() const { return {10 + 136, 5 + 15}; }

    QQuickItem* field_ = nullptr;
    QQuickItem* input_ = nullptr;
    std::unique_ptr<QSignalSpy> saves_;
};

TEST_F(PresetSaveFieldTest, NameIsLinkedBothWaysAndTheHintShowsWhileEmpty) {
    EXPECT_TRUE(hint_shown());
    grab_to("preset_save_field_empty.png");
    set_name("Init Moskel Zorp");
    EXPECT_EQ(input_->property("text").toString(), "Init Moskel Zorp");
    EXPECT_FALSE(hint_shown());
    grab_to("preset_save_field_named.png");

    // Typing writes the window's name at every keystroke, and not the preset name.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, {10 + 3, 5 + 3});  // the margin
    EXPECT_TRUE(input_->hasActiveFocus());
    QTest::keyClick(window_.get(), Qt::Key_End);
    QTest::keyClick(window_.get(), Qt::Key_2);
    EXPECT_EQ(name(), "Init Moskel Zorp2");
    EXPECT_EQ(root_->property("preset_name").toString(), "Init Moskel Zorp");
    for (int i = 0; i < 17; ++i)
        QTest::keyClick(window_.get(), Qt::Key_Backspace);
    EXPECT_EQ(name(), "");
    EXPECT_TRUE(hint_shown());
    QTest::keyClick(window_.get(), Qt::Key_Space);
    EXPECT_EQ(name(), " ");
    EXPECT_FALSE(hint_shown());

    // A name set from outside replaces what was typed, also while the input has focus.
    set_name("BASS | Sub Profundo");
    EXPECT_EQ(input_->property("text").toString(), "BASS | Sub Profundo");
    EXPECT_TRUE(input_->hasActiveFocus());
}

TEST_F(PresetSaveFieldTest, SaveRaisesTheNameUnchanged) {
    for (QString n : {QString(""), QString("  spaced  "), QString("BASS | Sub Profundo")}) {
        saves_->clear();
        set_name(n);
        QTest::mouseClick(window_.get(), Qt::LeftButton, {}, save_button());
        ASSERT_EQ(saves_->count(), 1);
        EXPECT_EQ(saves_->at(0).at(0).toString(), n);
        EXPECT_EQ(name(), n);  // the field neither trims nor clears
    }
    // The 4 pixels where the input and the button overlap belong to SAVE.
    saves_->clear();
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, {10 + 116, 5 + 15});
    EXPECT_EQ(saves_->count(), 1);
}

TEST_F(PresetSaveFieldTest, ReturnDoesNotSave) {
    set_name("Pad");
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, {10 + 40, 5 + 15});
    ASSERT_TRUE(input_->hasActiveFocus());
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_EQ(saves_->count(), 0);
    EXPECT_TRUE(input_->hasActiveFocus());
}

TEST_F(PresetSaveFieldTest, SaveLightsWhileHovered) {
    QQuickItem* button = find("PresetSaveButton");
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(0xff3a2f10));
    QTest::mouseMove(window_.get(), save_button());
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(0xff5a4915));
    grab_to("preset_save_field_hover.png");
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, save_button());
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(0xff5a4915));  // no pressed look
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, save_button());
    QTest::mouseMove(window_.get(), {10 + 40, 5 + 15});
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(0xff3a2f10));
}

TEST_F(PresetSaveFieldTest, AccessibilityActionsSetTheTextAndSelectByBytes) {
    QSignalSpy edited(input_, SIGNAL(textEdited()));
    QMetaObject::invokeMethod(field_, "set_value", Q_ARG(QString, "Lead \u00e9\u20ac"));
    EXPECT_EQ(name(), QString::fromUtf8("Lead \u00e9\u20ac"));
    EXPECT_EQ(input_->property("text").toString(), name());
    EXPECT_EQ(edited.count(), 1);
    // The window's later name still reaches the input.
    set_name(QString::fromUtf8("h\u00e9llo\u20acx"));
    EXPECT_EQ(input_->property("text").toString(), name());

    struct Case {
        int start, end;
        int sel_start, sel_end, cursor;
    } cases[] = {
        {2, 6, 2, 5, 5},    // 2 lies inside "é"; 6 is the start of "€"
        {6, 2, 2, 5, 2},    // the start stays the anchor, the end the cursor
        {-3, 99, 0, 7, 7},  // clamped to the text
        {7, 7, 6, 6, 6},    // inside "€": an empty selection after it
    };
    for (const Case& c : cases) {
        QMetaObject::invokeMethod(field_, "select_range", Q_ARG(int, c.start), Q_ARG(int, c.end));
        EXPECT_EQ(input_->property("selectionStart").toInt(), c.sel_start) << c.start;
        EXPECT_EQ(input_->property("selectionEnd").toInt(), c.sel_end) << c.start;
        EXPECT_EQ(input_->property("cursorPosition").toInt(), c.cursor) << c.start;
    }
    // A click on the field's margin focuses the input and keeps text and selection.
    QMetaObject::invokeMethod(field_, "select_range", Q_ARG(int, 1), Q_ARG(int, 5));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, {10 + 3, 5 + 27});
    EXPECT_TRUE(input_->hasActiveFocus());
    EXPECT_EQ(input_->property("selectedText").toString(), QString::fromUtf8("\u00e9ll"));
    EXPECT_EQ(name(), QString::fromUtf8("h\u00e9llo\u20acx"));
    grab_to("preset_save_field_selection.png");
}

}  // namespace
