// RoundedBoxRules: when and how a RoundedBox draws itself as a path (singleton
// `RoundedBoxRules` in `import Tarvex.Ui`).
//
// The software scene graph draws a rounded rectangle from a pixmap of its corners beside
// straight edges filled apart. At a fractional pixel ratio (a scale factor of 1.5) an edge falls
// between two pixels, and a corner and the edge beside it round to different ones: a 1-pixel
// notch at the right-hand corners. There the box is drawn as a filled and stroked path instead.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace rounded_box_rules {

// True where the scene graph's own rounded rectangle would show notches: the software one at a
// pixel ratio that is not a whole number.
bool path_drawn(bool software, double pixel_ratio);

}  // namespace rounded_box_rules

class RoundedBoxRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread] See rounded_box_rules::path_drawn.
    Q_INVOKABLE bool path_drawn(bool software, double pixel_ratio) const;
    // [any thread] SVG path data of a `width` × `height` box with corners of `radius`, its
    // outline moved in by `inset` on every side (half a border's width, so that the border's
    // stroke lies inside the box as a rectangle's border does); empty for an empty box.
    Q_INVOKABLE QString outline(double width, double height, double radius, double inset) const;
};
