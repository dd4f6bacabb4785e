import QtQuick
import Tarvex.Ui

// VCA ENVELOPE, the left panel of the envelope row: ATTACK, the HOLD switch, DECAY, the dual
// SUST / REP knob, RELEASE and LEVEL, spread with equal room around each cell. SUST / REP sets
// the sustain, and at 0.01 or below also switches the envelope to repeat.
PanelFrame {
    id: panel

    property QtObject main_window

    // SUST / REP moved to x: the sustain first, then the repeat that goes with x.
    function on_sust_rep_changed(x) {
        if (!main_window)
            return;
        main_window.vca_sustain_repeat = x;
        main_window.param_changed("vca_sustain", 0, x);
        main_window.param_changed("vca_repeat", 0, WindowBindings.dual_repeat(x));
    }

    width: 750
    height: 170
    title: "VCA ENVELOPE"

    WindowControls {
        id: controls
        main_window: panel.main_window
    }

    Item {
        objectName: "VcaEnvelopeBody"
        x: 8
        y: 30
        width: 734
        height: 132

        Item {
            id: row
            objectName: "VcaKnobRow"
            y: 27
            width: 734
            height: 78

            // Space around: one equal share of the free width per cell, half of it at each end.
            readonly property real gap: (width - 6 * 104) / 6

            function cell_x(k) {
                return gap / 2 + k * (104 + gap);
            }

            PanelKnob {
                objectName: "VcaAttackKnob"
                x: row.cell_x(0)
                width: 104
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "vca_attack"
                label: "ATTACK"
                element_name: "VcaAttack"
            }
            HoldToggle {
                objectName: "HoldToggle"
                x: row.cell_x(1)
                width: 104
                height: 78
                label: "HOLD"
                on: controls.read("vca_hold_switch", false) === true
                // The hold time's flag: the switch itself has none.
                highlight: controls.read("vca_hold_highlight", false) === true
                onToggled: (value) => controls.toggled("vca_hold_switch", value)
            }
            PanelKnob {
                objectName: "VcaDecayKnob"
                x: row.cell_x(2)
                width: 104
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "vca_decay"
                label: "DECAY"
                element_name: "VcaDecay"
            }
            PanelKnob {
                objectName: "VcaSustainRepeatKnob"
                x: row.cell_x(3)
                width: 104
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "vca_sustain_repeat"
                highlight_name: "vca_sustain_highlight"
                reports_itself: false
                label: "SUST / REP"
                element_name: "VcaSustainRepeat"
                onChanged: (id, value) => panel.on_sust_rep_changed(value)
            }
            PanelKnob {
                objectName: "VcaReleaseKnob"
                x: row.cell_x(4)
                width: 104
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "vca_release"
                label: "RELEASE"
                element_name: "VcaRelease"
            }
            PanelKnob {
                objectName: "VcaLevelKnob"
                x: row.cell_x(5)
                width: 104
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "vca_level"
                label: "LEVEL"
                element_name: "VcaLevel"
            }
        }
    }
}
