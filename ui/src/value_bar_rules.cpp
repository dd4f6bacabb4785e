/*
 * Turns pointer positions into values, and values into the fill and thumb geometry of a horizontal
 * bar. The free functions do the arithmetic in float and double; the ValueBarRules methods convert
 * between QML's doubles and those floats. A drag runs through pointer_value first and is then
 * compared with the current value, while drawing starts from the clamped value.
 */
#include "value_bar_rules.h"

#include <algorithm>
#include <cmath>

#include "knob_rules.h"

namespace value_bar_rules {

namespace {

// The value as the bar draws it; a NaN draws as 0 so that no rectangle becomes NaN.
double drawn(float value) {
    if (std::isnan(value)) return 0.0;
    return std::clamp(static_cast<double>(value), 0.0, 1.0);
}

}  // namespace

float pointer_value(double x, double width) {
    if (!(width > 0.0)) return x > 0.0 ? 1.0f : 0.0f;  // no width, or NaN
    const float quotient = static_cast<float>(x) / static_cast<float>(width);
    return knob_rules::limit_written(quotient);
}

std::optional<float> drag_value(float current, double x, double width) {
    const float v = pointer_value(x, width);
    if (std::abs(static_cast<double>(v) - static_cast<double>(current)) <
        knob_rules::min_drag_change) {
        return std::nullopt;
    }
    return v;
}

float thumb_x(float value, double width) {
    // The left edge travels over the width less the thumb: at width 110, value 0.5 gives 50, so
    // the thumb covers 50 to 60, centred on 55.
    return static_cast<float>(drawn(value) * (width - thumb_width));
}

float fill_x(float value, double width, bool bipolar) {
    // The fill starts at the value or the centre, whichever is further left. At width 100, 0.3
    // fills from 30 for 20, and 0.8 from 50 for 30.
    return bipolar ? static_cast<float>(width * std::min(drawn(value), 0.5)) : 0.0f;
}

float fill_width(float value, double width, bool bipolar) {
    const double v = drawn(value);
    return static_cast<float>(bipolar ? width * std::abs(v - 0.5) : width * v);
}

}  // namespace value_bar_rules

double ValueBarRules::pointer_value(double x, double width) const {
    return value_bar_rules::pointer_value(x, width);
}

QVariant ValueBarRules::drag_value(double current, double x, double width) const {
    const auto v = value_bar_rules::drag_value(static_cast<float>(current), x, width);
    // An invalid QVariant is what QML sees as undefined.
    return v ? QVariant(static_cast<double>(*v)) : QVariant();
}

double ValueBarRules::reset_value(double default_value) const {
    return knob_rules::limit_written(default_value);
}

double ValueBarRules::thumb_x(double value, double width) const {
    return value_bar_rules::thumb_x(static_cast<float>(value), width);
}

double ValueBarRules::fill_x(double value, double width, bool bipolar) const {
    return value_bar_rules::fill_x(static_cast<float>(value), width, bipolar);
}

double ValueBarRules::fill_width(double value, double width, bool bipolar) const {
    return value_bar_rules::fill_width(static_cast<float>(value), width, bipolar);
}
