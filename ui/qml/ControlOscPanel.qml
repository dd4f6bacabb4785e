import QtQuick
import Tarvex.Ui

// CONTROL OSC, the third panel of the main row: RATE and VAR, the sync selector with the
// division read-out and the EVERY selector, the wave selector, and PITCH MOD. RATE reads in
// hertz while free-running and in beats while synced, from the window's two read-out halves.
PanelFrame {
    id: panel

    property QtObject main_window
    readonly property bool synced: WindowBindings.synced(controls.read("control_sync", 0))

    width: 224
    height: 340
    title: "CONTROL OSC"

    WindowControls {
        id: controls
        main_window: panel.main_window
    }

    Item {
        objectName: "ControlOscBody"
        x: 8
        y: 30
        width: 208
        height: 302

        Item {
            objectName: "ControlRateRow"
            width: 208
            height: 80

            PanelKnob {
                objectName: "ControlRateKnob"
                x: 6
                width: 94
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "control_rate"
                label: "RATE"
                element_name: "ControlRate"
                value_text: controls.read("control_rate_number", "")
                            + controls.read("control_rate_unit", "")
            }
            PanelKnob {
                objectName: "LfoVariationKnob"
                x: 108
                width: 94
                height: 78
                dial_size: 52
                main_window: panel.main_window
                param_id: "lfo_variation"
                label: "VAR"
                default_value: 0.0
                element_name: "LfoVariation"
            }
        }

        Item {
            objectName: "ControlSyncBlock"
            y: 98.333
            width: 208
            height: 54

            OptionSelector {
                objectName: "ControlSyncSelector"
                width: 208
                height: 26
                options: ["FREE", "TEMPO", "SYNCO"]
                selected_index: controls.read("control_sync", 0)
                highlight: controls.read("control_sync_highlight", false) === true
                accent: UiPalette.accent
                text_size: 8
                onChosen: (index) => controls.chosen("control_sync", index, 3)
            }

            Item {
                id: every_row
                objectName: "LfoEveryRow"
                y: 30
                width: 208
                height: 24

                // Read-out, "EVERY" and the selector at their widths, centred as one group.
                readonly property var cell_x: CentredRow.positions(
                    [division.implicitWidth, every.implicitWidth, 88], 6, width)

                Text {
                    id: division
                    objectName: "DivisionText"
                    x: every_row.cell_x[0]
                    width: implicitWidth
                    height: 24
                    text: WindowBindings.division_text(controls.read("control_rate", 0),
                                                       controls.read("control_sync", 0))
                    color: panel.synced ? UiPalette.accent : UiPalette.inactive
                    font.family: UiFonts.readout_family
                    font.pixelSize: 8
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: every
                    objectName: "EveryCaption"
                    x: every_row.cell_x[1]
                    width: implicitWidth
                    height: 24
                    text: "EVERY"
                    color: UiPalette.caption
                    font.family: UiFonts.readout_family
                    font.pixelSize: 8
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                OptionSelector {
                    objectName: "LfoEverySelector"
                    x: every_row.cell_x[2]
                    width: 88
                    height: 24
                    options: ["8", "16", "32"]
                    selected_index: controls.read("lfo_every", 0)
                    highlight: controls.read("lfo_every_highlight", false) === true
                    accent: UiPalette.accent
                    text_size: 8
                    onChosen: (index) => controls.chosen("lfo_every", index, 3)
                }
            }
        }

        OptionSelector {
            objectName: "ControlWaveSelector"
            y: 170.667
            width: 208
            height: 28
            options: ["TRI", "SIN", "SQR", "SAW+", "SAW-", "NOI", "RND"]
            selected_index: controls.read("control_wave", 0)
            highlight: controls.read("control_wave_highlight", false) === true
            accent: UiPalette.accent
            text_size: 8
            onChosen: (index) => controls.chosen("control_wave", index, 7)
        }

        Item {
            objectName: "PitchModSection"
            y: 217
            width: 208
            height: 85

            SectionDivider {
                objectName: "PitchModDivider"
                width: 208
            }
            Item {
                objectName: "PitchModRow"
                y: 7
                width: 208
                height: 78

                PanelKnob {
                    objectName: "PitchModKnob"
                    x: 52
                    width: 104
                    height: 78
                    dial_size: 52
                    main_window: panel.main_window
                    param_id: "pitch_mod"
                    label: "PITCH MOD"
                    element_name: "PitchMod"
                }
            }
        }
    }
}
