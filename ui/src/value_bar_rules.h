// The value bar's pointer rule and its fill and thumb geometry (singleton `ValueBarRules` in
// QML). The bar is absolute: a press or a drag puts the value at the pointer's place along the
// bar. Its keys and wheel are the knob's (KnobControl).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>
#include <optional>

namespace value_bar_rules {

inline constexpr double thumb_width = 10.0;

// Value under a pointer at `x` in a bar `width` wide: x / width in 32-bit float, limited to 0..1.
// A bar without width still gives a finite value (1 right of its place, else 0).
float pointer_value(double x, double width);

// The pointer value while dragging, or nothing when it is less than 1e-6 from `current`.
std::optional<float> drag_value(float current, double x, double width);

// Fill and thumb of a bar `width` wide at `value`, drawn clamped to 0..1. A bipolar bar fills
// from its centre towards the value.
float thumb_x(float value, double width);
float fill_x(float value, double width, bool bipolar);
float fill_width(float value, double width, bool bipolar);

}  // namespace value_bar_rules

class ValueBarRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread]
    Q_INVOKABLE double pointer_value(double x, double width) const;
    // [UI thread] Undefined while the value would not move.
    Q_INVOKABLE QVariant drag_value(double current, double x, double width) const;
    // [UI thread] The double-click value: the default limited to 0..1.
    Q_INVOKABLE double reset_value(double default_value) const;
    Q_INVOKABLE double thumb_x(double value, double width) const;
    Q_INVOKABLE double fill_x(double value, double width, bool bipolar) const;
    Q_INVOKABLE double fill_width(double value, double width, bool bipolar) const;
};
