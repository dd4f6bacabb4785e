import QtQuick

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
    color: "#070704"
    border.width: 2
    border.color: selected ? "#f4c542" : hovered ? "#b9a96a" : "#6e633a"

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
        color: ring.selected ? "#f4c542" : "#2a2410"
    }
}
