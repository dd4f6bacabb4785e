import QtQuick
import Tarvex.Ui

// The style of the arpeggiator panel's control labels.
Text {
    height: 18
    font.family: UiFonts.readout_family
    font.pixelSize: 8
    color: UiPalette.label
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
