/*
 * Computes new knob values from keys, drags and wheel events, and derives what the dial shows from
 * a value. The input sums end in limit_written, while the display functions clamp with shown().
 * Nothing is remembered between calls: the caller keeps the current value and the drag origin.
 */
#include "knob_rules.h"

#include <cmath>

namespace knob_rules {

namespace {

// The value as the display shows it: below 0 counts as 0, above 1 as 1.
double shown(float value) {
    double v = value;
    // Both tests are false for NaN, which is returned as it is; rim_lit and segment_lit then
    // compare false, so nothing lights.
    if (v < 0.0) return 0.0;
    if (v > 1.0) return 1.0;
    return v;
}

}  // namespace

float limit_written(double value) {
    float v = static_cast<float>(value);
    if (v > 1.0f) v = 1.0f;
    if (v < 0.0f) v = 0.0f;
    // NaN passes both limits above unchanged, so it needs a test of its own.
    if (std::isnan(v)) v = 0.0f;
    return v;
}

std::optional<float> key_step(float value, KnobKey key, bool shift) {
    int direction = 0;
    if (key == KnobKey::up || key == KnobKey::right) direction = 1;
    if (key == KnobKey::down || key == KnobKey::left) direction = -1;
    int page = 0;
    if (key == KnobKey::page_up) page = 1;
    if (key == KnobKey::page_down) page = -1;

    if (direction != 0) {
        double step = shift ? fine_arrow_step : arrow_step;
        return limit_written(static_cast<double>(value) + direction * step);
    }
    if (page != 0) return limit_written(static_cast<double>(value) + page * page_step);
    if (key == KnobKey::home) return 0.0f;
    if (key == KnobKey::end) return 1.0f;
    return std::nullopt;
}

std::optional<float> drag_value(float current, DragOrigin origin, float x, float y, bool shift) {
    double dx = static_cast<double>(x) - origin.x;
    double dy = static_cast<double>(y) - origin.y;
    // Screen y grows downwards, hence -dy. With dx = 30 and dy = -90 the vertical axis wins: 90 /
    // 180 adds 0.5, so an origin value of 0.25 gives 0.75; with Shift 90 / 600 adds 0.15 and gives
    // 0.4.
    double delta = std::abs(dx) > std::abs(dy) ? dx : -dy;
    double divisor = shift ? fine_drag_range_px : drag_range_px;
    float next = limit_written(delta / divisor + origin.value);
    // `next` is already limited, so dragging on past an end yields nothing once `current` sits at
    // 0 or 1.
    if (std::abs(static_cast<double>(next) - current) < min_drag_change) return std::nullopt;
    return next;
}

std::optional<float> wheel_value(float value, double delta_y, bool shift, bool inverted) {
    if (inverted) delta_y = -delta_y;
    int direction = delta_y > 0.0 ? 1 : (delta_y < 0.0 ? -1 : 0);
    if (direction == 0) return std::nullopt;
    double step = shift ? fine_arrow_step : arrow_step;
    return limit_written(static_cast<double>(value) - direction * step);
}

float pointer_angle(float value) {
    // A NaN from outside points the pointer at the start of the sweep rather than nowhere.
    double v = std::isnan(value) ? 0.0 : shown(value);
    return static_cast<float>(v * 270.0 - 135.0);
}

bool rim_lit(float value) {
    return shown(value) > 0.01;
}

float segment_angle(int index) {
    return static_cast<float>(static_cast<double>(index) / 63.0 * 270.0 - 135.0);
}

bool segment_lit(float value, int index) {
    // Segment 0 has the threshold 0 and is lit even at value 0. At 0.5 segments 0 to 31 are lit
    // (31/63 is about 0.492, 32/63 about 0.508), so lit_segment_count gives 32.
    return shown(value) >= static_cast<double>(index) / 63.0;
}

int lit_segment_count(float value) {
    int lit = 0;
    for (int i = 0; i < segment_count; ++i)
        lit += segment_lit(value, i) ? 1 : 0;
    return lit;
}

DialGeometry dial_geometry(double dial) {
    // Dials up to 48 px carry thin pointers and ticks, from 50 px on wider ones.
    bool wide = dial >= 50.0;
    double pointer_width = wide ? 2.5 : 2.0;
    double tick_width = wide ? 2.0 : 1.0;
    double tick_height = wide ? 5.0 : 3.0;
    DialGeometry g;
    g.pointer = {dial / 2 - pointer_width / 2, 0.14 * dial, pointer_width, 0.36 * dial};
    g.pointer_radius = pointer_width / 2;
    g.tick = {dial / 2 - tick_width / 2, 3.0, tick_width, tick_height};
    g.tick_radius = tick_width / 2;
    g.cap = {dial / 2 - 2, dial / 2 - 2, 4, 4};
    return g;
}

}  // namespace knob_rules
