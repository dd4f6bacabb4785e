import QtQuick
import Tarvex.Ui

// An on/off switch: a pill-shaped track whose thumb slides to the right end while `on`.
//
// The switch only shows `on`, which its owner binds; a click, or Space or Return while it has
// keyboard focus, asks for the opposite state through toggled(value) and the owner stores it.
RoundedBox {
    id: track

    property color accent: UiPalette.accent
    property bool highlight: false
    property bool on: false
    property real thumb_x: SwitchRules.thumb_x(on, width)
    readonly property bool has_focus: focus_scope.activeFocus

    signal toggled(bool value)

    width: 34
    height: 16
    radius: height * 0.5
    fill: on ? accent : UiPalette.face
    edge_width: 1
    edge: on ? accent : UiPalette.border

    Behavior on thumb_x {
        NumberAnimation {
            duration: 120
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }

    Rectangle {
        objectName: "thumb"
        x: track.thumb_x
        y: (track.height - 12) / 2
        width: 12
        height: 12
        radius: 6
        color: track.on ? UiPalette.background : UiPalette.label
    }

    Loader {
        x: track.width + 4
        y: (track.height - 4) / 2
        width: 4
        height: 4
        active: track.highlight
        sourceComponent: Rectangle {
            objectName: "ToggleSwitchHighlight"
            radius: 2
            color: UiPalette.highlight
        }
    }

    FocusScope {
        id: focus_scope
        objectName: "focus_scope"
        anchors.fill: parent
        activeFocusOnTab: true

        Keys.onPressed: (event) => {
            if (!SwitchRules.is_flip_key(event.key, event.text)) {
                event.accepted = false
                return
            }
            event.accepted = true
            track.toggled(!track.on)
        }
    }

    MouseArea {
        objectName: "pointer_area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            focus_scope.forceActiveFocus(Qt.MouseFocusReason)
            track.toggled(!track.on)
        }
    }

    Loader {
        x: -3
        y: -3
        width: track.width + 6
        height: track.height + 6
        active: focus_scope.activeFocus
        sourceComponent: Rectangle {
            objectName: "ToggleSwitchFocusMark"
            color: "transparent"
            radius: 8
            border.width: 2
            border.color: UiPalette.accent
        }
    }
}
