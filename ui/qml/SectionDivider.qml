import QtQuick
import Tarvex.Ui

// A 1-pixel rule that opens a section of a panel; the owner sets its width and y.
Rectangle {
    height: 1
    color: UiPalette.border
}
