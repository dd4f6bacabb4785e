// Read-outs of the window's four value bars, computed in double precision from the window's
// 32-bit value: SUPER SAW "4 SAW", DETUNE "± 16 ct", PAN "L 50" / "C" / "R 100", SPREAD "25 %".
// BarText exposes them to QML as the singleton `BarText`.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <string>
#include <string_view>

// The read-out of the bar `param_id` at `v`; an id that names no bar gives the empty text.
std::string bar_value_text(std::string_view param_id, float v);

class BarText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread]
    Q_INVOKABLE QString value_text(const QString& param_id, double v) const;
};
