import QtQuick
import Tarvex.Ui

// One black key: its body and a mark while its note is held. It straddles the right edge of
// white key `slot`.
Rectangle {
    id: key

    required property int index
    property int note
    property int slot
    property bool held: false

    border.width: 1
    border.color: UiPalette.black_key_edge
    radius: 3
    gradient: Gradient {
        GradientStop { position: 0; color: UiPalette.black_key_top }
        GradientStop { position: 1; color: UiPalette.black_key_bottom }
    }

    BlackKeyHeldMark {
        held: key.held
    }
}
