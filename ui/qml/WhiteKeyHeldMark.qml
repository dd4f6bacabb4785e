import QtQuick
import Tarvex.Ui

// The tint of a held white key: one per key, shown while the key's note is held.
Rectangle {
    property bool held: false

    objectName: "WhiteKeyHeldMark"
    visible: held
    x: 1
    y: 1
    width: parent.width - 2
    height: parent.height - 2
    color: UiPalette.accent
    radius: 3
    opacity: 0.55
}
