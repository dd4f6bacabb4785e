import QtQuick
import QtQuick.Shapes
import Tarvex.Ui

// The PATCH IN bay: the fixed IN jack and the three jacks the patch input can replace (OSC 1,
// OSC 2, EXT), with a cord that sags from IN to the chosen jack. The cord's far end is the
// window's `patch_cord_x`; a click on a jack stores and reports the patch target.
RoundedBox {
    id: bay

    property QtObject main_window
    readonly property int patch_target: controls.read("patch_target", 0)
    readonly property real cord_start: WindowBindings.patch_cord_start(width)
    readonly property real cord_end: controls.read("patch_cord_x", cord_start)
    // Jacks in order: caption, place along the bay, patch target (-1: the fixed IN jack).
    readonly property var jacks: [
        { caption: "IN", place: 0.14, target: -1 },
        { caption: "OSC 1", place: 0.38, target: 1 },
        { caption: "OSC 2", place: 0.62, target: 2 },
        { caption: "EXT", place: 0.86, target: 0 }
    ]

    width: 164
    height: 52
    fill: UiPalette.well
    edge_width: 1
    edge: UiPalette.border
    radius: 6

    WindowControls {
        id: controls
        main_window: bay.main_window
    }

    Repeater {
        model: bay.jacks
        delegate: Text {
            required property var modelData
            readonly property bool lit: modelData.target === bay.patch_target

            objectName: "PatchCaption"
            x: bay.width * modelData.place - 22
            y: 2
            width: 44
            height: 11
            text: modelData.caption
            color: modelData.target < 0 ? UiPalette.highlight
                                        : lit ? UiPalette.accent : UiPalette.caption
            font.family: UiFonts.readout_family
            font.pixelSize: 8
            font.weight: 700
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Repeater {
        model: bay.jacks
        delegate: ChoiceButton {
            required property var modelData

            objectName: "PatchJack"
            x: bay.width * modelData.place - 12
            y: 15
            selected: modelData.target < 0 || modelData.target === bay.patch_target
            onClicked: {
                if (modelData.target >= 0)
                    controls.chosen("patch_target", modelData.target, 3);
            }
        }
    }

    SmoothShape {
        objectName: "PatchCord"
        width: bay.width
        height: 52

        ShapePath {
            strokeColor: UiPalette.highlight
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: bay.cord_start
            startY: 34
            PathCubic {
                x: bay.cord_end
                y: 34
                control1X: bay.cord_start
                control1Y: 49
                control2X: bay.cord_end
                control2Y: 49
            }
        }
    }

    Rectangle {
        objectName: "PatchCordSource"
        x: bay.cord_start - 4
        y: 31
        width: 8
        height: 6
        radius: 2
        color: UiPalette.highlight
    }
    Rectangle {
        objectName: "PatchCordTarget"
        x: bay.cord_end - 4
        y: 31
        width: 8
        height: 6
        radius: 2
        color: UiPalette.highlight
    }
}
