import QtQuick
import Tarvex.Ui

// The frame of a window panel: the 160-degree dark gradient, a 1-pixel border, corner radius 9,
// and the title 14 high across the top inside the 8-pixel padding. The body goes at (8, 30).
GradientPanel {
    id: frame

    property string title

    angle: 160
    start_colour: UiPalette.panel_top
    end_colour: UiPalette.panel_bottom
    radius: 9
    border_width: 1
    border_colour: UiPalette.panel_edge

    Text {
        objectName: "title"
        x: 8
        y: 8
        width: frame.width - 16
        height: 14
        text: frame.title
        color: UiPalette.accent
        font.family: UiFonts.label_family
        font.pixelSize: 10
        font.weight: 800
        font.letterSpacing: 1.7
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
