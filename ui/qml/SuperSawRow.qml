import QtQuick
import Tarvex.Ui

// The last row of the oscillator panel: the SUPER SAW and DETUNE bars in a small framed box,
// sharing its width equally either side of a divider line.
RoundedBox {
    id: row

    property QtObject main_window
    // Padding 6, two gaps of 8 and the 1-px divider leave the rest to the two bars.
    readonly property real bar_width: (width - 29) / 2

    width: 448
    height: 46
    fill: UiPalette.raised
    edge_width: 1
    edge: UiPalette.border
    radius: 7

    WindowControls {
        id: controls
        main_window: row.main_window
    }

    MiniBar {
        objectName: "SuperSawBar"
        x: 6
        y: 6
        width: row.bar_width
        height: 30
        label: "SUPER SAW"
        param_id: "super_saw"
        default_value: 0.0
        param_value: controls.read("super_saw", 0)
        value_text: BarText.value_text("super_saw", param_value)
        highlight: controls.read("super_saw_highlight", false) === true
        onChanged: (id, value) => controls.value_changed(id, value)
    }

    Rectangle {
        objectName: "SuperSawDivider"
        x: 6 + row.bar_width + 8
        y: 6
        width: 1
        height: 22
        color: UiPalette.border
    }

    MiniBar {
        objectName: "SuperDetuneBar"
        x: 6 + row.bar_width + 17
        y: 6
        width: row.bar_width
        height: 30
        label: "DETUNE"
        param_id: "super_detune"
        default_value: 0.35
        param_value: controls.read("super_detune", 0)
        value_text: BarText.value_text("super_detune", param_value)
        highlight: controls.read("super_detune_highlight", false) === true
        onChanged: (id, value) => controls.value_changed(id, value)
    }
}
