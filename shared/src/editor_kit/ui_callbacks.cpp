/*
 * Connects the window's callbacks to the rest of the editor. User input becomes records in shared
 * queues, so those handlers never touch the window and return without waiting for the change to be
 * carried out. The handlers that do touch the window go through one guard for thread and lifetime,
 * and the highlight ticks read the shared map of change times.
 */
#include "editor_kit/ui_callbacks.h"

#include <QPointer>
#include <thread>

#include "editor_kit/param_display.h"
#include "main_window.h"
#include "plugin/src/editor/key_input.h"

namespace editor_kit {

namespace {

// Runs `act` on the window only on its own thread and while it exists.
template <class F>
auto on_window(std::thread::id owner, QPointer<MainWindow> window, F act) {
    // The thread test comes first because the weak handle is cleared on the window's thread, and
    // reading it from another would race.
    return [owner, window, act = std::move(act)](auto&&... args) {
        if (std::this_thread::get_id() != owner || window.isNull()) return;
        act(*window, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace

void highlight_pass(MainWindow& window, RecentChanges& recent, KitTime now) {
    // Held through the window calls too, so nothing they reach may lock this mutex again.
    std::lock_guard lock(recent.mutex);
    for (const auto& [id, time] : recent.times) {
        // Clamped before the cast: a change 399 ms old is still lit, one 400 ms old is cleared.
        const auto elapsed = now > time ? now - time : KitTime::duration::zero();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
        set_param_highlight(window, id, ms < highlight_time);
    }
}

void install_ui_callbacks(MainWindow& window, const KitQueues& queues,
                          std::shared_ptr<EditorShared> shared, KitClock clock) {
    MainWindow::Callbacks& cb = window.callbacks();
    // The installing thread becomes the only one on which the guarded handlers act.
    const std::thread::id owner = std::this_thread::get_id();
    const QPointer<MainWindow> weak(&window);

    cb.param_changed = [q = queues.params](const std::string& id, int index, float value) {
        q->append(ParamChange{id, index, value});
    };
    cb.param_toggled = [q = queues.params](const std::string& id, int index, bool on) {
        q->append(ParamChange{id, index, on ? 1.0f : 0.0f});
    };
    cb.preset_step = [q = queues.presets](int delta) { q->append(StepPreset{delta}); };
    cb.preset_selected = [q = queues.presets](const std::string& name) {
        q->append(LoadPreset{name});
    };
    cb.preset_save_as = [q = queues.presets](const std::string& name) {
        q->append(SaveAsPreset{name});
    };
    cb.bypass_toggled = [q = queues.params](bool on) {
        q->append(ParamChange{"bypass", 0, on ? 1.0f : 0.0f});
    };
    cb.ab_selected = on_window(owner, weak, [](MainWindow& w, const std::string& slot) {
        w.set("ab_slot", QString::fromStdString(slot));
    });
    cb.undo = [q = queues.history] { q->append(undo_command); };
    cb.redo = [q = queues.history] { q->append(redo_command); };
    // Without shared state this stays null, and the note handlers drop their events.
    const std::shared_ptr<KeyEventQueue> keys = shared ? shared->key_events : nullptr;
    cb.note_on = [keys](int note, float velocity) {
        if (keys) on_note_on(*keys, note, velocity);
    };
    cb.note_off = [keys](int note) {
        if (keys) on_note_off(*keys, note);
    };
    cb.keyboard_tick = on_window(owner, weak, [shared](MainWindow& w) {
        if (shared) refresh_keyboard_display(w, *shared);
    });
    cb.editor_tick = on_window(owner, weak, [recent = queues.recent_changes, clock](MainWindow& w) {
        highlight_pass(w, *recent, clock());
    });
}

}  // namespace editor_kit
