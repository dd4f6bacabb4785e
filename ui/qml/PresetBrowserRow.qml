import QtQuick
import Tarvex.Ui

// One preset name in the browser's list, marked while it is the selected name; a click
// chooses it and closes the browser.
Rectangle {
    id: row

    required property int list_index  // place in the whole list
    required property string name
    property Item overlay  // the PresetBrowserOverlay

    readonly property real list_width: overlay ? overlay.list_width : 0

    x: 4
    y: PresetListLayout.row_y(list_index)
    width: list_width - 10
    height: 24
    radius: 4
    color: overlay && name === overlay.selected_name ? UiPalette.marked_row : "transparent"

    Text {
        objectName: "PresetBrowserRowText"
        x: 8
        width: row.list_width - 26
        height: 24
        text: row.name
        font.family: UiFonts.label_family
        font.pixelSize: 11
        color: UiPalette.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            const overlay = row.overlay;
            if (!overlay)
                return;
            // Mark first, then load, then close.
            overlay.selected_name = row.name;
            overlay.selected(row.name);
            overlay.close();
        }
    }
}
