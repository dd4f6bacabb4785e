import QtQuick
import Tarvex.Ui

// The window side of the panels' controls: each handler stores the new value in the window's
// property of the parameter first and then raises the window's callback with index 0, so a
// handler of that callback already sees the new value. Without a window nothing happens.
QtObject {
    // The main window (weak link): its parameter properties, param_changed(id, index, value)
    // and param_toggled(id, index, on).
    property QtObject main_window

    // A knob or value bar moved to `value` (normalized 0..1).
    function value_changed(id, value) {
        if (!main_window)
            return;
        main_window[id] = value;
        main_window.param_changed(id, 0, value);
    }
    // Option `index` of a selector of `steps` options was chosen; it reports index / (steps − 1).
    function chosen(id, index, steps) {
        if (!main_window)
            return;
        main_window[id] = index;
        main_window.param_changed(id, 0, StepValue.normalized(index, steps));
    }
    // A switch asked for the state `on`.
    function toggled(id, on) {
        if (!main_window)
            return;
        main_window[id] = on;
        main_window.param_toggled(id, 0, on);
    }
    // The window's property `name`, or `fallback` while there is no window or it has no such
    // property.
    function read(name, fallback) {
        const value = main_window ? main_window[name] : undefined;
        return value === undefined ? fallback : value;
    }
}
