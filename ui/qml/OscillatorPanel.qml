import QtQuick
import Tarvex.Ui

// OSCILLATORS, the second panel of the main row: the DCO 1 and DCO 2 strips, the level row
// (OSC 1, OSC 2 and EXT levels, NOISE, S&H) and the super-saw row. The level captions are the
// window's, which mark the source that the patch input replaces.
PanelFrame {
    id: panel

    property QtObject main_window

    width: 464
    height: 340
    title: "OSCILLATORS"

    WindowControls {
        id: controls
        main_window: panel.main_window
    }

    Item {
        objectName: "OscillatorBody"
        x: 8
        y: 30
        width: 448
        height: 298

        DcoPanel {
            objectName: "Dco1Panel"
            y: 0
            width: 448
            height: 70
            title: "DCO 1"
            pitch_id: "osc1_pitch"
            width_id: "osc1_width"
            pitch_value: controls.read("osc1_pitch", 0.5)
            pitch_highlight: controls.read("osc1_pitch_highlight", false) === true
            width_value: controls.read("osc1_width", 0.5)
            width_highlight: controls.read("osc1_width_highlight", false) === true
            range_index: controls.read("osc1_range", 0)
            range_highlight: controls.read("osc1_range_highlight", false) === true
            wave_index: controls.read("osc1_wave", 0)
            wave_highlight: controls.read("osc1_wave_highlight", false) === true
            onPitch_changed: (id, value) => controls.value_changed(id, value)
            onWidth_changed: (id, value) => controls.value_changed(id, value)
            onRange_chosen: (index) => controls.chosen("osc1_range", index, 5)
            onWave_chosen: (index) => controls.chosen("osc1_wave", index, 4)
        }
        DcoPanel {
            objectName: "Dco2Panel"
            y: 82
            width: 448
            height: 70
            title: "DCO 2"
            pitch_id: "osc2_pitch"
            width_id: "osc2_width"
            pitch_value: controls.read("osc2_pitch", 0.5)
            pitch_highlight: controls.read("osc2_pitch_highlight", false) === true
            width_value: controls.read("osc2_width", 0.5)
            width_highlight: controls.read("osc2_width_highlight", false) === true
            range_index: controls.read("osc2_range", 0)
            range_highlight: controls.read("osc2_range_highlight", false) === true
            wave_index: controls.read("osc2_wave", 0)
            wave_highlight: controls.read("osc2_wave_highlight", false) === true
            onPitch_changed: (id, value) => controls.value_changed(id, value)
            onWidth_changed: (id, value) => controls.value_changed(id, value)
            onRange_chosen: (index) => controls.chosen("osc2_range", index, 5)
            onWave_chosen: (index) => controls.chosen("osc2_wave", index, 4)
        }

        Item {
            objectName: "LevelKnobRow"
            y: 164
            width: 448
            height: 76

            PanelKnob {
                objectName: "Osc1LevelKnob"
                x: 4
                width: 90
                height: 70
                dial_size: 44
                main_window: panel.main_window
                param_id: "osc1_level"
                label: controls.read("osc1_level_label", "")
                element_name: "Osc1Level"
            }
            PanelKnob {
                objectName: "Osc2LevelKnob"
                x: 104
                width: 90
                height: 70
                dial_size: 44
                main_window: panel.main_window
                param_id: "osc2_level"
                label: controls.read("osc2_level_label", "")
                element_name: "Osc2Level"
            }
            PanelKnob {
                objectName: "ExtLevelKnob"
                x: 204
                width: 90
                height: 70
                dial_size: 44
                main_window: panel.main_window
                param_id: "ext_level"
                label: controls.read("ext_level_label", "")
                element_name: "ExtLevel"
            }
            PanelKnob {
                objectName: "NoiseKnob"
                x: 304
                width: 90
                height: 70
                dial_size: 44
                main_window: panel.main_window
                param_id: "noise"
                label: "NOISE"
                element_name: "Noise"
            }
            SampleHoldColumn {
                objectName: "SampleHoldColumn"
                x: 404
                main_window: panel.main_window
            }
        }

        SuperSawRow {
            objectName: "SuperSawRow"
            y: 252
            main_window: panel.main_window
        }
    }
}
