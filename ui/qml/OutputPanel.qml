import QtQuick
import Tarvex.Ui

// OUTPUT, the last panel of the main row: VOLUME, the ANTI-ALIAS switch, the STEREO bars and
// the PATCH IN bay. Its width comes from the main row; every inner row is the width inside the
// padding. Its four blocks need 304 px, 2 more than the panel leaves, so the last one reaches
// into the bottom padding rather than any block shrinking.
PanelFrame {
    id: panel

    property QtObject main_window
    readonly property real inner_width: WindowBindings.output_inner_width(width)

    width: 180
    height: 340
    title: "OUTPUT"

    WindowControls {
        id: controls
        main_window: panel.main_window
    }

    Item {
        objectName: "OutputBody"
        x: 8
        y: 30
        width: panel.inner_width
        height: 304

        Item {
            objectName: "VolumeRow"
            width: panel.inner_width
            height: 84

            PanelKnob {
                objectName: "OutputLevelKnob"
                x: Math.max(panel.inner_width - 104, 0) / 2
                width: 104
                height: 84
                dial_size: 58
                main_window: panel.main_window
                param_id: "output_level"
                label: "VOLUME"
                element_name: "OutputLevel"
            }
        }

        AntiAliasToggle {
            objectName: "AntiAliasToggle"
            y: 94
            width: panel.inner_width
            height: 24
            label: "ANTI-ALIAS"
            on: controls.read("anti_alias", false) === true
            highlight: controls.read("anti_alias_highlight", false) === true
            onToggled: (value) => controls.toggled("anti_alias", value)
        }

        Item {
            objectName: "StereoSection"
            y: 128
            width: panel.inner_width
            height: 90

            SectionDivider {
                objectName: "StereoDivider"
                width: panel.inner_width
            }
            Text {
                objectName: "StereoTitle"
                y: 7
                width: panel.inner_width
                height: 11
                text: "STEREO"
                color: UiPalette.caption
                font.family: UiFonts.label_family
                font.pixelSize: 8
                font.weight: 800
                font.letterSpacing: 1.5
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MiniBar {
                objectName: "PanBar"
                y: 24
                width: panel.inner_width
                height: 30
                label: "PAN"
                param_id: "pan"
                bipolar: true
                default_value: 0.5
                param_value: controls.read("pan", 0.5)
                value_text: BarText.value_text("pan", param_value)
                highlight: controls.read("pan_highlight", false) === true
                onChanged: (id, value) => controls.value_changed(id, value)
            }
            MiniBar {
                objectName: "SpreadBar"
                y: 60
                width: panel.inner_width
                height: 30
                label: "SPREAD"
                param_id: "spread"
                default_value: 0.0
                param_value: controls.read("spread", 0)
                value_text: BarText.value_text("spread", param_value)
                highlight: controls.read("spread_highlight", false) === true
                onChanged: (id, value) => controls.value_changed(id, value)
            }
        }

        Item {
            objectName: "PatchInSection"
            y: 228
            width: panel.inner_width
            height: 76

            SectionDivider {
                objectName: "PatchInDivider"
                width: panel.inner_width
            }
            Text {
                objectName: "PatchInTitle"
                y: 7
                width: panel.inner_width
                height: 11
                text: "PATCH IN"
                color: UiPalette.label
                font.family: UiFonts.label_family
                font.pixelSize: 8
                font.weight: 800
                font.letterSpacing: 1.5
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            PatchInChoices {
                objectName: "PatchInChoices"
                y: 24
                width: panel.inner_width
                main_window: panel.main_window
            }
        }
    }
}
