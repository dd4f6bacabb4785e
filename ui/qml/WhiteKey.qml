import QtQuick
import Tarvex.Ui

// One white key: its body, a mark while its note is held, and the "C" label on C keys.
Rectangle {
    id: key

    required property int index
    property int note
    property real slot_width
    property bool held: false

    width: slot_width - 1
    border.width: 1
    border.color: UiPalette.white_key_edge
    radius: 3
    gradient: Gradient {
        GradientStop { position: 0; color: UiPalette.white_key_top }
        GradientStop { position: 1; color: UiPalette.white_key_bottom }
    }

    WhiteKeyHeldMark {
        held: key.held
    }

    Loader {
        active: KeyboardLayout.is_c(key.note)
        sourceComponent: WhiteKeyLabel {
            y: key.height - 15
            width: key.slot_width - 1
        }
    }
}
