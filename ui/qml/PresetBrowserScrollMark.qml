import QtQuick
import Tarvex.Ui

// The scroll position mark at the right edge of the browser's panel: a track and a thumb as
// long as the visible share of the list. It only shows; it takes no input.
Rectangle {
    id: track

    property Item overlay  // the PresetBrowserOverlay
    property real scroll_position

    readonly property real list_height: overlay ? overlay.list_height : 0
    readonly property real thumb_height: PresetListLayout.thumb_height(
                                             list_height,
                                             overlay ? overlay.visible_fraction : 1)
    readonly property real thumb_y: PresetListLayout.thumb_y(list_height, thumb_height,
                                                             scroll_position)

    x: overlay ? overlay.list_width - 6 : 0
    y: 4
    width: 3
    height: list_height - 6
    radius: 2
    color: UiPalette.scroll_track

    Rectangle {
        objectName: "PresetBrowserScrollThumb"
        y: track.thumb_y
        width: 3
        height: track.thumb_height
        radius: 2
        color: UiPalette.scroll_thumb
    }
}
