import QtQuick
import Tarvex.Ui

// The control strip of one oscillator: title, range selector, wave selector, PITCH and WIDTH
// knobs in one centred row. The panel keeps no parameter state: its owner binds the values,
// the highlight flags and the knob ids, and the panel reports every user action through its
// callbacks, which carry the knob's id as it is at that moment.
Item {
    id: panel

    property string title: "DCO 1"
    property string pitch_id: "osc1_pitch"
    property string width_id: "osc1_width"
    property real pitch_value: 0.5
    property real width_value: 0.5
    property bool pitch_highlight: false
    property bool width_highlight: false
    property int range_index: 2
    property bool range_highlight: false
    property int wave_index: 0
    property bool wave_highlight: false

    signal pitch_changed(string id, real value)
    signal width_changed(string id, real value)
    signal range_chosen(int index)
    signal wave_chosen(int index)

    // Title 36, range 148, wave 122, PITCH 58, WIDTH 58, spacing 6: 446 px, centred.
    readonly property var cell_x: CentredRow.positions([36, 148, 122, 58, 58], 6, width)

    implicitWidth: 446
    implicitHeight: 64
    width: 448
    height: 70

    Text {
        objectName: "title"
        x: panel.cell_x[0]
        width: 36
        height: 24
        text: panel.title
        color: UiPalette.accent
        font.family: UiFonts.label_family
        font.pixelSize: 9
        font.weight: 800
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    OptionSelector {
        objectName: "range_selector"
        x: panel.cell_x[1]
        width: 148
        height: 26
        options: ["32", "16", "8", "4", "2"]
        selected_index: panel.range_index
        highlight: panel.range_highlight
        accent: UiPalette.accent
        text_size: 8
        onChosen: (index) => panel.range_chosen(index)
    }

    OptionSelector {
        objectName: "wave_selector"
        x: panel.cell_x[2]
        width: 122
        height: 26
        options: ["OFF", "SAW", "SQR", "ENH"]
        selected_index: panel.wave_index
        highlight: panel.wave_highlight
        accent: UiPalette.accent
        text_size: 8
        onChosen: (index) => panel.wave_chosen(index)
    }

    // The knob's own tracker copies every later change of param_value into its value.
    Item {
        objectName: "pitch_layer"
        x: panel.cell_x[3]
        width: 58
        height: 64
        opacity: 1

        Knob {
            objectName: "pitch_knob"
            width: 58
            height: 64
            dial_size: 38
            label: "PITCH"
            param_id: panel.pitch_id
            param_value: panel.pitch_value
            highlighted: panel.pitch_highlight
            default_value: 0.5
            element_name: "DcoPitch"
            onChanged: (id, value) => panel.pitch_changed(id, value)
        }
    }

    Item {
        objectName: "width_layer"
        x: panel.cell_x[4]
        width: 58
        height: 64
        opacity: 1

        Knob {
            objectName: "width_knob"
            width: 58
            height: 64
            dial_size: 38
            label: "WIDTH"
            param_id: panel.width_id
            param_value: panel.width_value
            highlighted: panel.width_highlight
            default_value: 0.5
            element_name: "DcoWidth"
            onChanged: (id, value) => panel.width_changed(id, value)
        }
    }
}
