import QtQuick
import Tarvex.Ui

// One cell of an option selector: the option's name, the accent pill while it is the selected
// option, and a pointer area whose click reports the option's row.
Rectangle {
    id: option

    required property int index
    required property Item selector
    readonly property int option_count: OptionSelectorRules.row_count(selector.options.length)
    readonly property bool selected: OptionSelectorRules.is_selected(selector.selected_index,
                                                                      index)

    x: OptionSelectorRules.cell_x(index, selector.width, option_count)
    width: OptionSelectorRules.cell_width(selector.width, option_count)
    height: selector.height
    color: "transparent"

    Loader {
        x: 2
        y: 2
        width: option.width - 4
        height: option.height - 4
        active: option.selected
        sourceComponent: RoundedBox {
            objectName: "SelectorOptionMark"
            radius: 5
            fill: option.selector.accent
            edge_width: 1
            edge: option.selector.accent
        }
    }

    Text {
        objectName: "name"
        x: 2
        y: 2
        width: option.width - 4
        height: option.height - 4
        text: OptionSelectorRules.option_text(option.selector.options, option.index)
        color: option.selected ? UiPalette.background : UiPalette.label
        font.family: UiFonts.label_family
        font.pixelSize: option.selector.text_size
        font.weight: 700
        font.letterSpacing: 0.8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        objectName: "pointer_area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: option.selector.chosen(option.index)
    }
}
