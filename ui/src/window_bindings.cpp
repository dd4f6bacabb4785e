/*
 * Computes captions, cord ends, division text, positions and knob splits from values passed in,
 * keeping no state between calls. The free functions in the namespace hold the rules; the
 * WindowBindings methods wrap them, converting strings to Qt types and narrowing some doubles to
 * float. Two pairs have to agree: content_origin supplies the point that preset_box_anchor
 * offsets, and dual_repeat and dual_delay divide one knob position at the same threshold.
 */
#include "window_bindings.h"

#include <cmath>

#include "knob_value_text.h"
#include "number_text.h"

namespace window_bindings {

namespace {

// The patch target is an integer; the comparison allows for one that arrives as a real.
bool routes_to(int patch_target, int source_target) {
    return std::abs(static_cast<double>(patch_target) - source_target) < 1e-6;
}

// HeaderBar's cell of the preset box, and the offsets of the frame, the header row and the
// header's inner box.
constexpr double design_width = 1320.0;
constexpr double design_height = 780.0;
constexpr double frame_inset = 14.0;
constexpr double row_inset = 12.0;
constexpr double header_inner_x = 16.0;
constexpr double header_bar_y = 16.0;
constexpr double preset_box_cell_x = 816.0;

// Compared as a double: 0.01f widens to slightly less than 0.01, so a knob at exactly 0.01f is
// still inside the zone.
constexpr double repeat_zone = 0.01;
constexpr float repeat_on_value = 0.2f;

}  // namespace

std::string level_label(std::string_view plain, int source_target, int patch_target) {
    std::string label(plain);
    if (routes_to(patch_target, source_target)) label += " (IN)";
    return label;
}

double output_inner_width(double panel_width) {
    return panel_width - 16.0;
}

float patch_cord_start(double inner_width) {
    return static_cast<float>(inner_width * 0.14);
}

float patch_cord_x(double inner_width, int patch_target) {
    if (routes_to(patch_target, patch_to_osc1)) return static_cast<float>(inner_width * 0.38);
    if (routes_to(patch_target, patch_to_osc2)) return static_cast<float>(inner_width * 0.62);
    // Every target other than the two oscillators ends here, unknown numbers included. At width
    // 200 the three ends are 76, 124 and 172.
    return static_cast<float>(inner_width * 0.86);
}

bool synced(int control_sync) {
    // Any nonzero setting counts as synced, negative ones too.
    return std::abs(static_cast<double>(control_sync)) >= 1e-6;
}

std::string division_text(float control_rate, int control_sync) {
    if (!synced(control_sync)) return "DIV —";
    // Rates 0 to 1 spread over the eight rows 0 to 7: 0.4 gives 2.8, which rounds to row 3,
    // "1/8D".
    double index = round_half_away(static_cast<double>(control_rate) * 7);
    if (!(index > 0)) index = 0;  // below 0, and NaN, count as the first row
    std::string text = "DIV ";
    // Checked while still a double, because converting a negative, NaN or huge value to an
    // unsigned index is undefined. A rate of 1.2 gives row 8, past the table, and leaves the text
    // at "DIV ".
    if (index < static_cast<double>(control_rate_divisions.size())) {
        text += control_rate_divisions[static_cast<std::size_t>(index)];
    }
    return text;
}

QPointF content_origin(QSizeF window_size) {
    // A window smaller than the content gives a negative origin: 1300 wide puts x at -10, so both
    // sides are cut equally.
    return {static_cast<float>((window_size.width() - design_width) * 0.5),
            static_cast<float>((window_size.height() - design_height) * 0.5)};
}

QPointF preset_box_anchor(QPointF content_origin) {
    // The insets add up to (858, 42), which is the anchor itself when the window is exactly 1320 x
    // 780.
    return content_origin + QPointF(frame_inset + row_inset + header_inner_x + preset_box_cell_x,
                                    frame_inset + row_inset + header_bar_y);
}

float dual_repeat(float x) {
    return static_cast<double>(x) <= repeat_zone ? repeat_on_value : 0.0f;
}

float dual_delay(float x) {
    // Complements dual_repeat: x = 0.005 gives repeat 0.2 and delay 0, x = 0.3 gives repeat 0 and
    // delay 0.3. NaN fails both comparisons, so both return 0.
    return static_cast<double>(x) > repeat_zone ? x : 0.0f;
}

}  // namespace window_bindings

QStringList WindowBindings::control_rate_divisions() {
    QStringList names;
    for (std::string_view name : window_bindings::control_rate_divisions) {
        // The length is passed along because a string_view does not promise a terminating zero.
        names.append(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    return names;
}

QList<float> WindowBindings::control_rate_beats() {
    return QList<float>(control_rate_beat_lengths.begin(), control_rate_beat_lengths.end());
}

QString WindowBindings::osc1_level_label(int patch_target) const {
    return QString::fromStdString(
        window_bindings::level_label("OSC 1", window_bindings::patch_to_osc1, patch_target));
}

QString WindowBindings::osc2_level_label(int patch_target) const {
    return QString::fromStdString(
        window_bindings::level_label("OSC 2", window_bindings::patch_to_osc2, patch_target));
}

QString WindowBindings::ext_level_label(int patch_target) const {
    return QString::fromStdString(
        window_bindings::level_label("EXT", window_bindings::patch_to_ext, patch_target));
}

double WindowBindings::output_inner_width(double panel_width) const {
    return window_bindings::output_inner_width(panel_width);
}

float WindowBindings::patch_cord_start(double inner_width) const {
    return window_bindings::patch_cord_start(inner_width);
}

float WindowBindings::patch_cord_x(double inner_width, int patch_target) const {
    return window_bindings::patch_cord_x(inner_width, patch_target);
}

QString WindowBindings::division_text(double control_rate, int control_sync) const {
    return QString::fromStdString(
        window_bindings::division_text(static_cast<float>(control_rate), control_sync));
}

bool WindowBindings::synced(int control_sync) const {
    return window_bindings::synced(control_sync);
}

QPointF WindowBindings::content_origin(double window_width, double window_height) const {
    return window_bindings::content_origin({window_width, window_height});
}

QPointF WindowBindings::preset_box_anchor(QPointF content_origin) const {
    return window_bindings::preset_box_anchor(content_origin);
}

float WindowBindings::dual_repeat(double x) const {
    return window_bindings::dual_repeat(static_cast<float>(x));
}

float WindowBindings::dual_delay(double x) const {
    // Narrowed before the comparison, as in dual_repeat, so a double a hair above 0.01 falls on
    // the same side of the threshold in both.
    return window_bindings::dual_delay(static_cast<float>(x));
}
