// Read-outs under the knobs: each knob's value in the unit a musician thinks in, computed in
// double precision from the window's 32-bit value (not clamped), e.g. "-12 st", "5015 Hz", "53%".
// KnobText exposes them to QML as the singleton `KnobText`.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <array>
#include <string>
#include <string_view>

// Beats per cycle of the synced control-rate divisions, row by row.
inline constexpr std::array<float, 8> control_rate_beat_lengths = {4.0f, 2.0f,   1.0f,  0.75f,
                                                                   0.5f, 0.333f, 0.25f, 0.167f};

// Number part of the RATE read-out: hertz to two decimals while `control_sync` is 0 (Off), else
// the beat length chosen by round(v * 7) from 4, 2, 1, 0.75, 0.5, 0.333, 0.25, 0.167.
std::string control_rate_number(float v, int control_sync);
// " Hz" while `control_sync` is 0, else " beats".
std::string control_rate_unit(int control_sync);

// The read-out of the knob `knob_id` (a parameter id, or one of the dual-knob ids
// "vca_sustain_repeat" and "ctrl_delay_repeat", whose value is their display value) at `v`.
// RATE reads `control_sync`. An id that names no knob gives the empty text.
std::string knob_value_text(std::string_view knob_id, float v, int control_sync = 0);

class KnobText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // [UI thread] The read-out of `knob_id` at the window value `v` (RATE as with sync Off).
    Q_INVOKABLE QString value_text(const QString& knob_id, double v) const;
    Q_INVOKABLE QString control_rate_number(double v, int control_sync) const;
    Q_INVOKABLE QString control_rate_unit(int control_sync) const;
    // The shared number rule (number_text.h), for other read-outs.
    Q_INVOKABLE QString number(double x) const;
    Q_INVOKABLE double round_half_away(double x) const;
};
