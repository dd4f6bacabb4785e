// StrokeOutline: the outline of a stroked path as a path of its own (singleton `StrokeOutline`
// in `import Tarvex.Ui`), so that a shape can fill a stroke with a gradient, which a shape's
// stroke itself cannot take. Paths are SVG path data with absolute commands M, L, Q, C and Z,
// commands and numbers separated by spaces.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPainterPath>
#include <QString>

class StrokeOutline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // The area that `path` stroked `width` wide with round caps and round joins covers, as SVG
    // path data meant to be filled with the non-zero (winding) rule; empty for path data it
    // cannot read.  [any thread]
    Q_INVOKABLE QString round_stroke(const QString& path, double width) const;

    // Reads SVG path data (absolute M, L, Q, C, Z); an empty path for anything else.
    // [any thread]
    static QPainterPath from_svg(const QString& path);
    // Writes a path as SVG path data (M, L, C).  [any thread]
    static QString to_svg(const QPainterPath& path);
};
