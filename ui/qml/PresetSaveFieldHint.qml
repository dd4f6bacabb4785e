import QtQuick
import Tarvex.Ui

// The dim placeholder that shows through the empty name input.
Text {
    x: 8
    width: 110
    height: 30
    text: "SAVE AS…"
    font.family: UiFonts.label_family
    font.pixelSize: 9
    color: UiPalette.caption
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
