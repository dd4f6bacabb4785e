import QtQuick
import Tarvex.Ui

// The preset browser: while `open`, a popup list of `names` under the header's preset-name
// box, over a transparent backdrop that closes it. The overlay itself draws nothing and lets
// every press through while the popup is closed.
Item {
    id: browser

    property list<string> names
    property string current_name
    // The marked row's name. A row click writes it; it follows `current_name` at every change,
    // also after a click, so the mark never stays on a preset that is no longer current.
    property string selected_name: current_name
    property bool open: false
    property real list_x: 210
    property real list_y: 56
    property real list_width: 160
    property real max_list_height: 200
    property real min_cover_height: 200

    readonly property int row_count: names.length
    readonly property real list_height: PresetListLayout.list_height(row_count, max_list_height)
    readonly property bool needs_scroll: PresetListLayout.needs_scroll(row_count, max_list_height)
    readonly property real visible_fraction: PresetListLayout.visible_fraction(row_count,
                                                                               max_list_height)

    signal close()
    signal selected(string name)

    onCurrent_nameChanged: selected_name = current_name

    Loader {
        objectName: "PresetBrowserPopupSlot"
        active: browser.open
        sourceComponent: PresetBrowserPopup {
            overlay: browser
        }
    }
}
