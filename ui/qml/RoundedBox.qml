import QtQuick
import QtQuick.Shapes
import Tarvex.Ui

// A rounded rectangle whose corners stay whole at any pixel ratio. The owner sets `fill`,
// `edge` and `edge_width` in place of the rectangle's colour and border; where the scene graph's
// own rounded rectangle would show notches (RoundedBoxRules) the box draws a path behind its
// children instead, and the rectangle itself draws nothing.
Rectangle {
    id: box

    property color fill: "transparent"
    property color edge: "transparent"
    property real edge_width: 0
    readonly property bool path_drawn: RoundedBoxRules.path_drawn(
        box.GraphicsInfo.api === GraphicsInfo.Software, Screen.devicePixelRatio)

    color: path_drawn ? "transparent" : fill
    border.color: edge
    border.width: path_drawn ? 0 : edge_width

    Loader {
        anchors.fill: parent
        active: box.path_drawn
        sourceComponent: SmoothShape {
            ShapePath {
                fillColor: box.fill
                strokeColor: box.edge_width > 0 ? box.edge : "transparent"
                strokeWidth: box.edge_width
                PathSvg {
                    path: RoundedBoxRules.outline(box.width, box.height, box.radius,
                                                  box.edge_width / 2)
                }
            }
        }
    }
}
