import QtQuick
import Tarvex.Ui

// One tick of a knob's 64-segment ring: a dial-sized box turned about the dial centre, holding
// the tick at its top centre. Lit while the knob's value reaches the segment's position.
Item {
    id: segment

    required property int index
    required property int row_data
    property real dial_size: 0
    property real knob_value: 0
    readonly property bool lit: KnobControl.segment_lit(knob_value, row_data)
    readonly property rect tick_rect: KnobControl.tick_rect(dial_size)

    width: dial_size
    height: dial_size
    rotation: KnobControl.segment_angle(row_data)

    Rectangle {
        anchors.fill: parent
        color: "transparent"

        Rectangle {
            x: segment.tick_rect.x
            y: segment.tick_rect.y
            width: segment.tick_rect.width
            height: segment.tick_rect.height
            radius: KnobControl.tick_radius(segment.dial_size)
            color: KnobControl.segment_colour(segment.knob_value, segment.row_data)
        }
    }
}
