import QtQuick
import Tarvex.Ui

// A latching text button. A click, or Space or Return while it has keyboard focus, flips `on`
// at once and reports the new state through toggled(value). `on` starts bound to `active`, the
// owner's state, and takes the owner's value again whenever `active` changes.
RoundedBox {
    id: button

    property string text: "OK"
    property bool active: false
    property color accent: UiPalette.highlight
    property bool on: active
    property bool pressed: false
    readonly property bool hovered: pointer_area.containsMouse
    readonly property bool has_focus: focus_scope.activeFocus

    signal toggled(bool value)

    // A flip replaces the binding of `on`; this lets the owner's later values win again.
    onActiveChanged: on = active

    function flip() {
        on = !on
        toggled(on)
    }

    width: 64
    height: 30
    radius: 6
    fill: pressed ? UiPalette.border : hovered ? UiPalette.raised : UiPalette.face
    edge_width: 1
    edge: on ? accent : hovered ? UiPalette.frame : UiPalette.border

    Loader {
        x: 1
        y: 1
        width: button.width - 2
        height: button.height - 2
        active: button.on
        sourceComponent: Item {
            objectName: "LedButtonGlow"
            opacity: 0.12

            Rectangle {
                objectName: "glow_fill"
                width: button.width - 2
                height: button.height - 2
                radius: 5
                color: button.accent
            }
        }
    }

    Text {
        objectName: "label"
        x: 2
        y: 2
        width: button.width - 4
        height: button.height - 4
        text: button.text
        color: button.on ? button.accent : button.hovered ? UiPalette.bright_text : UiPalette.label
        font.family: UiFonts.label_family
        font.pixelSize: 9
        font.weight: 700
        font.letterSpacing: 0.8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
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
            button.flip()
        }
    }

    MouseArea {
        id: pointer_area
        objectName: "pointer_area"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor

        onPressed: {
            focus_scope.forceActiveFocus(Qt.MouseFocusReason)
            button.pressed = true
        }
        onReleased: button.pressed = false
        // A press that the toolkit takes away (the pointer left the window, a grab moved) must
        // not stay drawn as pressed.
        onCanceled: button.pressed = false
        // A press of any button shows as pressed; only a left click flips.
        onClicked: (mouse) => {
            button.pressed = false
            if (mouse.button === Qt.LeftButton) button.flip()
        }
    }

    Loader {
        x: -3
        y: -3
        width: button.width + 6
        height: button.height + 6
        active: focus_scope.activeFocus
        sourceComponent: Rectangle {
            objectName: "LedButtonLed"
            color: "transparent"
            radius: 8
            border.width: 2
            border.color: UiPalette.accent
        }
    }
}
