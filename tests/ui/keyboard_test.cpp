// The on-screen keyboard: key notes and places, which key a press lands on, the note events of
// press, release, drag and cancel, and the held-note marks.
#include <QSignalSpy>
#include <QStandardItemModel>
#include <set>
#include <vector>

#include "held_note_set.h"
#include "keyboard_layout.h"
#include "note_list_model.h"
#include "quick_fixture.h"

namespace {

const QList<int> kWhiteOffsets{0, 2, 4, 5, 7, 9, 11};
const QList<int> kBlackOffsets{1, 3, 6, 8, 10};
const QList<int> kBlackSlots{0, 1, 3, 4, 5};

TEST(KeyboardLayoutTest, NotesAndSlotsOfFourOctaves) {
    KeyboardLayout k;
    const int white[] = {36, 38, 40, 41, 43, 45, 47, 48};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(k.white_key_note(36, i, kWhiteOffsets), white[i]);
    EXPECT_EQ(k.white_key_note(36, 14, kWhiteOffsets), 60);
    EXPECT_EQ(k.white_key_note(36, 28, kWhiteOffsets), 84);
    const int black[] = {37, 39, 42, 44, 46, 49};
    const int slot[] = {0, 1, 3, 4, 5, 7};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(k.black_key_note(36, j, kBlackOffsets), black[j]);
        EXPECT_EQ(k.black_key_slot(j, kBlackSlots), slot[j]);
    }
    EXPECT_EQ(k.black_key_note(36, 19, kBlackOffsets), 82);
    EXPECT_EQ(k.black_key_slot(19, kBlackSlots), 26);
    // A list too short adds nothing for the missing rows.
    EXPECT_EQ(k.white_key_note(36, 6, {0, 2}), 36);
}

TEST(KeyboardLayoutTest, CountsWidthsAndPlaces) {
    KeyboardLayout k;
    EXPECT_EQ(k.white_key_count(4), 29);
    EXPECT_EQ(k.black_key_count(4), 20);
    EXPECT_EQ(k.white_key_count(0), 1);
    EXPECT_EQ(k.black_key_count(0), 0);
    EXPECT_EQ(k.white_key_count(-1), 0);
    EXPECT_EQ(k.black_key_count(-1), 0);
    EXPECT_FLOAT_EQ(k.white_key_width(870, 4), 30.0f);
    EXPECT_FLOAT_EQ(k.black_key_width(30), 15.6f);
    EXPECT_FLOAT_EQ(k.white_key_x(14, 30), 420.0f);
    EXPECT_FLOAT_EQ(k.black_key_x(14, 30), 442.2f);
    // The window's 1068 wide keyboard: black key 0 centred on the first white boundary.
    float w = k.white_key_width(1068, 4);
    EXPECT_NEAR(w, 36.8276, 1e-3);
    EXPECT_NEAR(k.black_key_x(0, w), 0.74 * w, 1e-4);
    EXPECT_NEAR(k.black_key_width(w), 19.151, 1e-3);
    EXPECT_TRUE(k.is_c(36));
    EXPECT_TRUE(k.is_c(84));
    EXPECT_TRUE(k.is_c(-12));
    EXPECT_FALSE(k.is_c(37));
}

// Keyboard 870 × 80: white keys every 30 (29 wide), black keys 15.6 wide and 44 high, black key 0
// spanning x 22.2 to 37.8.
TEST(KeyboardLayoutTest, NoteUnderThePointer) {
    KeyboardLayout k;
    const KeyboardShape shape{36, 4, 870, 80, kWhiteOffsets, kBlackOffsets, kBlackSlots};
    struct Case {
        double x, y;
        int note;
    } cases[] = {
        {5, 70, 36},       // white key 0
        {5, 10, 36},       // upper part of C, left of the first black key
        {22.1, 10, 36},    // just left of black key 0
        {22.21, 10, 37},   // black key 0 starts at 22.2
        {37.7, 43.9, 37},  // lower right corner of black key 0
        {37.81, 10, 38},   // just right of black key 0: white key 1
        {25, 44, 36},      // below black key 0, left of the boundary: white key 0
        {35, 44, 38},      // below black key 0, right of the boundary: white key 1
        {29.5, 60, -1},    // the 1-pixel gap between white keys 0 and 1
        {89.5, 10, -1},    // E and F: no black key, only the gap
        {88.9, 10, 40},    // E
        {90, 10, 41},      // F
        {868.9, 79, 84},   // the top C
        {869.5, 40, -1},   // right of the last key
        {-1, 40, -1},      // outside the keyboard
        {400, 80, -1},     // below it
    };
    for (const Case& c : cases)
        EXPECT_EQ(k.note_at(shape, c.x, c.y), c.note) << "at " << c.x << ", " << c.y;
}

// Rows are kept and given their new notes; only the rows past the shorter list come or go.
TEST(NoteListModelTest, ReportsOnlyTheRowsThatChangedCameOrWent) {
    struct Step {
        QList<int> notes;
        QList<QPair<int, int>> changed;  // first and last row of each change report
        QPair<int, int> removed;         // first and last row, or (-1, -1)
        QPair<int, int> inserted;
    };
    const QPair<int, int> none{-1, -1};
    const Step steps[] = {
        {{60, 64}, {}, none, {0, 1}},
        {{60, 64}, {}, none, none},  // the same list reports nothing
        {{61, 64}, {{0, 0}}, none, none},
        // Every note new and one more: the two rows change in one run, the third is added.
        {{50, 51, 52}, {{0, 1}}, none, {2, 2}},
        // Runs apart are reported apart; the shorter list drops the last rows first.
        {{40, 51}, {{0, 0}}, {2, 2}, none},
        {{40, 51, 52, 53, 54}, {}, none, {2, 4}},
        {{41, 51, 42, 53}, {{0, 0}, {2, 2}}, {4, 4}, none},
        {{}, {}, {0, 3}, none},
    };
    NoteListModel model;
    for (const Step& step : steps) {
        SCOPED_TRACE(QDebug::toString(step.notes).toStdString());
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy notes_changed(&model, &NoteListModel::notes_changed);
        const bool same = model.notes().size() == step.notes.size() &&
                          std::equal(step.notes.begin(), step.notes.end(), model.notes().begin());
        model.set_notes(step.notes);
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(notes_changed.count(), same ? 0 : 1);  // once for the whole list
        QList<QPair<int, int>> runs;
        for (const auto& args : changed)
            runs.push_back({args[0].toModelIndex().row(), args[1].toModelIndex().row()});
        EXPECT_EQ(runs, step.changed);
        const auto rows = [](const QSignalSpy& spy) {
            return spy.isEmpty() ? QPair<int, int>{-1, -1}
                                 : QPair<int, int>{spy[0][1].toInt(), spy[0][2].toInt()};
        };
        EXPECT_LE(removed.count(), 1);
        EXPECT_EQ(rows(removed), step.removed);
        EXPECT_LE(inserted.count(), 1);
        EXPECT_EQ(rows(inserted), step.inserted);
        // As vectors: QList's own comparison hands memcmp the null data of two empty lists.
        const QList<int> shown = model.notes();
        EXPECT_EQ(std::vector<int>(shown.begin(), shown.end()),
                  std::vector<int>(step.notes.begin(), step.notes.end()));
        ASSERT_EQ(model.rowCount(), step.notes.size());
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.data(model.index(row), Qt::DisplayRole).toInt(), step.notes[row]);
    }
}

// The held notes of `set`, read back from its flags.
std::vector<int> held_of(const HeldNoteSet& set) {
    std::vector<int> held;
    const QList<bool> flags = set.held();
    EXPECT_EQ(flags.size(), HeldNoteSet::note_count);
    for (int n = 0; n < flags.size(); ++n) {
        EXPECT_EQ(flags[n], set.is_held(n));
        if (flags[n]) held.push_back(n);
    }
    return held;
}

TEST(HeldNoteSetTest, FlagsTheNotesOfAListOrAModel) {
    HeldNoteSet set;
    QSignalSpy changed(&set, &HeldNoteSet::held_changed);
    EXPECT_EQ(held_of(set), std::vector<int>{});
    // Only whole notes of 0 to 127 count, in any order, each once; a fraction is cut off.
    set.set_notes(QVariantList{64, 60, 60, 127, 0, -1, 128, 61.5, QString("x"), QVariant()});
    EXPECT_EQ(held_of(set), (std::vector<int>{0, 60, 61, 64, 127}));
    EXPECT_EQ(changed.count(), 1);
    set.set_notes(QVariant::fromValue(QList<int>{0, 60, 61, 64, 127}));  // the same notes
    EXPECT_EQ(changed.count(), 1);

    // The window's model: one change for a whole new list, however many rows it touched.
    NoteListModel notes;
    notes.set_notes({40, 41, 42});
    set.set_notes(QVariant::fromValue(&notes));
    EXPECT_EQ(held_of(set), (std::vector<int>{40, 41, 42}));
    changed.clear();
    notes.set_notes({41, 50, 43, 44, 45});
    EXPECT_EQ(held_of(set), (std::vector<int>{41, 43, 44, 45, 50}));
    EXPECT_EQ(changed.count(), 1);
    notes.set_notes({45, 44, 43, 50, 41});  // reordered: the same notes
    EXPECT_EQ(changed.count(), 1);

    // Any other list model, by its one role or else its display role.
    QStandardItemModel other;
    other.appendRow(new QStandardItem("70"));
    set.set_notes(QVariant::fromValue(&other));
    EXPECT_EQ(held_of(set), std::vector<int>{70});
    other.appendRow(new QStandardItem("72"));
    EXPECT_EQ(held_of(set), (std::vector<int>{70, 72}));
    other.item(0)->setText("71");
    EXPECT_EQ(held_of(set), (std::vector<int>{71, 72}));
    notes.set_notes({1});  // the model given before is no longer followed
    EXPECT_EQ(held_of(set), (std::vector<int>{71, 72}));

    // A model that goes away leaves nothing held; so does an object that is no model.
    {
        NoteListModel gone;
        gone.set_notes({80});
        set.set_notes(QVariant::fromValue(&gone));
        EXPECT_EQ(held_of(set), std::vector<int>{80});
    }
    EXPECT_EQ(held_of(set), std::vector<int>{});
    set.set_notes(QVariant::fromValue(&changed));
    EXPECT_EQ(held_of(set), std::vector<int>{});
}

class KeyboardTest : public quick_fixture::QuickFixture {
  protected:
    // The keyboard 870 wide at (10, 10), so key coordinates are window coordinates − 10.
    QQuickItem* load_keyboard() {
        QQuickItem* root = load(R"(
            import QtQuick
            import Tarvex.Ui
            Rectangle {
                width: 900; height: 110; color: "#0a0a07"
                property NoteListModel held: NoteListModel {}
                Keyboard { objectName: "keyboard"; x: 10; y: 10; width: 870; held_notes: held }
            })",
                                {900, 110});
        keyboard_ = find("keyboard");
        held_ = root->property("held").value<NoteListModel*>();
        on_ = std::make_unique<QSignalSpy>(keyboard_, SIGNAL(note_on(int, double)));
        off_ = std::make_unique<QSignalSpy>(keyboard_, SIGNAL(note_off(int)));
        return root;
    }
    QPoint at(int x, int y) const { return {10 + x, 10 + y}; }

    QQuickItem* key(const char* repeater, int index) const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(find(repeater), "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, index));
        return item;
    }
    static bool is_mark(QQuickItem* item) { return item->objectName().endsWith("KeyHeldMark"); }
    // The visible held marks of one key.
    int marks_shown(QQuickItem* key) const {
        int shown = 0;
        for (QQuickItem* child : key->childItems())
            if (is_mark(child) && child->isVisible()) ++shown;
        return shown;
    }
    int keys_marked() const {
        int marked = 0;
        for (int i = 0; i < 29; ++i)
            marked += marks_shown(key("WhiteKeys", i));
        for (int j = 0; j < 20; ++j)
            marked += marks_shown(key("BlackKeys", j));
        return marked;
    }

    QQuickItem* keyboard_ = nullptr;
    NoteListModel* held_ = nullptr;
    std::unique_ptr<QSignalSpy> on_, off_;
};

TEST_F(KeyboardTest, BuildsTheKeysOfFourOctaves) {
    load_keyboard();
    EXPECT_EQ(find("WhiteKeys")->property("count").toInt(), 29);
    EXPECT_EQ(find("BlackKeys")->property("count").toInt(), 20);
    QQuickItem* c4 = key("WhiteKeys", 14);
    EXPECT_EQ(c4->property("note").toInt(), 60);
    EXPECT_DOUBLE_EQ(c4->x(), 420.0);
    EXPECT_DOUBLE_EQ(c4->width(), 29.0);
    EXPECT_DOUBLE_EQ(c4->height(), 80.0);
    QQuickItem* cs4 = key("BlackKeys", 10);
    EXPECT_EQ(cs4->property("note").toInt(), 61);
    EXPECT_EQ(cs4->property("slot").toInt(), 14);
    EXPECT_NEAR(cs4->x(), 442.2, 1e-4);
    EXPECT_NEAR(cs4->width(), 15.6, 1e-4);
    EXPECT_DOUBLE_EQ(cs4->height(), 44.0);
    EXPECT_EQ(key("BlackKeys", 19)->property("note").toInt(), 82);
    grab_to("keyboard_idle.png");
}

// The frame's border and rounded corners show around the keys: its 1-pixel border on all four
// sides, the corners outside the inner radius of 5 dark, the keys inside them.
TEST_F(KeyboardTest, KeysAreCutToTheFramesRoundedInside) {
    load_keyboard();
    const QImage image = grab_to("keyboard_frame.png");
    const qreal dpr = window_->devicePixelRatio();
    auto red = [&](int x, int y) {  // of the keyboard's pixel (x, y)
        return image.pixelColor((QPointF(at(x, y)) * dpr).toPoint()).red();
    };
    struct Case {
        int x, y;
        int low, high;  // bounds of the red channel
    } cases[] = {
        // The border (0x3a2f10) on the four sides, where the keys reached before.
        {435, 0, 0x30, 0x44},
        {435, 79, 0x30, 0x44},
        {0, 40, 0x30, 0x44},
        {869, 40, 0x30, 0x44},
        // The four corners outside the rounded inside, and the keys just within it.
        {1, 1, 0x00, 0x50},
        {868, 1, 0x00, 0x50},
        {1, 78, 0x00, 0x50},
        {868, 78, 0x00, 0x50},
        {4, 4, 0xc0, 0xff},
        {865, 4, 0xc0, 0xff},
        {4, 75, 0xc0, 0xff},
        {865, 75, 0xc0, 0xff},
        {1, 40, 0xc0, 0xff},  // white key 0 right inside the border
    };
    for (const Case& c : cases) {
        const int r = red(c.x, c.y);
        EXPECT_GE(r, c.low) << c.x << ", " << c.y;
        EXPECT_LE(r, c.high) << c.x << ", " << c.y;
    }
    // The border takes no press away: its pixels still play their key.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at(0, 40));
    ASSERT_EQ(on_->count(), 1);
    EXPECT_EQ(on_->at(0).at(0).toInt(), 36);
}

TEST(KeyboardLayoutTest, FrameCornerCaps) {
    KeyboardLayout k;
    EXPECT_EQ(k.frame_corner_caps(100, 80, 6, 1),
              "M 1 1 L 6 1 A 5 5 0 0 0 1 6 Z M 99 1 L 99 6 A 5 5 0 0 0 94 1 Z "
              "M 99 79 L 94 79 A 5 5 0 0 0 99 74 Z M 1 79 L 1 74 A 5 5 0 0 0 6 79 Z");
    EXPECT_EQ(k.frame_corner_caps(100, 80, 1, 1), "");  // square inside
    EXPECT_EQ(k.frame_corner_caps(9, 80, 6, 1), "");    // too narrow for two corners
    EXPECT_EQ(k.frame_corner_caps(0, 0, 6, 1), "");
    EXPECT_EQ(k.frame_corner_caps(std::nan(""), 80, 6, 1), "");
}

TEST_F(KeyboardTest, PressAndReleaseSendOneNotePair) {
    load_keyboard();
    struct Case {
        QPoint point;
        Qt::MouseButton button;
        int note;
    } cases[] = {
        {at(5, 70), Qt::LeftButton, 36},     // white key 0
        {at(25, 10), Qt::LeftButton, 37},    // black key 0 over the boundary of white 0 and 1
        {at(35, 60), Qt::LeftButton, 38},    // white key 1 below the black keys
        {at(425, 60), Qt::RightButton, 60},  // any button plays
        {at(445, 20), Qt::MiddleButton, 61},
    };
    for (const Case& c : cases) {
        on_->clear();
        off_->clear();
        QTest::mousePress(window_.get(), c.button, {}, c.point);
        ASSERT_EQ(on_->count(), 1) << c.note;
        EXPECT_EQ(on_->at(0).at(0).toInt(), c.note);
        EXPECT_EQ(on_->at(0).at(1).toDouble(), 1.0);
        EXPECT_EQ(off_->count(), 0);
        QTest::mouseRelease(window_.get(), c.button, {}, c.point);
        ASSERT_EQ(off_->count(), 1);
        EXPECT_EQ(off_->at(0).at(0).toInt(), c.note);
    }
}

TEST_F(KeyboardTest, DragAcrossKeysAndReleaseOutsideGiveOnePair) {
    load_keyboard();
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(5, 70));
    for (int x = 40; x < 600; x += 40)
        QTest::mouseMove(window_.get(), at(x, 50));
    QTest::mouseMove(window_.get(), {890, 105});
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, {890, 105});
    ASSERT_EQ(on_->count(), 1);
    ASSERT_EQ(off_->count(), 1);
    EXPECT_EQ(on_->at(0).at(0).toInt(), 36);
    EXPECT_EQ(off_->at(0).at(0).toInt(), 36);
}

TEST_F(KeyboardTest, SecondButtonDuringAPressPlaysNothing) {
    load_keyboard();
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(425, 60));
    QTest::mousePress(window_.get(), Qt::RightButton, Qt::NoModifier, at(455, 60));
    QTest::mouseRelease(window_.get(), Qt::RightButton, {}, at(455, 60));
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, at(425, 60));
    ASSERT_EQ(on_->count(), 1);
    ASSERT_EQ(off_->count(), 1);
    EXPECT_EQ(off_->at(0).at(0).toInt(), 60);
}

TEST_F(KeyboardTest, GapsPlayNothing) {
    load_keyboard();
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at(89, 60));  // between E and F
    EXPECT_EQ(on_->count(), 0);
    EXPECT_EQ(off_->count(), 0);
}

TEST_F(KeyboardTest, DoubleClickPlaysTwice) {
    load_keyboard();
    QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, at(425, 60));
    EXPECT_EQ(on_->count(), 2);
    EXPECT_EQ(off_->count(), 2);
}

// A press that ends without a release still ends its note.
TEST_F(KeyboardTest, CancelledPressSendsTheNoteOff) {
    load_keyboard();
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(425, 60));
    ASSERT_EQ(on_->count(), 1);
    find("KeyboardPointer")->ungrabMouse();
    ASSERT_EQ(off_->count(), 1);
    EXPECT_EQ(off_->at(0).at(0).toInt(), 60);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, at(425, 60));
    EXPECT_EQ(off_->count(), 1);
}

TEST_F(KeyboardTest, PressedKeyThatGoesAwaySendsTheNoteOff) {
    load_keyboard();
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(425, 60));
    keyboard_->setProperty("octaves", 1);  // white key 14 is no more
    ASSERT_EQ(off_->count(), 1);
    EXPECT_EQ(off_->at(0).at(0).toInt(), 60);
    EXPECT_EQ(find("WhiteKeys")->property("count").toInt(), 8);
}

TEST_F(KeyboardTest, KeyboardThatGoesAwayWhilePressedSendsTheNoteOff) {
    load(R"(
        import QtQuick
        import Tarvex.Ui
        Item {
            id: host
            width: 900; height: 110
            property var offs: []
            Loader {
                objectName: "slot"
                sourceComponent: Keyboard {
                    x: 10; y: 10; width: 870
                    onNote_off: note => host.offs = host.offs.concat([note])
                }
            }
        })",
         {900, 110});
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(425, 60));
    find("slot")->setProperty("active", false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(root_->property("offs").toList(), QVariantList{60});
}

TEST_F(KeyboardTest, HeldNotesMarkTheirKeys) {
    load_keyboard();
    EXPECT_EQ(keys_marked(), 0);
    // A press alone marks nothing: the mark waits for the engine's held notes.
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at(425, 60));
    EXPECT_EQ(keys_marked(), 0);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, at(425, 60));

    held_->set_notes({30, 60});  // 30 is below the keyboard
    EXPECT_EQ(marks_shown(key("WhiteKeys", 14)), 1);
    EXPECT_EQ(keys_marked(), 1);
    held_->set_notes({61, 90});  // same length: rows change in place
    EXPECT_EQ(marks_shown(key("WhiteKeys", 14)), 0);
    EXPECT_EQ(marks_shown(key("BlackKeys", 10)), 1);
    EXPECT_EQ(keys_marked(), 1);
    held_->set_notes({60, 64, 67, 36, 84, 82});
    EXPECT_EQ(keys_marked(), 6);
    for (int i : {14, 16, 18, 0, 28})
        EXPECT_EQ(marks_shown(key("WhiteKeys", i)), 1) << i;
    EXPECT_EQ(marks_shown(key("BlackKeys", 19)), 1);
    QQuickItem* mark = nullptr;
    for (QQuickItem* child : key("WhiteKeys", 14)->childItems())
        if (is_mark(child) && child->isVisible()) mark = child;
    ASSERT_TRUE(mark);
    EXPECT_DOUBLE_EQ(mark->height(), 78.0);
    EXPECT_DOUBLE_EQ(mark->opacity(), 0.55);
    grab_to("keyboard_held.png");
    held_->set_notes({});
    EXPECT_EQ(keys_marked(), 0);
    // A plain list serves as well as the model.
    keyboard_->setProperty("held_notes", QVariantList{48});
    EXPECT_EQ(marks_shown(key("WhiteKeys", 7)), 1);
    EXPECT_EQ(keys_marked(), 1);
}

// Every item below `root`, itself included.
void collect_items(QQuickItem* root, std::set<QQuickItem*>& items) {
    items.insert(root);
    for (QQuickItem* child : root->childItems())
        collect_items(child, items);
}

// Notes coming and going in any number show and hide the keys' own marks: no item is made or
// dropped, and after each refresh exactly the keys of the held notes are marked.
TEST_F(KeyboardTest, BurstOfHeldNoteChangesMakesNoItems) {
    QQuickItem* root = load_keyboard();
    held_->set_notes({60});  // every key's mark exists before the first note, too
    std::set<QQuickItem*> before;
    collect_items(root, before);
    int destroyed = 0;
    QObject counting;  // ends the count with the test, before the fixture drops the items
    for (QQuickItem* item : before)
        QObject::connect(item, &QObject::destroyed, &counting, [&destroyed] { ++destroyed; });

    // A note toggled as it walks over the keys in steps of 1 to 5, so that the held list grows,
    // shrinks and changes order; with each list a refresh of the window and a frame.
    QList<int> every_key;
    for (int n = 36; n <= 84; ++n)
        every_key.push_back(n);
    QList<int> held;
    unsigned seed = 7;
    int at = 24;
    for (int step = 0; step < 300; ++step) {
        seed = seed * 1664525u + 1013904223u;
        at += ((seed >> 16) & 1 ? 1 : -1) * static_cast<int>(1 + (seed >> 20) % 5);
        at = std::clamp(at, 0, 48);
        const int note = 36 + at;
        if (held.contains(note)) held.removeAll(note);
        else held.push_back(note);
        // Now and then all 49 keys or none at once.
        held_->set_notes(step % 50 == 10 ? QList<int>() : step % 50 == 30 ? every_key : held);
        if (step % 25 == 0) QTest::qWait(1);  // frames drawn in between
        const QList<int> shown = held_->notes();
        for (int i = 0; i < 29; ++i) {
            QQuickItem* k = key("WhiteKeys", i);
            ASSERT_EQ(marks_shown(k), shown.contains(k->property("note").toInt()) ? 1 : 0)
                << "step " << step << ", white key " << i;
        }
        for (int j = 0; j < 20; ++j) {
            QQuickItem* k = key("BlackKeys", j);
            ASSERT_EQ(marks_shown(k), shown.contains(k->property("note").toInt()) ? 1 : 0)
                << "step " << step << ", black key " << j;
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::set<QQuickItem*> after;
    collect_items(root, after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(KeyboardTest, LabelsOnlyTheCKeys) {
    load_keyboard();
    for (int i = 0; i < 29; ++i) {
        bool labelled = false;
        for (QQuickItem* child : key("WhiteKeys", i)->childItems())
            for (QQuickItem* inner : child->childItems())
                if (inner->property("text").toString() == "C") labelled = true;
        EXPECT_EQ(labelled, i % 7 == 0) << i;
    }
}

}  // namespace
