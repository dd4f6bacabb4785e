import QtQuick
import Tarvex.Ui

// The rotary knob for one normalized parameter value (0..1).
//
// The owner sets the cell size (width, height), dial_size, param_id, label, default_value and
// element_name, binds param_value (not value) to the window's value of the parameter and
// highlighted to its highlight flag, and handles changed(id, value). The knob shows and writes
// `value` itself (keys, drag, wheel, double-click); every later change of param_value is copied
// into it, and a cancelled drag returns to it. value_text defaults to the parameter's read-out
// of param_value; RATE binds its own.
FocusScope {
    id: knob

    property string param_id
    property string label
    property real param_value: 0
    property real value: param_value
    property string value_text: KnobText.value_text(param_id, param_value)
    property real default_value: 0.5
    property bool highlighted: false
    property real dial_size: 48
    // Names the ring segments, highlight dot and focus outline: "PitchWheel" gives
    // "PitchWheelKnobSegment", "PitchWheelKnobHighlight" and "PitchWheelKnobFocusMark".
    property string element_name
    property bool dragging: false
    // Pointer x, pointer y and value at the last press.
    property vector3d drag_origin: Qt.vector3d(0, 0, 0)
    readonly property real pointer_angle: KnobControl.pointer_angle(value)
    readonly property color face_colour: KnobControl.face_colour(value)
    readonly property bool has_focus: focus_element.activeFocus

    signal changed(string id, real value)

    // The knob's own writes replace the binding of `value`; this keeps owner values coming in.
    onParam_valueChanged: value = param_value

    // Store first, then report: the handler sees the new value in `value`.
    function apply(new_value) {
        value = new_value
        changed(param_id, value)
    }

    // Key press of the focus element; true when the key was one of the knob's.
    function key_pressed(event) {
        const next = KnobControl.key_pressed(value, event.key, event.modifiers)
        if (next === undefined)
            return false
        apply(next)
        return true
    }

    // Wheel event of the pointer area; false (not handled) without vertical movement.
    function scroll(wheel) {
        const next = KnobControl.wheel_turned(value, wheel.angleDelta.y, wheel.modifiers,
                                                 wheel.inverted)
        if (next === undefined)
            return false
        apply(next)
        return true
    }

    function double_clicked(mouse) {
        apply(default_value)
        // The second press already took the old value as the drag origin; a drag that follows
        // the double-click continues from the reset instead.
        drag_origin = Qt.vector3d(mouse.x, mouse.y, value)
    }

    Text {
        objectName: "label"
        width: knob.width
        height: 10
        text: knob.label
        color: KnobControl.label_colour
        font.family: UiFonts.label_family
        font.pixelSize: 8
        font.weight: 700
        font.letterSpacing: 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        objectName: "value_text"
        y: knob.height - 14
        width: knob.width
        height: 12
        text: knob.value_text
        color: KnobControl.value_text_colour
        font.family: UiFonts.readout_family
        font.pixelSize: 9
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        id: dial
        objectName: "dial"
        x: (knob.width - knob.dial_size) / 2
        y: 10
        width: knob.dial_size
        height: knob.dial_size
        radius: knob.dial_size / 2
        color: KnobControl.face_fill_colour
        border.width: 1.5
        border.color: knob.face_colour

        Repeater {
            objectName: "ring"
            model: CountModel { count: KnobControl.segment_count }
            delegate: KnobSegment {
                objectName: knob.element_name + "KnobSegment"
                dial_size: knob.dial_size
                knob_value: knob.value
            }
        }

        Item {
            objectName: "pointer"
            width: knob.dial_size
            height: knob.dial_size
            rotation: knob.pointer_angle

            Rectangle {
                readonly property rect bar: KnobControl.pointer_rect(knob.dial_size)
                anchors.fill: parent
                color: "transparent"

                Rectangle {
                    x: parent.bar.x
                    y: parent.bar.y
                    width: parent.bar.width
                    height: parent.bar.height
                    radius: KnobControl.pointer_radius(knob.dial_size)
                    color: KnobControl.lit_colour
                }
            }
        }

        Rectangle {
            readonly property rect cap: KnobControl.cap_rect(knob.dial_size)
            x: cap.x
            y: cap.y
            width: cap.width
            height: cap.height
            radius: 2
            color: KnobControl.lit_colour
        }
    }

    Loader {
        x: knob.width - 12
        y: 11
        active: knob.highlighted
        sourceComponent: Rectangle {
            objectName: knob.element_name + "KnobHighlight"
            width: 4
            height: 4
            radius: 2
            color: KnobControl.highlight_colour
        }
    }

    Item {
        id: focus_element
        objectName: "focus_element"
        anchors.fill: parent
        focus: true
        activeFocusOnTab: true

        Keys.onPressed: (event) => { event.accepted = knob.key_pressed(event) }
    }

    MouseArea {
        objectName: "pointer_area"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        cursorShape: knob.dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor

        onPressed: (mouse) => {
            focus_element.forceActiveFocus(Qt.MouseFocusReason)
            knob.dragging = true
            knob.drag_origin = Qt.vector3d(mouse.x, mouse.y, knob.value)
        }
        onReleased: knob.dragging = false
        onCanceled: {
            knob.dragging = false
            knob.value = knob.param_value
        }
        onPositionChanged: (mouse) => {
            if (!knob.dragging)
                return
            const next = KnobControl.drag_moved(knob.value, knob.drag_origin, mouse.x, mouse.y,
                                                mouse.modifiers)
            if (next !== undefined)
                knob.apply(next)
        }
        onDoubleClicked: (mouse) => knob.double_clicked(mouse)
        onWheel: (wheel) => { wheel.accepted = knob.scroll(wheel) }
    }

    Loader {
        x: -3
        y: -3
        active: focus_element.activeFocus
        sourceComponent: Rectangle {
            objectName: knob.element_name + "KnobFocusMark"
            width: knob.width + 6
            height: knob.height + 6
            radius: 8
            color: "transparent"
            border.width: 2
            border.color: KnobControl.lit_colour
        }
    }
}
