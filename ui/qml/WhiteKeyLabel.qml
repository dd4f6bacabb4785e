import QtQuick
import Tarvex.Ui

// The "C" on the C keys, near the key's lower edge.
Text {
    height: 12
    text: "C"
    color: UiPalette.white_key_label
    font.family: UiFonts.readout_family
    font.pixelSize: 8
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignTop
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
