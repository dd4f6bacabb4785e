import QtQuick
import Tarvex.Ui

// The window's file drop target. It stays off until the editor registers it; then a drag that
// carries files is accepted with the copy action, one without files is refused, and a drop hands
// on the first file's path.
DropArea {
    id: area

    property bool registered: false

    signal file_dropped(string path)

    enabled: registered

    onEntered: (drag) => {
        if (DroppedFiles.carries_files(drag.urls))
            drag.accept(Qt.CopyAction)
        else
            drag.accepted = false
    }
    onPositionChanged: (drag) => drag.accept(Qt.CopyAction)
    onDropped: (drop) => {
        const path = DroppedFiles.first_file(drop.urls)
        if (path.length > 0)
            area.file_dropped(path)
        drop.accept(Qt.CopyAction)
    }
}
