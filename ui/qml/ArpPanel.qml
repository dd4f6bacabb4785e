import QtQuick
import Tarvex.Ui

// The floating arpeggiator panel over the whole window. It keeps no values of its own: every
// control shows the window's property of its parameter, and every change is stored there before
// it is reported through the window's `param_changed` or `param_toggled`. The window builds a
// fresh panel at each opening; a click outside the panel's body, or on "×", closes it.
Item {
    id: panel

    // The main window (weak link): its arp_* values and highlight flags, `arp_panel_open`, and
    // the callbacks param_changed(id, index, value) and param_toggled(id, index, on).
    property QtObject main_window

    function close() {
        if (main_window)
            main_window.arp_panel_open = false;
    }

    WindowControls {
        id: controls
        main_window: panel.main_window
    }

    MouseArea {
        objectName: "ArpPanelBackdrop"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        // Every button and the wheel are taken, so nothing reaches the controls beneath; a left
        // click closes.
        acceptedButtons: Qt.AllButtons
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton) panel.close()
        }
        onWheel: (wheel) => { wheel.accepted = true }
    }

    BoxShadow {
        x: body.x
        y: body.y
        width: body.width
        height: body.height
        color: UiPalette.backdrop
        blur: 16
        radius: 10
    }

    GradientPanel {
        id: body
        objectName: "ArpPanelBody"
        x: 300
        y: 400
        width: 720
        height: 270
        angle: 160
        start_colour: UiPalette.panel_top
        end_colour: UiPalette.panel_bottom
        radius: 10
        border_width: 1
        border_colour: UiPalette.panel_edge

        // Takes the clicks on the body that no control takes, so they do not close the panel.
        // The body swallows every press and the wheel, so the hidden knobs under it stay put.
        MouseArea {
            objectName: "ArpPanelBody"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => { wheel.accepted = true }
        }

        Text {
            x: 18
            y: 10
            width: 300
            height: 14
            text: "ARPEGGIATOR"
            font.family: UiFonts.label_family
            font.pixelSize: 10
            font.weight: 800
            font.letterSpacing: 1.7
            color: UiPalette.accent
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ArpPanelLabel { x: 18; y: 38; width: 30; text: "ON" }

        ToggleSwitch {
            objectName: "ArpOnSwitch"
            x: 44
            y: 37
            width: 36
            height: 20
            accent: UiPalette.accent
            on: controls.read("arp_on", false)
            highlight: controls.read("arp_on_highlight", false)
            onToggled: value => controls.toggled("arp_on", value)
        }

        ArpPanelLabel { x: 112; y: 38; width: 46; text: "LATCH" }

        ToggleSwitch {
            objectName: "ArpLatchSwitch"
            x: 160
            y: 37
            width: 36
            height: 20
            accent: UiPalette.accent
            on: controls.read("arp_latch", false)
            highlight: controls.read("arp_latch_highlight", false)
            onToggled: value => controls.toggled("arp_latch", value)
        }

        ArpPanelLabel { x: 270; y: 38; width: 30; text: "OCT" }

        OptionSelector {
            objectName: "ArpOctavesSelector"
            x: 302
            y: 36
            width: 150
            height: 22
            accent: UiPalette.accent
            text_size: 8
            options: ["1", "2", "3", "4"]
            selected_index: controls.read("arp_octaves", 0)
            highlight: controls.read("arp_octaves_highlight", false)
            onChosen: index => controls.chosen("arp_octaves", index, options.length)
        }

        ArpPanelLabel { x: 18; y: 74; width: 40; text: "RATE" }

        OptionSelector {
            objectName: "ArpRateSelector"
            x: 62
            y: 72
            width: 640
            height: 24
            accent: UiPalette.accent
            text_size: 8
            options: ["1/4", "1/8", "1/8T", "1/16", "1/16T"]
            selected_index: controls.read("arp_rate", 0)
            highlight: controls.read("arp_rate_highlight", false)
            onChosen: index => controls.chosen("arp_rate", index, options.length)
        }

        ArpPanelLabel { x: 18; y: 108; width: 56; text: "PATTERN" }

        OptionSelector {
            objectName: "ArpPatternSelector"
            x: 78
            y: 106
            width: 624
            height: 24
            accent: UiPalette.accent
            text_size: 8
            options: ["UP", "DOWN", "UP-DN", "RND"]
            selected_index: controls.read("arp_pattern", 0)
            highlight: controls.read("arp_pattern_highlight", false)
            onChosen: index => controls.chosen("arp_pattern", index, options.length)
        }

        // From here on the elements stand in the order a screen reader reads them: the help text,
        // "×", then the two knobs. None of them overlaps another, so the order changes neither
        // drawing nor clicks.
        Text {
            objectName: "ArpPanelHelp"
            x: 430
            y: 160
            width: 260
            height: 60
            text: "SWING retrasa el contratiempo.\nEl arp sigue el tempo del host\n(120 BPM si no lo informa)."
            font.family: UiFonts.readout_family
            font.pixelSize: 8
            color: UiPalette.caption
            verticalAlignment: Text.AlignTop
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RoundedBox {
            objectName: "ArpPanelClose"
            x: 684
            y: 8
            width: 24
            height: 24
            fill: UiPalette.well
            edge_width: 1
            edge: UiPalette.frame
            radius: 5

            Text {
                anchors.fill: parent
                text: "×"
                font.pixelSize: 12
                color: UiPalette.label
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: panel.close()
            }
        }

        // Each knob follows the window's value through `param_value`, also after the user has
        // turned it (the knob copies every later change into its own value).
        Knob {
            objectName: "ArpGateKnob"
            x: 120
            y: 146
            width: 110
            height: 76
            dial_size: 50
            param_id: "arp_gate"
            label: "GATE"
            element_name: "ArpGate"
            default_value: 0.5
            param_value: controls.read("arp_gate", 0)
            highlighted: controls.read("arp_gate_highlight", false)
            onChanged: (id, value) => controls.value_changed(id, value)
        }

        Knob {
            objectName: "ArpSwingKnob"
            x: 290
            y: 146
            width: 110
            height: 76
            dial_size: 50
            param_id: "arp_swing"
            label: "SWING"
            element_name: "ArpSwing"
            default_value: 0.0
            param_value: controls.read("arp_swing", 0)
            highlighted: controls.read("arp_swing_highlight", false)
            onChanged: (id, value) => controls.value_changed(id, value)
        }
    }
}
