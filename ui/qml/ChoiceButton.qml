import QtQuick
import Tarvex.Ui

// A round button with a lamp, one choice of a group. Ring and lamp light while `selected`,
// which the owner binds; the ring brightens under the pointer. A click raises clicked().
Rectangle {
    id: ring

    property bool selected: false
    readonly property bool hovered: pointer_area.containsMouse

    signal clicked()

    width: 24
    height: 24
    radius: 12
    color: UiPalette.choice_face
    border.width: 2
    border.color: selected ? UiPalette.accent : hovered ? UiPalette.label : UiPalette.inactive

    MouseArea {
        id: pointer_area
        objectName: "pointer_area"
        width: 24
        height: 24
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: ring.clicked()
    }

    Rectangle {
        objectName: "lamp"
        x: 7
        y: 7
        width: 10
        height: 10
        radius: 5
        color: ring.selected ? UiPalette.accent : UiPalette.unlit_mark
    }
}
