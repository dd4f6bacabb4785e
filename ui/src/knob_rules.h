// The numeric rules of the rotary knob and of the value bar's keyboard control, in plain C++.
// Values are normalized 32-bit floats; every step is summed in double precision and then rounded
// to float (a float sum would land on a neighbouring float), and every value a control writes is
// limited to 0..1. KnobControl exposes these to QML.
#pragma once

#include <optional>

namespace knob_rules {

// The keys that act on a knob or a value bar; everything else is `other` and is not handled.
enum class KnobKey { up, right, down, left, page_up, page_down, home, end, other };

inline constexpr double arrow_step = 0.02;
inline constexpr double fine_arrow_step = 0.005;  // arrows and wheel while Shift is held
inline constexpr double page_step = 0.1;          // Shift does not change it
inline constexpr double drag_range_px = 180.0;    // pixels of drag for the whole range
inline constexpr double fine_drag_range_px = 600.0;
inline constexpr double min_drag_change = 0.000001;
inline constexpr int segment_count = 64;

// Rounds to float, then limits to at most 1 and at least 0. A NaN becomes 0, so a control never
// writes a value outside 0..1.
float limit_written(double value);

// New value after a key press, or nothing when the key is not handled. Every handled key yields
// a value, also when it equals the old one (Up at 1, Home at 0).
std::optional<float> key_step(float value, KnobKey key, bool shift);

struct DragOrigin {
    float x = 0;
    float y = 0;
    float value = 0;
};

// Value for a pointer at (x, y) during a drag that started at `origin`, or nothing when it would
// change `current` by less than min_drag_change. The axis that moved further from the press point
// wins; a tie takes the vertical one. Right and up raise the value.
std::optional<float> drag_value(float current, DragOrigin origin, float x, float y, bool shift);

// New value for a wheel event, or nothing when the vertical delta is zero or NaN. Rolling the
// wheel away from the user lowers the value, one step per event: that is a positive delta, or a
// negative one when the platform reports it `inverted` (natural scrolling).
std::optional<float> wheel_value(float value, double delta_y, bool shift, bool inverted);

// Display rules. The shown value is the knob value clamped to 0..1 (NaN is not clamped).
float pointer_angle(float value);  // degrees, clockwise from straight up: -135 at 0, +135 at 1
bool rim_lit(float value);         // the dial's rim is lit above 0.01
float segment_angle(int index);    // ring segment i of 64 at i / 63 * 270 - 135 degrees
bool segment_lit(float value, int index);
int lit_segment_count(float value);

// Element rectangles inside a dial of `dial` x `dial` pixels.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
struct DialGeometry {
    Rect pointer;  // the pointer bar, unrotated: from near the top edge down to the centre
    double pointer_radius = 0;
    Rect tick;  // a ring tick, unrotated: at the top centre, 3 px below the edge
    double tick_radius = 0;
    Rect cap;  // the centre dot
};
DialGeometry dial_geometry(double dial);

}  // namespace knob_rules
