/*
 * The parameter id picks the scale and unit of the read-out, and the QML method narrows its double
 * to float before taking the same path.
 */
#include "bar_value_text.h"

#include <cmath>

#include "number_text.h"

namespace {

// A pan within this distance of the centre reads "C", also where the rounded number would be 1.
constexpr double pan_centre_zone = 0.005;

std::string pan_text(double v) {
    if (std::abs(v - 0.5) < pan_centre_zone) return "C";
    // A value of 0.25 lies 0.25 below the centre, and times 200 that reads "L 50".
    if (v < 0.5) return "L " + number_text(round_half_away((0.5 - v) * 200));
    return "R " + number_text(round_half_away((v - 0.5) * 200));
}

}  // namespace

std::string bar_value_text(std::string_view param_id, float value) {
    const double v = value;
    // The 1 is added after rounding, so 0.5 gives 3 + 1, "4 SAW", and 0 still reads "1 SAW".
    if (param_id == "super_saw") return number_text(round_half_away(v * 6) + 1) + " SAW";
    if (param_id == "super_detune") return "± " + number_text(round_half_away(v * 45)) + " ct";
    if (param_id == "pan") return pan_text(v);
    if (param_id == "spread") return number_text(round_half_away(v * 100)) + " %";
    return {};
}

QString BarText::value_text(const QString& param_id, double v) const {
    return QString::fromStdString(bar_value_text(param_id.toStdString(), static_cast<float>(v)));
}
