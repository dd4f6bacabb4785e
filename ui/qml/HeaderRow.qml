import QtQuick
import Tarvex.Ui

// The header across the top of the window: logo, product name and subtitle, the save field,
// the preset box (previous, current name, next), A/B, undo, redo and BYPASS. It shows the
// window's preset name, A/B slot and bypass, and turns every click into one of the window's
// header callbacks (previous_preset_clicked, preset_browser_clicked, ab_clicked, ...).
Rectangle {
    id: header

    property QtObject main_window
    // The slot of the save field is left out while the field does not exist; the spacer then
    // takes its 160 px and one gap, and everything right of the slot stays where it is.
    readonly property bool save_field_shown: save_slot.item !== null
    readonly property real title_width: Math.max(60, product_name.implicitWidth,
                                                 subtitle.implicitWidth)

    function raise(callback) {
        if (main_window)
            main_window[callback]();
    }

    width: 1268
    height: 66
    color: "transparent"

    Rectangle {
        objectName: "HeaderRule"
        y: 65
        width: header.width
        height: 1
        color: UiPalette.border
    }

    Item {
        objectName: "HeaderInner"
        x: 16
        width: header.width - 32
        height: 66

        Item {
            id: bar
            objectName: "HeaderBar"
            y: 16
            width: parent.width
            height: 34

            LogoMark {
                objectName: "LogoMark"
            }

            Rectangle {
                objectName: "HeaderDivider1"
                x: 128
                width: 1
                height: 34
                color: "transparent"

                Rectangle {
                    y: 7
                    width: 1
                    height: 20
                    color: UiPalette.border
                }
            }

            Item {
                objectName: "TitleBlock"
                x: 141
                width: header.title_width
                height: 34

                // The pair is centred inside the 5-px padding; when taller than the 24 px there,
                // the name starts at the padding and the subtitle follows directly.
                readonly property real group_height: product_name.implicitHeight
                                                     + subtitle.implicitHeight
                readonly property real first_y: 5 + Math.max(0, (24 - group_height) / 2)

                Text {
                    id: product_name
                    objectName: "ProductName"
                    y: parent.first_y
                    width: parent.width
                    height: implicitHeight
                    text: "Moskel Jorl Zorp"
                    color: UiPalette.bright_text
                    font.family: UiFonts.label_family
                    font.pixelSize: 22
                    font.weight: 600
                    font.letterSpacing: 0.6
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: subtitle
                    objectName: "Subtitle"
                    y: parent.first_y + product_name.implicitHeight
                    width: parent.width
                    height: implicitHeight
                    text: "16-VOICE POLY SYNTH · ZORP"
                    color: UiPalette.label
                    font.family: UiFonts.label_family
                    font.pixelSize: 9
                    font.weight: 700
                    font.letterSpacing: 1.6
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Rectangle {
                objectName: "HeaderDivider2"
                x: header.save_field_shown ? 631 : 803
                width: 1
                height: 34
                color: "transparent"

                Rectangle {
                    y: 6
                    width: 1
                    height: 22
                    color: UiPalette.border
                }
            }

            Loader {
                id: save_slot
                objectName: "PresetSaveFieldSlot"
                x: 644
                width: 160
                height: 30
                active: true
                sourceComponent: PresetSaveField {
                    main_window: header.main_window
                }
            }

            RoundedBox {
                objectName: "PresetBox"
                x: 816
                width: 200
                height: 32
                fill: UiPalette.well
                edge_width: 1
                edge: UiPalette.frame
                radius: 8

                Item {
                    objectName: "PresetPrevButton"
                    width: 30
                    height: 32

                    IconButton {
                        x: 7
                        y: 8
                        icon: "chevron-left"
                        icon_colour: prev_pointer.containsMouse ? UiPalette.bright_text
                                                                : UiPalette.label
                    }
                    MouseArea {
                        id: prev_pointer
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: header.raise("previous_preset_clicked")
                    }
                    Rectangle {
                        x: 29
                        width: 1
                        height: 32
                        color: UiPalette.border
                    }
                }

                Rectangle {
                    objectName: "PresetNameButton"
                    x: 30
                    width: 140
                    height: 32
                    color: "transparent"

                    Text {
                        objectName: "PresetName"
                        x: 4
                        width: 132
                        height: 32
                        text: header.main_window ? header.main_window.preset_name : ""
                        color: UiPalette.bright_text
                        font.family: UiFonts.label_family
                        font.pixelSize: 11
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: header.raise("preset_browser_clicked")
                    }
                }

                Item {
                    objectName: "PresetNextButton"
                    x: 170
                    width: 30
                    height: 32

                    IconButton {
                        x: 7
                        y: 8
                        icon: "chevron-right"
                        icon_colour: next_pointer.containsMouse ? UiPalette.bright_text
                                                                : UiPalette.label
                    }
                    MouseArea {
                        id: next_pointer
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: header.raise("next_preset_clicked")
                    }
                    Rectangle {
                        width: 1
                        height: 32
                        color: UiPalette.border
                    }
                }
            }

            LedButton {
                objectName: "AbButton"
                x: 1028
                width: 44
                height: 30
                text: header.main_window ? header.main_window.ab_slot : "A"
                active: header.main_window ? header.main_window.ab_slot === "B" : false
                onToggled: (value) => {
                    if (header.main_window)
                        header.main_window.ab_clicked(value ? "B" : "A");
                }
            }

            RoundedBox {
                objectName: "UndoButton"
                x: 1084
                width: 30
                height: 30
                fill: UiPalette.face
                edge_width: 1
                edge: UiPalette.border
                radius: 6

                IconButton {
                    x: 7
                    y: 7
                    icon: "undo"
                    icon_colour: undo_pointer.containsMouse ? UiPalette.bright_text
                                                            : UiPalette.label
                }
                MouseArea {
                    id: undo_pointer
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: header.raise("undo_clicked")
                }
            }

            RoundedBox {
                objectName: "RedoButton"
                x: 1126
                width: 30
                height: 30
                fill: UiPalette.face
                edge_width: 1
                edge: UiPalette.border
                radius: 6

                IconButton {
                    x: 7
                    y: 7
                    icon: "redo"
                    icon_colour: redo_pointer.containsMouse ? UiPalette.bright_text
                                                            : UiPalette.label
                }
                MouseArea {
                    id: redo_pointer
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: header.raise("redo_clicked")
                }
            }

            LedButton {
                objectName: "BypassButton"
                x: 1168
                width: 68
                height: 30
                text: "BYPASS"
                active: header.main_window ? header.main_window.bypass === true : false
                onToggled: (value) => {
                    if (header.main_window)
                        header.main_window.bypass_clicked(value);
                }
            }
        }
    }
}
