import QtQuick
import Tarvex.Ui

// A knob-sized cell with the label on top, a switch in the middle and the ON/OFF read-out
// below. It shows `on`, which its owner binds, and passes the switch's request on through
// toggled(value) unchanged.
Rectangle {
    id: toggle

    property bool highlight: false
    property string label: "HOLD"
    property bool on: false

    signal toggled(bool value)

    width: 104
    height: 78
    color: "transparent"

    Text {
        objectName: "label"
        width: toggle.width
        height: 10
        text: toggle.label
        color: UiPalette.label
        font.family: UiFonts.label_family
        font.pixelSize: 8
        font.weight: 700
        font.letterSpacing: 1.0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ToggleSwitch {
        objectName: "switch"
        x: (toggle.width - 36) * 0.5
        y: 26
        width: 36
        height: 20
        accent: UiPalette.accent
        on: toggle.on
        highlight: toggle.highlight
        onToggled: (value) => toggle.toggled(value)
    }

    Text {
        objectName: "readout"
        y: 64
        width: toggle.width
        height: 12
        text: toggle.on ? "ON" : "OFF"
        color: toggle.on ? UiPalette.accent : UiPalette.inactive
        font.family: UiFonts.readout_family
        font.pixelSize: 9
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
