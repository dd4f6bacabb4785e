/*
 * Parses path text into a QPainterPath, lets Qt's stroker compute the outline, and writes that
 * outline back as text. The reader and the writer are not mirror images: Qt stores a quadratic
 * curve as a cubic and a closed subpath as a line back to its start, so Q and Z are read but never
 * written.
 */
#include "stroke_outline.h"

#include <QPainterPathStroker>
#include <QStringList>

namespace {

QString number(double v) {
    // Eight significant digits: 1234.56789 becomes 1234.5679.
    return QString::number(v, 'g', 8);
}

}  // namespace

QString StrokeOutline::round_stroke(const QString& path, double width) const {
    const QPainterPath source = from_svg(path);
    // Written as a negated comparison so that a NaN width is rejected along with zero and negative
    // ones.
    if (source.isEmpty() || !(width > 0.0)) return {};
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return to_svg(stroker.createStroke(source));
}

QPainterPath StrokeOutline::from_svg(const QString& path) {
    const QStringList tokens = path.split(' ', Qt::SkipEmptyParts);
    QPainterPath out;
    qsizetype i = 0;
    // The next `n` tokens as numbers; false when they are missing or not numbers.
    auto numbers = [&](int n, double* v) {
        for (int k = 0; k < n; ++k, ++i) {
            bool ok = false;
            v[k] = i < tokens.size() ? tokens[i].toDouble(&ok) : 0.0;
            if (!ok) return false;
        }
        return true;
    };
    while (i < tokens.size()) {
        const QString command = tokens[i++];
        double v[6];
        if (command == "M" && numbers(2, v)) {
            out.moveTo(v[0], v[1]);
        } else if (command == "L" && numbers(2, v)) {
            out.lineTo(v[0], v[1]);
        } else if (command == "Q" && numbers(4, v)) {
            out.quadTo(v[0], v[1], v[2], v[3]);
        } else if (command == "C" && numbers(6, v)) {
            out.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (command == "Z") {
            out.closeSubpath();
        } else {
            // An unknown command, or one short of numbers, discards everything read so far rather
            // than returning a partial path.
            return {};
        }
    }
    return out;
}

QString StrokeOutline::to_svg(const QPainterPath& path) {
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            parts << "M" << number(e.x) << number(e.y);
        } else if (e.isLineTo()) {
            parts << "L" << number(e.x) << number(e.y);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // A cubic takes three consecutive elements: the first control point, the second, then
            // the end point. The index therefore skips two more.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            parts << "C" << number(e.x) << number(e.y) << number(c2.x) << number(c2.y)
                  << number(end.x) << number(end.y);
            i += 2;
        }
    }
    return parts.join(' ');
}
