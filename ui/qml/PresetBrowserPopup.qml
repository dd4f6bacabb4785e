import QtQuick
import Tarvex.Ui

// The open preset browser: a transparent backdrop that closes it on a click, and on it the
// shadowed panel with the scrolling list of rows. Built anew at each opening, so the list
// always opens at its top.
Rectangle {
    id: popup

    property Item overlay  // the PresetBrowserOverlay

    readonly property real content_height: overlay ? PresetListLayout.content_height(
                                                         overlay.row_count) : 8
    readonly property real backdrop_height: overlay ? PresetListLayout.backdrop_height(
                                                          overlay.min_cover_height,
                                                          overlay.list_y,
                                                          overlay.list_height) : 10
    readonly property real scroll_position: overlay ? PresetListLayout.scroll_position(
                                                          list.contentY, overlay.row_count,
                                                          overlay.max_list_height) : 0
    // Place of the row column in the scroll view's content, which it fills exactly.
    readonly property real column_x: (list.contentWidth - column.width) / 2
    readonly property real column_y: (list.contentHeight - content_height) / 2

    readonly property real panel_width: overlay ? overlay.list_width : 0
    readonly property real list_height: overlay ? overlay.list_height : 8

    width: overlay ? overlay.width : 0
    height: backdrop_height
    color: "transparent"

    MouseArea {
        objectName: "PresetBrowserBackdrop"
        anchors.fill: parent
        // A press of any button and the wheel stay here rather than reaching a control beneath
        // the browser (knobs and keys answer every button); only a left click closes it.
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && popup.overlay)
                popup.overlay.close()
        }
        onWheel: (wheel) => { wheel.accepted = true }
    }

    BoxShadow {
        x: panel.x
        y: panel.y
        width: panel.width
        height: panel.height
        color: UiPalette.shade
        blur: 10
        radius: 6
    }

    RoundedBox {
        id: panel
        objectName: "PresetBrowserPanel"
        x: popup.overlay ? popup.overlay.list_x : 0
        y: popup.overlay ? popup.overlay.list_y : 0
        width: popup.panel_width
        height: popup.list_height + 2
        fill: UiPalette.panel_background
        edge_width: 1
        edge: UiPalette.panel_border
        radius: 6

        // The wheel over the panel stays with the list, also where the list cannot scroll (any
        // further): it must not turn a knob hidden beneath the panel.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => { wheel.accepted = true }
        }

        Flickable {
            id: list
            objectName: "PresetBrowserList"
            x: 1
            y: 1
            width: popup.panel_width - 2
            height: popup.list_height
            contentWidth: popup.panel_width - 2
            contentHeight: popup.content_height
            clip: true
            interactive: popup.overlay ? popup.overlay.needs_scroll : false
            boundsBehavior: Flickable.StopAtBounds

            Item {
                id: column
                objectName: "PresetBrowserRowColumn"
                x: popup.column_x
                y: popup.column_y
                width: popup.panel_width - 2
                height: popup.content_height

                // Only the rows in view are built, however long the list.
                Repeater {
                    objectName: "PresetBrowserRows"
                    model: PresetRowsModel {
                        names: popup.overlay ? popup.overlay.names : []
                        first: PresetListLayout.first_visible_row(list.contentY, count)
                        end: PresetListLayout.visible_row_end(list.contentY, list.height, count)
                        readonly property int count: popup.overlay ? popup.overlay.row_count : 0
                    }
                    delegate: PresetBrowserRow {
                        overlay: popup.overlay
                    }
                }
            }
        }

        Loader {
            objectName: "PresetBrowserScrollMarkSlot"
            active: popup.overlay ? popup.overlay.needs_scroll : false
            sourceComponent: PresetBrowserScrollMark {
                overlay: popup.overlay
                scroll_position: popup.scroll_position
            }
        }
    }
}
