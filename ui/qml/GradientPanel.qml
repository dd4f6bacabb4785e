import QtQuick
import QtQuick.Shapes
import Tarvex.Ui

// A rounded, bordered box filled with a linear gradient at a CSS angle (0 points up, 90 to the
// right), with its two stops at the ends of the CSS gradient line.
Shape {
    id: box

    property real angle: 160
    property color start_colour: UiPalette.panel_top
    property color end_colour: UiPalette.panel_bottom
    // An optional stop between the ends; by default it repeats the start stop.
    property real mid_position: 0
    property color mid_colour: start_colour
    property real radius: 10
    property real border_width: 1
    property color border_colour: UiPalette.panel_edge

    // The CSS gradient line runs through the centre, long enough that the corners reach the
    // end stops.
    readonly property real rad: angle * Math.PI / 180
    readonly property real dx: Math.sin(rad)
    readonly property real dy: -Math.cos(rad)
    readonly property real half_line: (Math.abs(width * dx) + Math.abs(height * dy)) / 2
    // The stroke is centred on the path, so the path lies half a border inside the box.
    readonly property real inset: border_width / 2
    readonly property real r: Math.max(0, radius - inset)

    ShapePath {
        strokeWidth: box.border_width
        strokeColor: box.border_colour
        fillGradient: LinearGradient {
            x1: box.width / 2 - box.dx * box.half_line
            y1: box.height / 2 - box.dy * box.half_line
            x2: box.width / 2 + box.dx * box.half_line
            y2: box.height / 2 + box.dy * box.half_line
            GradientStop { position: 0; color: box.start_colour }
            GradientStop { position: box.mid_position; color: box.mid_colour }
            GradientStop { position: 1; color: box.end_colour }
        }
        startX: box.inset + box.r
        startY: box.inset
        PathLine { x: box.width - box.inset - box.r; y: box.inset }
        PathArc { x: box.width - box.inset; y: box.inset + box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.width - box.inset; y: box.height - box.inset - box.r }
        PathArc {
            x: box.width - box.inset - box.r; y: box.height - box.inset
            radiusX: box.r; radiusY: box.r
        }
        PathLine { x: box.inset + box.r; y: box.height - box.inset }
        PathArc { x: box.inset; y: box.height - box.inset - box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.inset; y: box.inset + box.r }
        PathArc { x: box.inset + box.r; y: box.inset; radiusX: box.r; radiusY: box.r }
    }
}
