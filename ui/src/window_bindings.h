// WindowBindings: the main window's own derived values (singleton `WindowBindings` in QML): the
// captions of the three level knobs, which follow the patch target; the PATCH IN cord ends; the
// division text of the control oscillator; the window position of the header's preset box; and
// the two dual knobs' split into their two parameters. The window binds its properties
// (`osc1_level_label`, `patch_cord_x`, `preset_box_anchor`, ...) to these.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <string_view>

namespace window_bindings {

// Names of the synced control-rate divisions, row by row (the beats are control_rate_beats).
inline constexpr std::array<std::string_view, 8> control_rate_divisions = {
    "1/1", "1/2", "1/4", "1/8D", "1/8", "1/8T", "1/16", "1/16T"};

// Patch targets: where the patch input goes.
inline constexpr int patch_to_ext = 0;
inline constexpr int patch_to_osc1 = 1;
inline constexpr int patch_to_osc2 = 2;

// Caption of a level knob: `plain` with " (IN)" while `patch_target` routes the patch input to
// that source.
std::string level_label(std::string_view plain, int source_target, int patch_target);

// Width inside the OUTPUT panel's padding.
double output_inner_width(double panel_width);
// The IN end (fixed) and the target end of the cord, in the patch box `inner_width` wide.
float patch_cord_start(double inner_width);
float patch_cord_x(double inner_width, int patch_target);

// "DIV " and the division of round(rate * 7) while synced ("DIV " alone past the table), else
// "DIV —".
std::string division_text(float control_rate, int control_sync);
bool synced(int control_sync);

// Where the 1320 x 780 content sits in a window of `window_size`: centred, never scaled; an odd
// difference gives a half-pixel offset.
QPointF content_origin(QSizeF window_size);
// The preset box's top-left in window coordinates, for content drawn at `content_origin`.
QPointF preset_box_anchor(QPointF content_origin);

// The SUST / REP and DELAY / REP knobs at x: the repeat value that goes with it (0.2 in the
// repeat zone x <= 0.01, else 0) and the delay (x above the zone, else 0).
float dual_repeat(float x);
float dual_delay(float x);

}  // namespace window_bindings

class WindowBindings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList control_rate_divisions READ control_rate_divisions CONSTANT)
    Q_PROPERTY(QList<float> control_rate_beats READ control_rate_beats CONSTANT)

  public:
    using QObject::QObject;

    static QStringList control_rate_divisions();
    static QList<float> control_rate_beats();

    // [UI thread] Captions "OSC 1" / "OSC 1 (IN)", "OSC 2" / "OSC 2 (IN)", "EXT" / "EXT (IN)".
    Q_INVOKABLE QString osc1_level_label(int patch_target) const;
    Q_INVOKABLE QString osc2_level_label(int patch_target) const;
    Q_INVOKABLE QString ext_level_label(int patch_target) const;
    // [UI thread]
    Q_INVOKABLE double output_inner_width(double panel_width) const;
    Q_INVOKABLE float patch_cord_start(double inner_width) const;
    Q_INVOKABLE float patch_cord_x(double inner_width, int patch_target) const;
    Q_INVOKABLE QString division_text(double control_rate, int control_sync) const;
    Q_INVOKABLE bool synced(int control_sync) const;
    Q_INVOKABLE QPointF content_origin(double window_width, double window_height) const;
    Q_INVOKABLE QPointF preset_box_anchor(QPointF content_origin) const;
    Q_INVOKABLE float dual_repeat(double x) const;
    Q_INVOKABLE float dual_delay(double x) const;
};
