import QtQuick
import QtQuick.Shapes
import Tarvex.Ui

// The maker's mark at the left of the header: a metal monogram between two side marks, with a
// thin amber accent line, and the maker's name beside it.
Rectangle {
    id: logo

    width: 116
    height: 34
    color: "transparent"

    Rectangle {
        objectName: "LogoMarkBox"
        width: 34
        height: 34
        color: "transparent"

        // The shapes are drawn in a 64 x 64 box scaled onto the 34 x 34 mark.
        Item {
            width: 64
            height: 64
            scale: 34 / 64
            transformOrigin: Item.TopLeft

            SmoothShape {
                objectName: "LogoSideMarks"
                anchors.fill: parent

                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0; x2: 64; y2: 64
                        GradientStop { position: 0; color: UiPalette.logo_marks_start }
                        GradientStop { position: 0.55; color: UiPalette.logo_marks_middle }
                        GradientStop { position: 1; color: UiPalette.logo_marks_end }
                    }
                    PathSvg {
                        path: "M 15 28 Q 6 31 2 32 Q 6 33 15 36 Q 14 32 15 28 Z "
                              + "M 49 28 Q 58 31 62 32 Q 58 33 49 36 Q 50 32 49 28 Z"
                    }
                }
            }

            SmoothShape {
                objectName: "LogoMonogram"
                anchors.fill: parent

                // The 5-wide stroke with round caps and joins, filled as an outline, since a
                // shape's stroke takes one colour only and the metal runs through four.
                ShapePath {
                    strokeColor: "transparent"
                    fillRule: ShapePath.WindingFill
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0; x2: 64; y2: 64
                        GradientStop { position: 0; color: UiPalette.logo_start }
                        GradientStop { position: 0.35; color: UiPalette.logo_light }
                        GradientStop { position: 0.65; color: UiPalette.logo_dark }
                        GradientStop { position: 1; color: UiPalette.logo_end }
                    }
                    // A capital T: the bar with rounded shoulders, then the stem curling left.
                    PathSvg {
                        path: StrokeOutline.round_stroke(
                                  "M 17 19 Q 17 14 22 14 L 44 14 Q 49 14 49 19 "
                                  + "M 33 14 L 33 48 Q 33 53 28 53", 5)
                    }
                }
            }

            Item {
                objectName: "LogoAccent"
                anchors.fill: parent
                opacity: 0.95

                SmoothShape {
                    anchors.fill: parent

                    ShapePath {
                        fillColor: "transparent"
                        strokeColor: UiPalette.highlight
                        strokeWidth: 0.9
                        capStyle: ShapePath.RoundCap
                        PathSvg {
                            path: "M 20.5 19 Q 20.5 17.5 22 17.5 L 29.5 17.5 L 29.5 48"
                        }
                    }
                }
            }
        }
    }

    Text {
        objectName: "LogoText"
        x: 42
        width: 74
        height: 34
        text: "Tarvex"
        color: UiPalette.bright_text
        font.family: UiFonts.label_family
        font.pixelSize: 17
        font.weight: 700
        font.letterSpacing: 0.2
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
