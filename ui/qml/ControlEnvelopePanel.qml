import QtQuick
import Tarvex.Ui

// CONTROL ENVELOPE, the right panel of the envelope row: ATTACK, DECAY and the dual
// DELAY / REP knob. DELAY / REP at 0.01 or below switches the envelope to repeat and sends no
// delay; above it, repeat is off and the knob sets the delay.
PanelFrame {
    id: panel

    property QtObject main_window

    // DELAY / REP moved to x: the repeat first, then the delay that goes with x.
    function on_delay_rep_changed(x) {
        if (!main_window)
            return;
        main_window.ctrl_delay_repeat = x;
        main_window.param_changed("ctrl_repeat", 0, WindowBindings.dual_repeat(x));
        main_window.param_changed("ctrl_delay", 0, WindowBindings.dual_delay(x));
    }

    width: 508
    height: 170
    title: "CONTROL ENVELOPE"

    Item {
        objectName: "ControlEnvelopeBody"
        x: 8
        y: 30
        width: 492
        height: 132

        Item {
            id: row
            objectName: "ControlEnvelopeKnobRow"
            y: 27
            width: 492
            height: 78

            readonly property real gap: (width - 3 * 124) / 3

            function cell_x(k) {
                return gap / 2 + k * (124 + gap);
            }

            PanelKnob {
                objectName: "CtrlAttackKnob"
                x: row.cell_x(0)
                width: 124
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "ctrl_attack"
                label: "ATTACK"
                element_name: "CtrlAttack"
            }
            PanelKnob {
                objectName: "CtrlDecayKnob"
                x: row.cell_x(1)
                width: 124
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "ctrl_decay"
                label: "DECAY"
                element_name: "CtrlDecay"
            }
            PanelKnob {
                objectName: "CtrlDelayRepeatKnob"
                x: row.cell_x(2)
                width: 124
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "ctrl_delay_repeat"
                highlight_name: "ctrl_delay_highlight"
                reports_itself: false
                label: "DELAY / REP"
                element_name: "CtrlDelayRepeat"
                onChanged: (id, value) => panel.on_delay_rep_changed(value)
            }
        }
    }
}
