import QtQuick
import QtQuick.Shapes
import Tarvex.Ui

// The playable four-octave keyboard. A press plays the note of the key under the pointer until
// that press ends; keys are drawn as held only while their note is in `held_notes` (a list or a
// list model of note numbers), the notes the engine reports, so the keyboard keeps no record of
// its own of what sounds. Each key has one mark that it shows while its note is held: notes
// coming and going make and drop no items.
RoundedBox {
    id: keyboard

    property var held_notes: []
    property int lowest_note: 36
    property int octaves: 4
    readonly property list<int> white_key_offsets: [0, 2, 4, 5, 7, 9, 11]
    readonly property list<int> black_key_offsets: [1, 3, 6, 8, 10]
    readonly property list<int> black_key_slots: [0, 1, 3, 4, 5]
    readonly property real white_key_width: KeyboardLayout.white_key_width(width, octaves)
    readonly property real black_key_width: KeyboardLayout.black_key_width(white_key_width)

    // The note of the press in progress, -1 while none: its note-off is still owed.
    readonly property int pressed_note: press.note

    signal note_on(int note, real velocity)
    signal note_off(int note)

    height: 80
    fill: UiPalette.well
    edge_width: 1
    edge: UiPalette.border
    radius: 6

    HeldNoteSet {
        id: held_set
        notes: keyboard.held_notes
        onHeld_changed: keys_repaint.repaint()
    }

    QtObject {
        id: press

        property int note: -1

        // One sounding press at a time: a second button held down during a press plays
        // nothing, so each note-on has exactly one note-off.
        function begin(x, y) {
            if (note >= 0)
                return;
            const n = KeyboardLayout.note_at(x, y, keyboard.width, keyboard.height,
                                             keyboard.lowest_note, keyboard.octaves,
                                             keyboard.white_key_offsets,
                                             keyboard.black_key_offsets,
                                             keyboard.black_key_slots);
            if (n < 0)
                return;
            note = n;
            keyboard.note_on(n, 1.0);
        }
        // Every press that sounded ends with its note-off: a release, a cancelled press and a
        // key that goes away while pressed alike.
        function end() {
            if (note < 0)
                return;
            const n = note;
            note = -1;
            keyboard.note_off(n);
        }
    }

    // The keys are cut to the frame's inner rounded shape, so its border and rounded corners
    // show: clipped to the rectangle inside the border, with the rounded corners' outside covered
    // in the border colour above them. (A clip is rectangular in both scene graphs.)
    Item {
        id: keys_clip
        objectName: "KeyboardClip"
        x: keyboard.edge_width
        y: keyboard.edge_width
        width: Math.max(0, keyboard.width - 2 * keyboard.edge_width)
        height: Math.max(0, keyboard.height - 2 * keyboard.edge_width)
        clip: true

        // Marks that come and go anywhere on the keys are drawn again as one rectangle.
        RepaintArea {
            id: keys_repaint
            anchors.fill: parent
        }

        // The keys in the keyboard's own coordinates.
        Item {
            x: -keys_clip.x
            y: -keys_clip.y
            width: keyboard.width
            height: keyboard.height

            Repeater {
                id: white_keys
                objectName: "WhiteKeys"
                model: CountModel { count: KeyboardLayout.white_key_count(keyboard.octaves) }
                delegate: WhiteKey {
                    note: KeyboardLayout.white_key_note(keyboard.lowest_note, index,
                                                        keyboard.white_key_offsets)
                    x: KeyboardLayout.white_key_x(index, keyboard.white_key_width)
                    slot_width: keyboard.white_key_width
                    height: keyboard.height
                    held: held_set.held[note] === true
                }
            }

            Repeater {
                id: black_keys
                objectName: "BlackKeys"
                model: CountModel { count: KeyboardLayout.black_key_count(keyboard.octaves) }
                delegate: BlackKey {
                    slot: KeyboardLayout.black_key_slot(index, keyboard.black_key_slots)
                    note: KeyboardLayout.black_key_note(keyboard.lowest_note, index,
                                                        keyboard.black_key_offsets)
                    x: KeyboardLayout.black_key_x(slot, keyboard.white_key_width)
                    width: keyboard.black_key_width
                    height: keyboard.height * 0.55
                    held: held_set.held[note] === true
                }
            }
        }
    }

    Shape {
        objectName: "KeyboardFrameCorners"
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeColor: "transparent"
            fillColor: keyboard.edge
            PathSvg {
                path: KeyboardLayout.frame_corner_caps(keyboard.width, keyboard.height,
                                                       keyboard.radius, keyboard.edge_width)
            }
        }
    }

    // One pointer area over the whole keyboard, border included: the press finds its key by
    // position, and the grab keeps the release with that press wherever the pointer goes.
    MouseArea {
        objectName: "KeyboardPointer"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.PointingHandCursor
        onPressed: mouse => press.begin(mouse.x, mouse.y)
        onReleased: press.end()
        onCanceled: press.end()
    }

    // A new octave count rebuilds the key rows, so the pressed key is gone.
    onOctavesChanged: press.end()
    Component.onDestruction: press.end()
}
