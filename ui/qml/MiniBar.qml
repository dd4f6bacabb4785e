import QtQuick
import Tarvex.Ui

// A horizontal value bar for one normalized parameter: label and read-out on the top line, a
// thin track with fill and thumb below. A press or a drag puts the value at the pointer's place
// along the bar; the wheel and the keys step it as a knob's do; a double-click resets it. Each
// change is stored in `value` and then reported through changed(param_id, value).
//
// The owner binds param_value to the parameter's window value and value_text to its read-out.
Rectangle {
    id: bar

    property string label: ""
    property string param_id: "param"
    property real param_value: 0.5
    property real value: param_value
    property string value_text: ""
    property bool bipolar: false
    property real default_value: 0.0
    property bool highlight: false
    property bool dragging: false
    readonly property real thumb_x: ValueBarRules.thumb_x(value, width)
    readonly property real fill_x: ValueBarRules.fill_x(value, width, bipolar)
    readonly property real fill_width: ValueBarRules.fill_width(value, width, bipolar)
    readonly property bool has_focus: focus_scope.activeFocus

    signal changed(string id, real value)

    // The bar's own writes replace the binding of `value`; this keeps outside values coming in.
    onParam_valueChanged: value = param_value

    // Store first, then report: the handler sees the new value in `value`.
    function apply(new_value) {
        value = new_value
        changed(param_id, value)
    }

    height: 30
    color: "transparent"

    Text {
        objectName: "label"
        width: bar.width - 50
        height: 11
        text: bar.label
        color: UiPalette.label
        font.family: UiFonts.label_family
        font.pixelSize: 8
        font.weight: 700
        font.letterSpacing: 0.8
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        objectName: "readout"
        x: bar.width - 48
        width: 48
        height: 11
        text: bar.value_text
        color: UiPalette.bright_text
        font.family: UiFonts.readout_family
        font.pixelSize: 9
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        id: track
        objectName: "track"
        y: 17
        width: bar.width
        height: 6
        radius: 3
        color: UiPalette.bar_track

        Loader {
            x: bar.width * 0.5 - 0.5
            width: 1
            height: 6
            active: bar.bipolar
            sourceComponent: Rectangle {
                objectName: "MiniBarCentreMark"
                color: UiPalette.border
            }
        }

        Item {
            objectName: "fill_layer"
            x: bar.fill_x
            width: bar.fill_width
            height: 6
            opacity: 0.9

            Rectangle {
                objectName: "fill"
                width: bar.fill_width
                height: 6
                radius: 3
                color: UiPalette.accent
            }
        }

        Rectangle {
            objectName: "thumb"
            x: bar.thumb_x
            y: -5
            width: 10
            height: 16
            radius: 3
            color: UiPalette.accent
            border.width: 1
            border.color: UiPalette.frame
        }

        FocusScope {
            id: focus_scope
            objectName: "focus_scope"
            width: bar.width
            height: 6
            activeFocusOnTab: true

            Keys.onPressed: (event) => {
                const next = KnobControl.key_pressed(bar.value, event.key, event.modifiers)
                if (next === undefined) {
                    event.accepted = false
                    return
                }
                event.accepted = true
                bar.apply(next)
            }
        }
    }

    MouseArea {
        objectName: "pointer_area"
        width: bar.width
        height: 30
        acceptedButtons: Qt.AllButtons
        cursorShape: bar.dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor

        onPressed: (mouse) => {
            focus_scope.forceActiveFocus(Qt.MouseFocusReason)
            bar.dragging = true
            bar.apply(ValueBarRules.pointer_value(mouse.x, bar.width))
        }
        onPositionChanged: (mouse) => {
            if (!bar.dragging)
                return
            const next = ValueBarRules.drag_value(bar.value, mouse.x, bar.width)
            if (next !== undefined)
                bar.apply(next)
        }
        onReleased: bar.dragging = false
        onCanceled: {
            bar.dragging = false
            bar.value = bar.param_value
        }
        onDoubleClicked: {
            // The double-click ends the press's drag: a pointer that moves before the release
            // would otherwise put the value back under it.
            bar.dragging = false
            bar.apply(ValueBarRules.reset_value(bar.default_value))
        }
        onWheel: (wheel) => {
            const next = KnobControl.wheel_turned(bar.value, wheel.angleDelta.y, wheel.modifiers,
                                                  wheel.inverted)
            if (next === undefined) {
                wheel.accepted = false
                return
            }
            bar.apply(next)
        }
    }

    Loader {
        x: bar.width - 54
        y: 3
        width: 5
        height: 5
        active: bar.highlight
        sourceComponent: Rectangle {
            objectName: "MiniBarHighlight"
            radius: 2.5
            color: UiPalette.highlight
        }
    }

    Loader {
        x: -3
        y: -3
        width: bar.width + 6
        height: 36
        active: focus_scope.activeFocus
        sourceComponent: Rectangle {
            objectName: "MiniBarFocusMark"
            color: "transparent"
            radius: 8
            border.width: 2
            border.color: UiPalette.accent
        }
    }
}
