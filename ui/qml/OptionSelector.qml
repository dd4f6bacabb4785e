import QtQuick
import Tarvex.Ui

// A segmented switch: a dark box divided into one equal cell per option name. The selected
// option carries a pill in the accent colour; a click on a cell reports its number through
// chosen(index). The selector never changes its own selection: the owner binds
// `selected_index` and stores the chosen step.
RoundedBox {
    id: box

    property list<string> options: ["A", "B"]
    property int selected_index: 0
    property bool highlight: false
    property color accent: UiPalette.accent
    property real text_size: 9

    signal chosen(int index)

    height: 26
    fill: UiPalette.raised
    edge_width: 1
    edge: UiPalette.border
    radius: 7

    Repeater {
        objectName: "options"
        model: OptionSelectorRules.row_count(box.options.length)
        delegate: SelectorOption {
            objectName: "SelectorOption"
            selector: box
        }
    }

    Loader {
        x: box.width + 4
        y: (box.height - 4) * 0.5
        width: 4
        height: 4
        active: box.highlight
        sourceComponent: Rectangle {
            objectName: "SelectorMark"
            radius: 2
            color: UiPalette.highlight
        }
    }
}
