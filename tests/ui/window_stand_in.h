// A stand-in for the main window in the panel tests: a QML item with the window's parameter
// properties (at the window's initial values), highlight flags, derived texts and positions,
// and the callbacks the panels raise. Panels take it as their `main_window`.
#pragma once

#include <QJSValue>
#include <QString>
#include <QStringList>

#include "quick_fixture.h"

namespace window_stand_in {

// The window's value properties the panels read, with the window's initial values.
inline QString value_properties() {
    // This text is pasted into the body of the item that qml() opens, so it holds declarations
    // only. Panels find these properties by name: renaming one here leaves a panel's binding
    // without its value.
    return R"(
    property int osc1_range: 2
    property int osc1_wave: 1
    property real osc1_pitch: 0.5
    property real osc1_width: 0.5
    property int osc2_range: 2
    property int osc2_wave: 2
    property real osc2_pitch: 0.5
    property real osc2_width: 0.5
    property real osc1_level: 0.7
    property real osc2_level: 0.35
    property real ext_level: 0
    property int patch_target: 0
    property real noise: 0
    property bool noise_sh: false
    property real ring_mod: 0
    property real ring_mod_lfo: 0
    property real control_rate: 0.01
    property int control_sync: 0
    property real lfo_variation: 0
    property int lfo_every: 1
    property bool arp_on: false
    property int control_wave: 0
    property real pitch_mod: 0
    property real filter_mod: 0.5
    property real filter_cutoff: 0.2425
    property real filter_resonance: 0.25
    property int filter_mode: 0
    property real filter_control: 0.5
    property real key_track: 0.25
    property real vca_attack: 0.00045
    property bool vca_hold_switch: false
    property real vca_decay: 0.035
    property real vca_sustain: 0.45
    property real vca_release: 0.025
    property real vca_repeat: 0
    property real vca_level: 0.75
    property real ctrl_attack: 0.001
    property real ctrl_decay: 0.04
    property real ctrl_repeat: 0
    property real ctrl_delay: 0.00005
    property real glide: 0
    property real tune: 0.5
    property real pitch_wheel: 0.5
    property real output_level: 0.72
    property real super_saw: 0
    property real super_detune: 0.35
    property real pan: 0.5
    property real spread: 0
    property bool anti_alias: false
    property bool bypass: false
    property real vca_sustain_repeat: 0.45
    property real ctrl_delay_repeat: 0
    property var preset_names: []
    property string preset_name: "Init Moskel Zorp"
    property string save_as_name: ""
    property int voice_count: 0
    property var held_notes: []
    property string ab_slot: "A"
    property bool preset_browser_open: false
    property bool arp_panel_open: false
)";
}

// The parameter ids with a highlight flag that the panels show.
inline QStringList highlight_ids() {
    // Each id becomes a property named after it with _highlight added. The ids are not always
    // names of value properties: vca_hold has its flag here, while its value is kept in
    // vca_hold_switch.
    return {"osc1_range",   "osc1_wave",      "osc1_pitch",   "osc1_width",    "osc2_range",
            "osc2_wave",    "osc2_pitch",     "osc2_width",   "osc1_level",    "osc2_level",
            "ext_level",    "patch_target",   "noise",        "noise_sh",      "ring_mod",
            "ring_mod_lfo", "control_rate",   "control_sync", "lfo_variation", "lfo_every",
            "control_wave", "pitch_mod",      "filter_mod",   "filter_cutoff", "filter_resonance",
            "filter_mode",  "filter_control", "key_track",    "vca_attack",    "vca_hold",
            "vca_decay",    "vca_sustain",    "vca_release",  "vca_level",     "ctrl_attack",
            "ctrl_decay",   "ctrl_delay",     "glide",        "tune",          "pitch_wheel",
            "output_level", "super_saw",      "super_detune", "pan",           "spread",
            "anti_alias"};
}

// The stand-in as a QML object declaration with id `win` and objectName "window".
inline QString qml() {
    // The item is opened here and closed by the last block of text below, so anything added in
    // between becomes part of it. Being invisible, it draws nothing and takes no clicks meant for
    // the panel, while its bindings still work.
    QString text = "Item {\n    id: win\n    objectName: \"window\"\n    visible: false\n";
    text += value_properties();
    for (const QString& id : highlight_ids()) {
        // For osc1_range this declares osc1_range_highlight, which starts as false.
        text += QString("    property bool %1_highlight: false\n").arg(id);
    }
    // The derived properties follow the values above, so setting patch_target moves the cord and
    // changes the captions at once. The two report handlers only note win[id] and never store the
    // reported value, so a value changes only if the panel or the test writes it. This lets a test
    // tell whether a panel wrote its value before it reported.
    text += R"(
    // What the window derives from its values (the OUTPUT panel is 180 wide at the design size).
    property real output_inner_width: WindowBindings.output_inner_width(180)
    readonly property real patch_cord_x: WindowBindings.patch_cord_x(output_inner_width,
                                                                     patch_target)
    readonly property string osc1_level_label: WindowBindings.osc1_level_label(patch_target)
    readonly property string osc2_level_label: WindowBindings.osc2_level_label(patch_target)
    readonly property string ext_level_label: WindowBindings.ext_level_label(patch_target)
    readonly property string control_rate_number: KnobText.control_rate_number(control_rate,
                                                                               control_sync)
    readonly property string control_rate_unit: KnobText.control_rate_unit(control_sync)

    // The window's value of each reported id at the moment of the report.
    property var stored_at_call: []
    onParam_changed: (id, index, value) => stored_at_call.push(win[id])
    onParam_toggled: (id, index, on) => stored_at_call.push(win[id])

    signal param_changed(string id, int index, real value)
    signal param_toggled(string id, int index, bool on)
    signal note_on(int note, real velocity)
    signal note_off(int note)
    signal bypass_clicked(bool on)
    signal next_preset_clicked()
    signal previous_preset_clicked()
    signal save_requested(string name)
    signal preset_browser_clicked()
    signal undo_clicked()
    signal redo_clicked()
    signal ab_clicked(string slot)
}
)";
    return text;
}

// A host document: the stand-in window and one `panel_type` named "panel" bound to it.
inline QString host(const QString& panel_type, QSize size) {
    // Each arg call fills the lowest numbered marker left in the whole text, including text
    // already inserted. The output of qml() must therefore hold no marker of its own, or the panel
    // type would land there too. The panel can refer to `win` because both are declared in one
    // document.
    return QString(
               "import QtQuick\nimport Tarvex.Ui\nItem {\n    width: %1\n    height: %2\n%3\n"
               "    %4 { objectName: \"panel\"; main_window: win }\n}\n")
        .arg(size.width())
        .arg(size.height())
        .arg(qml())
        .arg(panel_type);
}

// A fixture that hosts one panel bound to a stand-in window and records the window's callbacks.
class PanelFixture : public quick_fixture::QuickFixture {
  protected:
    // Must run before the other helpers, which rely on the two pointers set here. The size goes
    // both into the document and to load, so that the two agree. The check does not stop the test,
    // since a fatal one cannot be used in a function that returns a value; the caller may get
    // null.
    QQuickItem* load_panel(const QString& panel_type, QSize size) {
        QQuickItem* root = load(host(panel_type, size), size);
        panel_ = find("panel");
        window_object_ = root ? root->findChild<QObject*>("window") : nullptr;
        EXPECT_TRUE(panel_ && window_object_);
        return panel_;
    }

    // The first item under the panel with this objectName.
    QQuickItem* item(const QString& object_name) const {
        const QList<QQuickItem*> found = quick_fixture::items_named(panel_, object_name);
        EXPECT_FALSE(found.isEmpty()) << object_name.toStdString();
        return found.isEmpty() ? nullptr : found.front();
    }
    // The Knob inside the knob cell `cell_name`.
    QQuickItem* knob(const QString& cell_name) const {
        QQuickItem* cell = item(cell_name);
        // Knobs share the name "knob", so the cell narrows the search. value(0) gives null for an
        // empty list, where indexing would not be allowed.
        return cell ? quick_fixture::items_named(cell, "knob").value(0) : nullptr;
    }

    // The window's stored value at each report so far.
    QVariantList stored_at_call() const {
        // An array held in a QML `var` property can reach C++ wrapped in a QJSValue, which has to
        // be turned into a variant before it can be read as a list. The other branch takes a value
        // that already is one.
        const QVariant v = window_object_->property("stored_at_call");
        return v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant().toList() : v.toList();
    }

    QVariant window_value(const char* name) const { return window_object_->property(name); }
    void set_window_value(const char* name, const QVariant& value) {
        window_object_->setProperty(name, value);
    }

    // The centre of `item` in window coordinates.
    static QPoint centre_of(QQuickItem* item, QPointF offset = {}) {
        // An offset counts from the item's top left corner, not from its centre. The default (0,
        // 0) stands for the centre, so that corner itself cannot be asked for: an item of 36 by 20
        // gives (18, 10), while an offset of (5, 4) is used as it is.
        const QPointF local =
            offset.isNull() ? QPointF(item->width() / 2, item->height() / 2) : offset;
        // The result is rounded to whole pixels, as the mouse functions of QTest take integer
        // points.
        return item->mapToScene(local).toPoint();
    }
    void click(QQuickItem* item, QPointF offset = {}) {
        QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre_of(item, offset));
    }
    void double_click(QQuickItem* item) {
        QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, centre_of(item));
    }

    // Both are null until load_panel runs, and each further call sets them anew for the scene it
    // loads.
    QQuickItem* panel_ = nullptr;
    QObject* window_object_ = nullptr;
};

}  // namespace window_stand_in
