/*
 * Carries calls from QML to the rules in knob_rules and turns the answers into Qt types. Knob
 * values arrive as doubles and are narrowed to the 32-bit float the rules work on; the modifiers
 * shrink to one Shift flag. The three input methods return a new value or undefined and store
 * nothing, so the caller keeps the result and passes it back as the next `value`. With no state
 * held here, the methods can be called in any order.
 */
#include "knob_control.h"

namespace {

// An empty optional becomes an invalid QVariant, which QML receives as undefined, so a handler can
// tell "nothing to do" from a real 0. Widening the float to double is exact.
QVariant to_variant(std::optional<float> value) {
    return value ? QVariant(static_cast<double>(*value)) : QVariant();
}

bool shift_held(int modifiers) {
    return (modifiers & Qt::ShiftModifier) != 0;
}

QRectF to_qrect(const knob_rules::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

knob_rules::KnobKey KnobControl::key_from_qt(int key) {
    using knob_rules::KnobKey;
    switch (key) {
        case Qt::Key_Up:
            return KnobKey::up;
        case Qt::Key_Right:
            return KnobKey::right;
        case Qt::Key_Down:
            return KnobKey::down;
        case Qt::Key_Left:
            return KnobKey::left;
        case Qt::Key_PageUp:
            return KnobKey::page_up;
        case Qt::Key_PageDown:
            return KnobKey::page_down;
        case Qt::Key_Home:
            return KnobKey::home;
        case Qt::Key_End:
            return KnobKey::end;
        // `other` makes key_step return nothing, which reaches QML as undefined.
        default:
            return KnobKey::other;
    }
}

QVariant KnobControl::key_pressed(double value, int key, int modifiers) const {
    return to_variant(
        knob_rules::key_step(static_cast<float>(value), key_from_qt(key), shift_held(modifiers)));
}

QVariant KnobControl::drag_moved(double value, QVector3D origin, double x, double y,
                                 int modifiers) const {
    // The vector is a plain carrier for three floats: z holds the value at the press, not a depth.
    knob_rules::DragOrigin from{origin.x(), origin.y(), origin.z()};
    return to_variant(knob_rules::drag_value(static_cast<float>(value), from, static_cast<float>(x),
                                             static_cast<float>(y), shift_held(modifiers)));
}

QVariant KnobControl::wheel_turned(double value, double delta_y, int modifiers,
                                   bool inverted) const {
    return to_variant(knob_rules::wheel_value(static_cast<float>(value), delta_y,
                                              shift_held(modifiers), inverted));
}

double KnobControl::pointer_angle(double value) const {
    return knob_rules::pointer_angle(static_cast<float>(value));
}

QColor KnobControl::face_colour(double value) const {
    return knob_rules::rim_lit(static_cast<float>(value)) ? lit_colour() : dim_rim_colour();
}

double KnobControl::segment_angle(int index) const {
    return knob_rules::segment_angle(index);
}

bool KnobControl::segment_lit(double value, int index) const {
    return knob_rules::segment_lit(static_cast<float>(value), index);
}

QColor KnobControl::segment_colour(double value, int index) const {
    return segment_lit(value, index) ? lit_colour() : unlit_colour();
}

int KnobControl::lit_segment_count(double value) const {
    return knob_rules::lit_segment_count(static_cast<float>(value));
}

QRectF KnobControl::pointer_rect(double dial) const {
    // The whole geometry is worked out on each call and one part taken, so rectangles and radii
    // agree for the same `dial`.
    return to_qrect(knob_rules::dial_geometry(dial).pointer);
}

double KnobControl::pointer_radius(double dial) const {
    return knob_rules::dial_geometry(dial).pointer_radius;
}

QRectF KnobControl::tick_rect(double dial) const {
    return to_qrect(knob_rules::dial_geometry(dial).tick);
}

double KnobControl::tick_radius(double dial) const {
    return knob_rules::dial_geometry(dial).tick_radius;
}

QRectF KnobControl::cap_rect(double dial) const {
    return to_qrect(knob_rules::dial_geometry(dial).cap);
}
