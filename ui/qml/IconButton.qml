import QtQuick
import QtQuick.Shapes
import Tarvex.Ui

// One 16 x 16 line icon, chosen by name from the icon table. Display only: the owner lays a
// pointer area over the cell that holds it and drives `icon_colour` from that area's hover.
Rectangle {
    id: button

    property string icon: "power"
    property color icon_colour: UiPalette.text

    width: 16
    height: 16
    color: "transparent"

    SmoothShape {
        objectName: "icon"
        width: 16
        height: 16

        ShapePath {
            strokeColor: button.icon_colour
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 4

            PathSvg {
                path: IconPaths.path(button.icon)
            }
        }
    }
}
