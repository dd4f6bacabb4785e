/*
 * Writes parameter values, highlights, held notes and preset names into the window's named
 * properties. A single value goes through show_param_value, which picks the property type by the
 * parameter's kind; a value the window itself sent first passes show_own_value, which drops
 * outdated ones. refresh_all_params instead reads the parameter objects directly. Both paths also
 * maintain the two combined time and repeat properties, which are not parameters themselves.
 */
#include "editor_kit/param_display.h"

#include <QList>
#include <QQuickWindow>
#include <QStringList>
#include <QVariant>
#include <cmath>

#include "editor_kit/kit_records.h"
#include "editor_kit/param_dispatch.h"
#include "main_window.h"
#include "note_list_model.h"
#include "plugin/src/params/synth_params.h"

namespace editor_kit {

namespace {

// Above this normalized value a repeat parameter counts as on, and the combined property shows 0
// in place of the time.
constexpr float repeat_on_above = 0.001f;

}  // namespace

std::expected<std::unique_ptr<MainWindow>, std::string> create_main_window() {
    return MainWindow::create();
}

void show_param_value(MainWindow& window, std::string_view id, float value) {
    const ParamInfo* info = find_param(id);
    if (!info) return;
    switch (info->kind) {
        case fw::ParamKind::Float:
            window.set(info->id.c_str(), value);
            break;
        case fw::ParamKind::Enum:
            window.set(info->id.c_str(), enum_display_index(value, info->steps));
            break;
        case fw::ParamKind::Bool:
            window.set(info->id.c_str(), switch_display_on(value));
            break;
    }
    // A sustain of 0.7 also puts 0.7 in the combined property, and a repeat of 0.5 then sets that
    // to 0. A repeat at or below the threshold leaves it untouched.
    if (id == "vca_sustain") window.set("vca_sustain_repeat", value);
    if (id == "vca_repeat" && value > repeat_on_above) window.set("vca_sustain_repeat", 0.0f);
    if (id == "ctrl_delay") window.set("ctrl_delay_repeat", value);
    if (id == "ctrl_repeat" && value > repeat_on_above) window.set("ctrl_delay_repeat", 0.0f);
}

void show_own_value(MainWindow& window, std::string_view id, float value) {
    const std::optional<float> last = window.last_sent(id);
    // If a control sent 0.3 and then 0.6, the returning 0.3 is dropped and 0.6 is shown. The
    // negated test also drops NaN; with nothing sent yet the value is shown.
    if (last && !(std::fabs(*last - value) < echo_tolerance)) return;
    show_param_value(window, id, value);
}

void refresh_all_params(MainWindow& window, SynthParams& params) {
    const fw::ParamList list = build_param_list(params);
    for (const fw::ParamEntry& e : list) {
        if (const fw::FloatParam* p = e.ref.as_float()) {
            window.set(e.id.c_str(), p->normalized_value());
        } else if (const fw::EnumParam* p = e.ref.as_enum()) {
            const std::int32_t i = p->index();
            // An index outside the choices is shown as the first one.
            window.set(e.id.c_str(), i >= 0 && i < p->count() ? i : 0);
        } else if (const fw::BoolParam* p = e.ref.as_bool()) {
            window.set(e.id.c_str(), p->value());
        }
    }
    // Derives the combined value from both parameters at once, so it doesn't depend on the order
    // in which they changed.
    const auto dual = [](const fw::FloatParam& time, const fw::FloatParam& repeat) {
        return repeat.normalized_value() > repeat_on_above ? 0.0f : time.normalized_value();
    };
    window.set("vca_sustain_repeat", dual(params.vca_sustain, params.vca_repeat));
    window.set("ctrl_delay_repeat", dual(params.ctrl_delay, params.ctrl_repeat));
}

void set_param_highlight(MainWindow& window, std::string_view id, bool on) {
    const ParamInfo* info = find_param(id);
    if (info && !info->highlight.empty()) window.set(info->highlight.c_str(), on);
}

void refresh_keyboard_display(MainWindow& window, const EditorShared& shared) {
    if (shared.voice_count)
        window.set("voice_count",
                   static_cast<int>(shared.voice_count->load(std::memory_order_relaxed)));
    if (!shared.held_notes) return;
    const std::vector<std::uint8_t> held = shared.held_notes->snapshot();
    QList<int> notes;
    notes.reserve(static_cast<qsizetype>(held.size()));
    for (std::uint8_t n : held)
        notes.push_back(n);

    // The cast gives null while the property holds anything but a NoteListModel, which leads to
    // the creation below.
    auto* model = qobject_cast<NoteListModel*>(window.get("held_notes").value<QObject*>());
    if (!model) {
        // The window starts with a plain empty list; the first refresh gives it a model it owns.
        model = new NoteListModel(window.window());
        // Filled before it is handed over, so the window never sees the new model empty while
        // notes are held.
        model->set_notes(notes);
        window.set("held_notes", QVariant::fromValue(model));
        return;
    }
    model->set_notes(notes);
}

void set_preset_list(MainWindow& window, const std::vector<std::string>& names,
                     const std::optional<std::string>& current) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& n : names)
        list.push_back(QString::fromStdString(n));
    window.set("preset_names", list);
    // Without a current name both name properties keep their contents; with one, the save-as text
    // is replaced too.
    if (current) {
        const QString name = QString::fromStdString(*current);
        window.set("preset_name", name);
        window.set("save_as_name", name);
    }
}

}  // namespace editor_kit
