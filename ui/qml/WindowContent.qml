import QtQuick
import Tarvex.Ui

// The window's content on its 1320 x 780 design canvas: the backdrop and the frame with its four
// rows (header, main row, envelope row, keyboard row) and their panels. The window places it
// centred (WindowBindings.content_origin) and binds main_window; the panels do the rest. It
// reports the OUTPUT panel's width, from which the window derives `output_inner_width`.
Item {
    id: content

    property QtObject main_window
    readonly property real output_panel_width: output_panel.width

    width: 1320
    height: 780

    WindowControls {
        id: controls
        main_window: content.main_window
    }

    transform: Scale {
        xScale: controls.read("content_scale", 1)
        yScale: controls.read("content_scale", 1)
    }

    Rectangle {
        objectName: "WindowBackdrop"
        width: 1320
        height: 780
        color: UiPalette.background

        GradientPanel {
            objectName: "MainFrame"
            x: 14
            y: 14
            width: 1292
            height: 752
            angle: 150
            start_colour: UiPalette.face
            mid_colour: UiPalette.frame_middle
            mid_position: 0.55
            end_colour: UiPalette.frame_end
            radius: 18
            border_width: 1
            border_colour: UiPalette.frame

            HeaderRow {
                objectName: "HeaderRow"
                x: 12
                y: 12
                main_window: content.main_window
            }

            Item {
                objectName: "MainRow"
                x: 12
                y: 88
                width: 1268
                height: 340

                PerformPanel {
                    objectName: "PerformPanel"
                    main_window: content.main_window
                }
                OscillatorPanel {
                    objectName: "OscillatorPanel"
                    x: 134
                    main_window: content.main_window
                }
                ControlOscPanel {
                    objectName: "ControlOscPanel"
                    x: 608
                    main_window: content.main_window
                }
                FilterPanel {
                    objectName: "FilterPanel"
                    x: 842
                    main_window: content.main_window
                }
                // The rest of the row after four fixed panels and four gaps of 10.
                OutputPanel {
                    id: output_panel
                    objectName: "OutputPanel"
                    x: 1088
                    width: 1268 - 1088
                    main_window: content.main_window
                }
            }

            Rectangle {
                objectName: "EnvelopeRow"
                x: 12
                y: 438
                width: 1268
                height: 170
                color: "transparent"

                VcaEnvelopePanel {
                    objectName: "VcaEnvelopePanel"
                    main_window: content.main_window
                }
                ControlEnvelopePanel {
                    objectName: "ControlEnvelopePanel"
                    x: 760
                    main_window: content.main_window
                }
            }

            KeyboardRow {
                objectName: "KeyboardRow"
                x: 12
                y: 618
                main_window: content.main_window
            }
        }
    }
}
