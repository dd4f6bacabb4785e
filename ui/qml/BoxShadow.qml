import QtQuick
import Tarvex.Ui

// A soft shadow around a rounded box, no offset and no spread: layers that grow outward by
// `blur` in steps, each adding a share of `color`, so the shadow fades towards its edge.
Item {
    id: shadow

    property color color: UiPalette.shade
    property real blur: 10
    property real radius: 6
    readonly property int layers: 6

    Repeater {
        model: shadow.layers
        delegate: Rectangle {
            required property int index
            readonly property real grow: shadow.blur * (index + 1) / shadow.layers
            x: -grow
            y: -grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.radius + grow
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                           shadow.color.a / shadow.layers)
        }
    }
}
