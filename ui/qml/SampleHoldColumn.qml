import QtQuick
import Tarvex.Ui

// The S&H column after the NOISE knob: the caption over the noise_sh switch, the pair centred
// in the column's height. The caption lights while the switch is on.
Item {
    id: column

    property QtObject main_window
    readonly property bool on: controls.read("noise_sh", false) === true
    // The caption at its natural height, 2 px, then the 16-px switch.
    readonly property real caption_y: (height - caption.implicitHeight - 18) / 2

    width: 40
    height: 76

    WindowControls {
        id: controls
        main_window: column.main_window
    }

    Text {
        id: caption
        objectName: "caption"
        y: column.caption_y
        width: 40
        height: implicitHeight
        text: "S&H"
        color: column.on ? UiPalette.accent : UiPalette.caption
        font.family: UiFonts.readout_family
        font.pixelSize: 8
        font.weight: 700
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ToggleSwitch {
        objectName: "NoiseShSwitch"
        y: column.caption_y + caption.implicitHeight + 2
        width: 30
        height: 16
        accent: UiPalette.accent
        on: column.on
        highlight: controls.read("noise_sh_highlight", false) === true
        onToggled: (value) => controls.toggled("noise_sh", value)
    }
}
