import QtQuick
import Tarvex.Ui

// The header's name field with its SAVE button. It keeps no copy of the name: the input shows
// and edits the window's `save_as_name`, and SAVE hands that name on unchanged.
RoundedBox {
    id: field

    // The main window (weak link): its `save_as_name` and its `save_requested(name)` callback.
    property QtObject main_window

    // Accessibility actions on the name input: set the whole text; select by UTF-8 byte offsets.
    signal set_value(string text)
    signal select_range(int start, int end)

    width: 160
    height: 30
    implicitWidth: 160
    implicitHeight: 30
    fill: UiPalette.face
    edge_width: 1
    edge: UiPalette.frame
    radius: 6

    onSet_value: text => {
        if (!main_window)
            return;
        main_window.save_as_name = text;
        name_input.textEdited();
    }
    onSelect_range: (start, end) => {
        name_input.select(Utf8Offsets.text_position(name_input.text, start),
                          Utf8Offsets.text_position(name_input.text, end));
    }

    SystemPalette { id: system_palette }

    MouseArea {
        objectName: "PresetSaveFieldPointer"
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onClicked: name_input.forceActiveFocus(Qt.MouseFocusReason)
    }

    Loader {
        objectName: "PresetSaveFieldHintSlot"
        active: field.main_window ? field.main_window.save_as_name === "" : false
        sourceComponent: PresetSaveFieldHint {}
    }

    TextInput {
        id: name_input
        objectName: "PresetSaveFieldInput"
        x: 8
        y: 6
        width: 110
        height: 18
        // Two-way link: the window's name shows here, and every edit is written back at once.
        text: field.main_window ? field.main_window.save_as_name : ""
        onTextChanged: {
            if (field.main_window && field.main_window.save_as_name !== text)
                field.main_window.save_as_name = text;
        }
        font.family: UiFonts.label_family
        font.pixelSize: 10
        color: UiPalette.bright_text
        selectionColor: system_palette.highlight
        selectedTextColor: system_palette.highlightedText
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        // An input has no caption; accessibility reads its text as its value, and a client's
        // new text and selection go to the field's handlers above.
        Accessible.role: Accessible.EditableText
        Component.onCompleted: WindowAccessibility.attach_save_name(name_input, field)
    }

    RoundedBox {
        objectName: "PresetSaveButton"
        x: 114
        y: 2
        width: 44
        height: 26
        radius: 5
        fill: save_pointer.containsMouse ? UiPalette.frame : UiPalette.border

        Text {
            anchors.fill: parent
            text: "SAVE"
            font.family: UiFonts.label_family
            font.pixelSize: 8
            font.weight: Font.Bold
            font.letterSpacing: 0.8
            color: UiPalette.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        MouseArea {
            id: save_pointer
            objectName: "PresetSavePointer"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (field.main_window)
                    field.main_window.save_requested(field.main_window.save_as_name);
            }
        }
    }
}
