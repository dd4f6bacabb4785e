import QtQuick
import Tarvex.Ui

// A row of label, switch and ON/OFF read-out, 24 high. It shows `on`, which its owner binds,
// and passes the switch's request on through toggled(value) unchanged.
Item {
    id: toggle

    property bool highlight: false
    property string label: "ON"
    property bool on: false

    signal toggled(bool value)

    // Fixed cells (label at its text width, switch 36, read-out 22, spacing 6) centred in the
    // row's width.
    readonly property var cell_x: CentredRow.positions([label_text.implicitWidth, 36, 22], 6,
                                                       width)

    implicitWidth: label_text.implicitWidth + 36 + 22 + 12
    implicitHeight: 24
    height: 24

    Text {
        id: label_text
        objectName: "label"
        x: toggle.cell_x[0]
        width: implicitWidth
        height: 24
        text: toggle.label
        color: UiPalette.label
        font.family: UiFonts.label_family
        font.pixelSize: 8
        font.weight: 800
        font.letterSpacing: 0.8
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ToggleSwitch {
        objectName: "switch"
        x: toggle.cell_x[1]
        width: 36
        height: 20
        accent: UiPalette.accent
        on: toggle.on
        highlight: toggle.highlight
        onToggled: (value) => toggle.toggled(value)
    }

    Text {
        objectName: "readout"
        x: toggle.cell_x[2]
        width: 22
        height: 24
        text: toggle.on ? "ON" : "OFF"
        color: toggle.on ? UiPalette.accent : UiPalette.inactive
        font.family: UiFonts.readout_family
        font.pixelSize: 9
        font.weight: 700
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
