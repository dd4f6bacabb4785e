// What the assembled window tells the accessibility service: every text element is a static
// text whose caption is the text it shows, the save field's input is the one text input, and no
// control is announced as a control. Read through Qt's accessibility tree, as a screen reader
// walks it.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QSignalSpy>
#include <optional>

#include "main_window_fixture.h"

namespace {

struct Element {
    QAccessible::Role role;
    QString name;
    QObject* object;
    QAccessibleInterface* iface;
};

// Texts that other components answer for themselves: the selector options, the save field, the
// key labels and the preset list rows.
bool inside_answering_component(QObject* object) {
    static const char* const components[] = {"SelectorOption", "PresetSaveField", "WhiteKeyLabel",
                                             "PresetBrowserRow"};
    for (auto* item = qobject_cast<QQuickItem*>(object); item; item = item->parentItem()) {
        const QString type = item->metaObject()->className();
        for (const char* c : components)
            if (type.startsWith(c)) return true;
    }
    return false;
}

void collect(QAccessibleInterface* iface, QList<Element>& out) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child) continue;
        out.append({child->role(), child->text(QAccessible::Name), child->object(), child});
        collect(child, out);
    }
}

class WindowAccessibility : public main_window_fixture::MainWindowFixture {
  protected:
    void SetUp() override {
        QAccessible::setActive(true);
        MainWindowFixture::SetUp();
    }
    // Every element of the accessibility tree below the window, in reading order.
    QList<Element> elements() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<Element> out;
        collect(QAccessible::queryAccessibleInterface(qwindow()), out);
        return out;
    }
    // The captions of the window's own texts, in reading order.
    QStringList window_captions() const {
        QStringList captions;
        for (const Element& e : elements())
            if (!inside_answering_component(e.object)) captions.append(e.name);
        return captions;
    }
};

// nullopt stands for a read-out: its caption is checked to be the text on screen.
using Caption = std::optional<QString>;
const Caption readout = std::nullopt;

std::vector<Caption> window_caption_table() {
    return {// header
            "Tarvex", "Moskel Jorl Zorp", "16-VOICE POLY SYNTH · ZORP", "Init Moskel Zorp", "A",
            "BYPASS",
            // PERFORM
            "PERFORM", "BEND", readout, "TUNE", readout, "GLIDE", readout,
            // OSCILLATORS; the patch input starts on the external path
            "OSCILLATORS", "DCO 1", "PITCH", readout, "WIDTH", readout, "DCO 2", "PITCH", readout,
            "WIDTH", readout, "OSC 1", readout, "OSC 2", readout, "EXT (IN)", readout, "NOISE",
            readout, "S&H", "SUPER SAW", readout, "DETUNE", readout,
            // CONTROL OSC
            "CONTROL OSC", "RATE", readout, "VAR", readout, "DIV —", "EVERY", "PITCH MOD", readout,
            // FILTER
            "FILTER", "FREQ", readout, "Q", readout, "ENV CTRL", readout, "LFO CTRL", readout,
            "KEY", readout, "RING MOD · DCO 1 × DCO 2", "RING", readout, "RING LFO", readout,
            // OUTPUT
            "OUTPUT", "VOLUME", readout, "ANTI-ALIAS", "OFF", "STEREO", "PAN", readout, "SPREAD",
            readout, "PATCH IN", "IN", "OSC 1", "OSC 2", "EXT",
            // VCA ENVELOPE
            "VCA ENVELOPE", "ATTACK", readout, "HOLD", "OFF", "DECAY", readout, "SUST / REP",
            readout, "RELEASE", readout, "LEVEL", readout,
            // CONTROL ENVELOPE
            "CONTROL ENVELOPE", "ATTACK", readout, "DECAY", readout, "DELAY / REP", readout,
            // keyboard row
            "KEYBOARD · 4 OCTAVES", "VOICES", readout, "ARP"};
}

TEST_F(WindowAccessibility, WindowTextsReadInTreeOrderWithTheirShownText) {
    const std::vector<Caption> table = window_caption_table();
    ASSERT_EQ(table.size(), 101u);
    QList<Element> own;
    for (const Element& e : elements())
        if (!inside_answering_component(e.object)) own.append(e);
    ASSERT_EQ(own.size(), qsizetype(table.size())) << window_captions().join(" | ").toStdString();
    for (size_t i = 0; i < table.size(); ++i) {
        const Element& e = own[qsizetype(i)];
        SCOPED_TRACE(testing::Message() << "caption " << i << " " << e.name.toStdString());
        EXPECT_EQ(e.role, QAccessible::StaticText);
        EXPECT_EQ(e.name, e.object->property("text").toString());
        if (table[i])
            EXPECT_EQ(e.name, *table[i]);
        else
            EXPECT_FALSE(e.name.isEmpty());
    }
}

// Checked with the window closed and with the arpeggiator panel and the preset list open.
TEST_F(WindowAccessibility, NothingButTextsIsExposed) {
    for (const bool open : {false, true}) {
        set("preset_names", QStringList{"Init Moskel Zorp"});
        set("arp_panel_open", open);
        set("preset_browser_open", open);
        int inputs = 0;
        for (const Element& e : elements()) {
            SCOPED_TRACE(e.object->metaObject()->className());
            EXPECT_TRUE(e.role == QAccessible::StaticText || e.role == QAccessible::EditableText);
            if (e.role == QAccessible::StaticText) {  // a text answers its caption, nothing else
                EXPECT_TRUE(e.iface->text(QAccessible::Value).isEmpty());
                EXPECT_TRUE(e.iface->text(QAccessible::Description).isEmpty());
            }
            inputs += e.role == QAccessible::EditableText ? 1 : 0;
            // No element offers an action (press, focus, …); the input's two edits go through
            // its text interfaces.
            EXPECT_FALSE(e.iface->actionInterface()) << e.name.toStdString();
        }
        EXPECT_EQ(inputs, 1) << open;
    }
}

// Captions are read when asked, so each follows what its text shows now.
TEST_F(WindowAccessibility, CaptionsFollowTheWindowValues) {
    // Places in the caption table, found from the constant captions around them.
    const QStringList start = window_captions();
    const qsizetype noise = start.indexOf("NOISE");
    const qsizetype osc1_level = noise - 6, osc2_level = noise - 4, ext_level = noise - 2;
    struct Case {
        const char* property;
        QVariant value;
        qsizetype index;
        QString caption;
    };
    const Case cases[] = {
        {"patch_target", 1, osc1_level, "OSC 1 (IN)"},
        {"patch_target", 1, ext_level, "EXT"},
        {"patch_target", 2, osc2_level, "OSC 2 (IN)"},
        {"ab_slot", "B", start.indexOf("BYPASS") - 1, "B"},
        {"preset_name", "BASS | Sub Profundo", 3, "BASS | Sub Profundo"},
        {"anti_alias", true, start.indexOf("ANTI-ALIAS") + 1, "ON"},
        {"vca_hold_switch", true, start.indexOf("HOLD") + 1, "ON"},
        {"voice_count", 12, start.indexOf("VOICES") + 1, "12"},
        {"control_sync", 1, start.indexOf("EVERY") - 1, "DIV 1/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        set(c.property, c.value);
        EXPECT_EQ(window_captions().value(c.index), c.caption);
    }
    const qsizetype freq = start.indexOf("FREQ") + 1;
    set("filter_cutoff", 0.9);
    EXPECT_NE(window_captions().value(freq), start.value(freq));
    EXPECT_EQ(window_captions().value(freq), knob("FilterCutoffKnob")
                                                 ->findChild<QQuickItem*>("value_text")
                                                 ->property("text")
                                                 .toString());
}

TEST_F(WindowAccessibility, ArpPanelTextsFollowTheWindowTextsWhileItIsOpen) {
    const qsizetype closed = window_captions().size();
    set("arp_panel_open", true);
    const QStringList captions = window_captions().mid(closed);
    ASSERT_EQ(captions.size(), 12) << captions.join(" | ").toStdString();
    const QString help =
        "SWING retrasa el contratiempo.\nEl arp sigue el tempo del host\n(120 BPM si no lo "
        "informa).";
    EXPECT_EQ(help.toUtf8().size(), 89);
    const QStringList fixed = {"ARPEGGIATOR", "ON", "LATCH", "OCT", "RATE",
                               "PATTERN",     help, "×",     "GATE"};
    EXPECT_EQ(captions.mid(0, 9), fixed);
    EXPECT_EQ(captions[9], "60%");  // GATE read-out of 0.5789
    EXPECT_EQ(captions[10], "SWING");
    EXPECT_EQ(captions[11], "0%");
    set("arp_panel_open", false);
    EXPECT_EQ(window_captions().size(), closed);
}

// The components' own texts: the save field, the key labels, the options and the preset rows.
TEST_F(WindowAccessibility, ComponentTextsAnswerWhileTheyExist) {
    auto names_inside = [&](const char* component) {
        QStringList names;
        for (const Element& e : elements()) {
            for (auto* item = qobject_cast<QQuickItem*>(e.object); item; item = item->parentItem())
                if (QString(item->metaObject()->className()).startsWith(component)) {
                    names.append(e.name);
                    break;
                }
        }
        return names;
    };
    EXPECT_EQ(names_inside("WhiteKeyLabel"), QStringList(5, "C"));
    EXPECT_EQ(names_inside("PresetSaveField"), (QStringList{"SAVE AS…", "", "SAVE"}));
    EXPECT_EQ(names_inside("SelectorOption").mid(0, 9),
              (QStringList{"32", "16", "8", "4", "2", "OFF", "SAW", "SQR", "ENH"}));

    // The input has no caption; its text is its value. The hint goes once a name is typed.
    set("save_as_name", "Pad");
    QAccessibleInterface* input =
        QAccessible::queryAccessibleInterface(item("PresetSaveFieldInput"));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->role(), QAccessible::EditableText);
    EXPECT_EQ(input->text(QAccessible::Name), "");
    EXPECT_EQ(input->text(QAccessible::Value), "Pad");
    EXPECT_FALSE(input->state().readOnly);
    EXPECT_FALSE(input->state().disabled);
    EXPECT_EQ(names_inside("PresetSaveField"), (QStringList{"", "SAVE"}));
    // A screen reader's new value replaces the whole name.
    input->setText(QAccessible::Value, "Lead");
    EXPECT_EQ(get("save_as_name").toString(), "Lead");

    EXPECT_TRUE(names_inside("PresetBrowserRow").isEmpty());
    set("preset_names", QStringList{"Init Moskel Zorp", "BASS | Sub Profundo"});
    set("preset_browser_open", true);
    EXPECT_EQ(names_inside("PresetBrowserRow"),
              (QStringList{"Init Moskel Zorp", "BASS | Sub Profundo"}));
}

// What a screen reader's edits do to the name input, called as the platform bridge calls them:
// offsets are positions in the text (UTF-16), which the field's handler takes as UTF-8 bytes.
TEST_F(WindowAccessibility, TheNameInputTakesAClientsTextAndSelection) {
    QQuickItem* input_item = item("PresetSaveFieldInput");
    set("save_as_name", QString::fromUtf8("h\u00e9llo\u20acx"));
    QAccessibleInterface* input = nullptr;
    for (const Element& e : elements())
        if (e.role == QAccessible::EditableText) input = e.iface;
    ASSERT_TRUE(input);
    EXPECT_EQ(input, QAccessible::queryAccessibleInterface(input_item));
    EXPECT_GE(input->parent()->indexOfChild(input), 0);
    QAccessibleTextInterface* text = input->textInterface();
    QAccessibleEditableTextInterface* editable = input->editableTextInterface();
    ASSERT_TRUE(text && editable);
    EXPECT_EQ(text->characterCount(), 7);
    EXPECT_EQ(text->text(1, 5), QString::fromUtf8("\u00e9llo"));

    struct Case {
        int start, end;
        QString selected;
        int cursor;
    } cases[] = {
        // The first three characters ("é" is two bytes of UTF-8: the handler gets 0 and 4).
        {0, 3, QString::fromUtf8("h\u00e9l"), 3},
        {6, 1, QString::fromUtf8("\u00e9llo\u20ac"), 1},  // anchor after the cursor
        {0, 7, QString::fromUtf8("h\u00e9llo\u20acx"), 7},
        {4, 4, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        text->setSelection(0, c.start, c.end);
        EXPECT_EQ(input_item->property("selectedText").toString(), c.selected);
        EXPECT_EQ(text->cursorPosition(), c.cursor);
        EXPECT_EQ(text->selectionCount(), c.selected.isEmpty() ? 0 : 1);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(end - start, c.selected.size());
    }
    text->addSelection(1, 2);  // one selection at most: adding sets it
    EXPECT_EQ(input_item->property("selectedText").toString(), QString::fromUtf8("\u00e9"));
    text->setSelection(1, 0, 3);  // there is no second selection
    EXPECT_EQ(input_item->property("selectedText").toString(), QString::fromUtf8("\u00e9"));

    // Only a new whole text is taken; it raises the input's edited callback like typing does.
    QSignalSpy edited(input_item, SIGNAL(textEdited()));
    editable->insertText(0, "x");
    editable->deleteText(0, 2);
    editable->replaceText(1, 3, "ab");
    text->setCursorPosition(0);
    EXPECT_EQ(get("save_as_name").toString(), QString::fromUtf8("h\u00e9llo\u20acx"));
    EXPECT_EQ(edited.count(), 0);
    editable->replaceText(0, text->characterCount(), "Lead");
    EXPECT_EQ(get("save_as_name").toString(), "Lead");
    EXPECT_EQ(input->text(QAccessible::Value), "Lead");
    EXPECT_EQ(edited.count(), 1);
}

}  // namespace
