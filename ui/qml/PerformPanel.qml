import QtQuick
import Tarvex.Ui

// PERFORM, the first panel of the main row: BEND, TUNE and GLIDE, spread over the body's
// height with half a gap above the first and below the last, at the body's left edge.
PanelFrame {
    id: panel

    property QtObject main_window

    width: 124
    height: 340
    title: "PERFORM"

    Item {
        objectName: "PerformBody"
        x: 8
        y: 30
        width: 108
        height: 302

        PanelKnob {
            objectName: "PitchWheelKnob"
            y: 13.333
            width: 84
            height: 74
            dial_size: 48
            main_window: panel.main_window
            param_id: "pitch_wheel"
            label: "BEND"
            element_name: "PitchWheel"
        }
        PanelKnob {
            objectName: "TuneKnob"
            y: 114
            width: 84
            height: 74
            dial_size: 48
            main_window: panel.main_window
            param_id: "tune"
            label: "TUNE"
            element_name: "Tune"
        }
        PanelKnob {
            objectName: "GlideKnob"
            y: 214.667
            width: 84
            height: 74
            dial_size: 48
            main_window: panel.main_window
            param_id: "glide"
            label: "GLIDE"
            element_name: "Glide"
        }
    }
}
