import QtQuick
import Tarvex.Ui

// One knob cell of a window panel: the cell's opacity layer holding a Knob that shows the
// window's property `value_name` (the parameter id unless set), lights its dot while the window's
// flag `highlight_name` is set, and stores and reports each change through the window.
// A dual knob (reports_itself false) leaves storing and reporting to its owner, which handles
// changed(id, value).
Item {
    id: cell

    property QtObject main_window
    property string param_id
    property string value_name: param_id
    property string highlight_name: param_id + "_highlight"
    property bool reports_itself: true
    property alias label: knob.label
    property alias dial_size: knob.dial_size
    property alias default_value: knob.default_value
    property alias element_name: knob.element_name
    property alias value_text: knob.value_text
    readonly property alias knob: knob

    signal changed(string id, real value)

    opacity: 1

    WindowControls {
        id: controls
        main_window: cell.main_window
    }

    Knob {
        id: knob
        objectName: "knob"
        width: cell.width
        height: cell.height
        param_id: cell.param_id
        param_value: controls.read(cell.value_name, 0)
        highlighted: controls.read(cell.highlight_name, false) === true
        onChanged: (id, value) => {
            if (cell.reports_itself)
                controls.value_changed(id, value);
            cell.changed(id, value);
        }
    }
}
