import QtQuick
import Tarvex.Ui

// The tint of a held black key, one per held note; only the key that plays that note shows it.
Rectangle {
    property int held_note
    property int key_note

    visible: held_note === key_note
    x: 1
    y: 1
    width: parent.width - 2
    height: parent.height - 2
    color: UiPalette.accent
    radius: 3
    opacity: 0.65
}
