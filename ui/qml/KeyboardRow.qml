import QtQuick
import Tarvex.Ui

// The bottom row of the window: the four-octave keyboard, the count of sounding voices and the
// ARP button. The keyboard plays through the window's note_on and note_off and shows the held
// notes the window reports; ARP opens and closes the arpeggiator panel (it does not switch the
// arpeggiator, whose state only colours the button).
Rectangle {
    id: row

    property QtObject main_window
    readonly property bool arp_on: controls.read("arp_on", false) === true

    function toggle_arp_panel() {
        if (main_window)
            main_window.arp_panel_open = !main_window.arp_panel_open;
    }

    width: 1268
    height: 118
    color: "transparent"

    WindowControls {
        id: controls
        main_window: row.main_window
    }

    PanelFrame {
        objectName: "KeyboardPanel"
        width: row.width
        height: row.height
        title: "KEYBOARD · 4 OCTAVES"

        Item {
            id: line
            objectName: "KeyboardLine"
            x: 8
            y: 30
            width: row.width - 16
            height: 80

            // The keyboard takes what the voice count, the ARP button and two gaps leave.
            Keyboard {
                objectName: "Keyboard"
                width: line.width - 12 - 96 - 12 - 64
                height: 80
                lowest_note: 36
                octaves: 4
                held_notes: controls.read("held_notes", [])
                onNote_on: (note, velocity) => {
                    if (row.main_window)
                        row.main_window.note_on(note, velocity);
                }
                onNote_off: (note) => {
                    if (row.main_window)
                        row.main_window.note_off(note);
                }
            }

            Item {
                objectName: "VoicesBlock"
                x: line.width - 64 - 12 - 96
                width: 96
                height: 80

                Text {
                    objectName: "VoicesCaption"
                    y: 22
                    width: 96
                    height: 10
                    text: "VOICES"
                    color: UiPalette.caption
                    font.family: UiFonts.label_family
                    font.pixelSize: 7
                    font.weight: 800
                    font.letterSpacing: 1.4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "VoiceCount"
                    y: 34
                    width: 96
                    height: 24
                    text: KnobText.number(controls.read("voice_count", 0))
                    color: UiPalette.accent
                    font.family: UiFonts.readout_family
                    font.pixelSize: 18
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            RoundedBox {
                id: arp_button
                objectName: "ArpButton"
                x: line.width - 64
                width: 64
                height: 28
                radius: 6
                edge_width: 1
                fill: row.arp_on ? UiPalette.border
                                 : arp_pointer.containsMouse ? UiPalette.raised : UiPalette.well
                edge: row.arp_on ? UiPalette.accent
                                 : arp_pointer.containsMouse ? UiPalette.label
                                                             : UiPalette.frame

                FocusScope {
                    id: arp_focus
                    objectName: "ArpButtonFocus"
                    anchors.fill: parent
                    activeFocusOnTab: true

                    Keys.onPressed: (event) => {
                        event.accepted = SwitchRules.is_flip_key(event.key, event.text);
                        if (event.accepted)
                            row.toggle_arp_panel();
                    }
                }
                Text {
                    anchors.fill: parent
                    text: "ARP"
                    color: row.arp_on ? UiPalette.accent : UiPalette.caption
                    font.family: UiFonts.label_family
                    font.pixelSize: 9
                    font.weight: 800
                    font.letterSpacing: 0.8
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                MouseArea {
                    id: arp_pointer
                    objectName: "ArpButtonPointer"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        arp_focus.forceActiveFocus(Qt.MouseFocusReason);
                        row.toggle_arp_panel();
                    }
                }
                Loader {
                    x: -3
                    y: -3
                    active: arp_focus.activeFocus
                    sourceComponent: Rectangle {
                        objectName: "IndicatorLed"
                        width: 70
                        height: 34
                        radius: 8
                        color: "transparent"
                        border.width: 2
                        border.color: UiPalette.accent
                    }
                }
            }
        }
    }
}
