import QtQuick
import Tarvex.Ui

// FILTER, the fourth panel of the main row: FREQ and Q, the mode selector, the three cutoff
// modulation knobs, and under a divider the ring modulation of the two oscillators.
PanelFrame {
    id: panel

    property QtObject main_window

    width: 236
    height: 340
    title: "FILTER"

    WindowControls {
        id: controls
        main_window: panel.main_window
    }

    Item {
        objectName: "FilterBody"
        x: 8
        y: 30
        width: 220
        height: 302

        Item {
            objectName: "FilterKnobRow"
            width: 220
            height: 80

            PanelKnob {
                objectName: "FilterCutoffKnob"
                x: 2
                width: 104
                height: 80
                dial_size: 54
                main_window: panel.main_window
                param_id: "filter_cutoff"
                label: "FREQ"
                element_name: "FilterCutoff"
            }
            PanelKnob {
                objectName: "FilterResonanceKnob"
                x: 114
                width: 104
                height: 80
                dial_size: 54
                main_window: panel.main_window
                param_id: "filter_resonance"
                label: "Q"
                element_name: "FilterResonance"
            }
        }

        OptionSelector {
            objectName: "FilterModeSelector"
            y: 92.667
            width: 220
            height: 26
            options: ["LO", "BAND", "HI", "NOTCH"]
            selected_index: controls.read("filter_mode", 0)
            highlight: controls.read("filter_mode_highlight", false) === true
            accent: UiPalette.accent
            text_size: 8
            onChosen: (index) => controls.chosen("filter_mode", index, 4)
        }

        Item {
            objectName: "FilterModRow"
            y: 131.333
            width: 220
            height: 66

            PanelKnob {
                objectName: "FilterControlKnob"
                x: 3
                width: 66
                height: 66
                dial_size: 40
                main_window: panel.main_window
                param_id: "filter_control"
                label: "ENV CTRL"
                element_name: "FilterControl"
            }
            PanelKnob {
                objectName: "FilterModKnob"
                x: 77
                width: 66
                height: 66
                dial_size: 40
                main_window: panel.main_window
                param_id: "filter_mod"
                label: "LFO CTRL"
                element_name: "FilterMod"
            }
            PanelKnob {
                objectName: "KeyTrackKnob"
                x: 151
                width: 66
                height: 66
                dial_size: 40
                main_window: panel.main_window
                param_id: "key_track"
                label: "KEY"
                element_name: "KeyTrack"
            }
        }

        Item {
            objectName: "RingModSection"
            y: 210
            width: 220
            height: 92

            SectionDivider {
                objectName: "RingModDivider"
                width: 220
            }
            Text {
                objectName: "RingModTitle"
                y: 7
                width: 220
                height: 11
                text: "RING MOD · DCO 1 × DCO 2"
                color: UiPalette.caption
                font.family: UiFonts.readout_family
                font.pixelSize: 8
                font.letterSpacing: 1.2
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                objectName: "RingModRow"
                y: 24
                width: 220
                height: 68

                PanelKnob {
                    objectName: "RingModKnob"
                    x: 6
                    width: 100
                    height: 68
                    dial_size: 42
                    main_window: panel.main_window
                    param_id: "ring_mod"
                    label: "RING"
                    element_name: "RingMod"
                }
                PanelKnob {
                    objectName: "RingModLfoKnob"
                    x: 114
                    width: 100
                    height: 68
                    dial_size: 42
                    main_window: panel.main_window
                    param_id: "ring_mod_lfo"
                    label: "RING LFO"
                    element_name: "RingModLfo"
                }
            }
        }
    }
}
