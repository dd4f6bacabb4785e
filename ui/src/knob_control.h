// KnobControl: the knob's numeric rules for QML (singleton `KnobControl` in `import Tarvex.Ui`).
//
// The keyboard control is shared by Knob.qml and MiniBar.qml. A focus element calls it from its
// key handler and stores and reports the result itself, in that order:
//
//     Keys.onPressed: (event) => {
//         const v = KnobControl.key_pressed(bar.value, event.key, event.modifiers)
//         if (v === undefined) { event.accepted = false; return }  // not one of our keys
//         bar.value = v                 // store first ...
//         bar.changed(bar.param_id, v)  // ... then report, also when the value did not move
//     }
//
// Up/Right and Down/Left step by 0.02 (0.005 with Shift), Page Up/Down by 0.1, Home gives 0 and
// End 1; only Shift among the modifiers is read. The result is a 32-bit float within 0..1.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QRectF>
#include <QVariant>
#include <QVector3D>

#include "knob_rules.h"
#include "ui_palette.h"

class KnobControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor lit_colour READ lit_colour CONSTANT)
    Q_PROPERTY(QColor unlit_colour READ unlit_colour CONSTANT)
    Q_PROPERTY(QColor dim_rim_colour READ dim_rim_colour CONSTANT)
    Q_PROPERTY(QColor face_fill_colour READ face_fill_colour CONSTANT)
    Q_PROPERTY(QColor highlight_colour READ highlight_colour CONSTANT)
    Q_PROPERTY(QColor label_colour READ label_colour CONSTANT)
    Q_PROPERTY(QColor value_text_colour READ value_text_colour CONSTANT)
    Q_PROPERTY(int segment_count READ segment_count CONSTANT)

  public:
    using QObject::QObject;

    // Maps a Qt key code to the knob's keys (Qt::Key_Up ... Qt::Key_End).
    static knob_rules::KnobKey key_from_qt(int key);

    // [UI thread] New value for a key press (`key`: Qt::Key, `modifiers`: Qt::KeyboardModifiers),
    // or undefined when the key is not handled.
    Q_INVOKABLE QVariant key_pressed(double value, int key, int modifiers) const;
    // [UI thread] New value while dragging, or undefined when the value would not change.
    // `origin` is (press x, press y, value at the press).
    Q_INVOKABLE QVariant drag_moved(double value, QVector3D origin, double x, double y,
                                    int modifiers) const;
    // [UI thread] New value for a wheel event, or undefined when it is not handled. `inverted` is
    // the event's flag for a platform that reverses the deltas (natural scrolling).
    Q_INVOKABLE QVariant wheel_turned(double value, double delta_y, int modifiers,
                                      bool inverted) const;

    Q_INVOKABLE double pointer_angle(double value) const;
    Q_INVOKABLE QColor face_colour(double value) const;
    Q_INVOKABLE double segment_angle(int index) const;
    Q_INVOKABLE bool segment_lit(double value, int index) const;
    Q_INVOKABLE QColor segment_colour(double value, int index) const;
    Q_INVOKABLE int lit_segment_count(double value) const;

    // Element rectangles inside a dial of the given size.
    Q_INVOKABLE QRectF pointer_rect(double dial) const;
    Q_INVOKABLE double pointer_radius(double dial) const;
    Q_INVOKABLE QRectF tick_rect(double dial) const;
    Q_INVOKABLE double tick_radius(double dial) const;
    Q_INVOKABLE QRectF cap_rect(double dial) const;

    static QColor lit_colour() { return UiPalette::accent(); }
    static QColor unlit_colour() { return UiPalette::border(); }
    static QColor dim_rim_colour() { return UiPalette::dim_rim(); }
    static QColor face_fill_colour() { return UiPalette::well(); }
    static QColor highlight_colour() { return UiPalette::highlight(); }
    static QColor label_colour() { return UiPalette::label(); }
    static QColor value_text_colour() { return UiPalette::bright_text(); }
    static int segment_count() { return knob_rules::segment_count; }
};
